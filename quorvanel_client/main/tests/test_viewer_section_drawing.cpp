// The viewer's section-drawing request over a scripted viewport channel, on a package made for it:
// the section and sight queries it sends, what it does with their replies, and when it gives none.
#include <QFile>
#include <cmath>

#include "call_text.h"
#include "package_fixture.h"
#include "viewer_fixture.h"

namespace qv::testing {
namespace {

FixtureObject part(std::array<double, 6> box, bool visible = true) {
    FixtureObject object;
    object.name = "Parça";
    object.layer = 0;
    object.visible = visible;
    object.boundsMm = box;
    return object;
}

// A frame web lying in the plane x = 1000 mm, with what hangs on it and beside it.
FixturePackage frameBay() {
    FixturePackage package;
    package.layers = {{"Tekne", std::nullopt, {1, 2, 3, 255}, true}};
    package.objects = {
        part({994, 0, 0, 1006, 2000, 3000}),            // 1: web in the plane
        part({1008, 500, 100, 1692, 700, 300}),         // 2: stiffener on it
        part({1008, 1500, 2500, 1020, 1900, 2900}),     // 3: bracket on it
        part({700, 2500, 0, 1300, 2512, 600}),          // 4: girder web across the plane
        part({690, 2425, 0, 710, 2575, 600}),           // 5: its flange, 300 mm behind the plane
        part({1008, 0, 2000, 1400, 100, 2100}, false),  // 6: on the web, but not shown
    };
    package.boundsMm = std::array<double, 6>{690, 0, 0, 1692, 2575, 3000};
    return package;
}

// One reply of a line query: [total, n, then id, colour, x1, y1, z1, x2, y2, z2 per segment].
struct Segment {
    int id;
    int colour;
    std::array<double, 6> ends;
};
std::vector<double> linesReply(const std::vector<Segment>& segments,
                               std::optional<int> total = std::nullopt) {
    std::vector<double> reply{double(total.value_or(int(segments.size()))), double(segments.size())};
    for (const Segment& s : segments) {
        reply.push_back(s.id);
        reply.push_back(s.colour);
        reply.insert(reply.end(), s.ends.begin(), s.ends.end());
    }
    return reply;
}

// The web's outline in the plane x = 1 m (scene metres), a segment without a part, and the cut
// girder.
std::vector<Segment> sectionSegments() {
    return {
        {1, 0xFFFF00, {1, 0, 0, 1, 2, 0}},           {1, 0xFFFF00, {1, 2, 0, 1, 2, 3}},
        {1, 0xFFFF00, {1, 2, 3, 1, 0, 3}},           {1, 0xFFFF00, {1, 0, 3, 1, 0, 0}},
        {0, 0xFFFFFF, {1, 5, 5, 1, 6, 6}},           {4, 0xFF0000, {1, 2.5, 0, 1, 2.5, 0.6}},
        {4, 0xFF0000, {1, 2.512, 0, 1, 2.512, 0.6}},
    };
}

// The stiffener's edges seen beyond the plane.
std::vector<Segment> sightSegments() {
    return {
        {2, 0x2FFFFFF, {1.008, 0.5, 0.1, 1.692, 0.5, 0.1}},
        {2, 0x2FFFFFF, {1.008, 0.7, 0.1, 1.692, 0.7, 0.1}},
    };
}

class SectionRequest : public ViewerFixture {
protected:
    SectionRequest() {
        auto base = channel->responder;
        channel->responder = [this, base](const std::string& method, const EncodableMap& arguments) {
            if (method == "query") {
                const auto kind = *arguments.at(EncodableValue("kind")).IntegerValue();
                if (failingKinds.count(kind)) throw ViewportCallError("query_failed", "lost the scene");
                if (auto it = queryReplies.find(kind); it != queryReplies.end())
                    return EncodableValue(it->second);
            }
            return base(method, arguments);
        };
        queryReplies[9] = linesReply(sectionSegments());
        queryReplies[12] = linesReply(sightSegments());
        adjustServices = [this](ViewerServices& services) {
            services.showMessage = [this](const QString& text, std::chrono::milliseconds) {
                messages.push_back(text);
            };
        };
    }

    void open(const FixturePackage& package = frameBay()) {
        folder = temp.filePath(QStringLiteral("model"));
        writePackageFiles(folder, buildPackageFiles(package));
        start(folder);
        ASSERT_TRUE(state->activeModel()) << state->loadError().value_or(QString()).toStdString();
    }

    void cut(SectionCut section) {
        run(state->setSections({section}));
        marked = channel->calls.size();
    }

    // The query calls since the cut was set: kind and arguments.
    std::vector<std::pair<std::int64_t, std::vector<double>>> queries() const {
        std::vector<std::pair<std::int64_t, std::vector<double>>> sent;
        for (std::size_t i = marked; i < channel->calls.size(); ++i) {
            const auto& call = channel->calls[i];
            if (call.method != "query") continue;
            sent.emplace_back(*argOf(call, "kind").IntegerValue(),
                              std::get<std::vector<double>>(argOf(call, "args")));
        }
        return sent;
    }

    std::shared_ptr<const SectionDrawing> draw(int index, double depth, bool farOnly = false) {
        return run(state->sectionDrawing(index, depth, farOnly));
    }

    std::map<std::int64_t, std::vector<double>> queryReplies;
    std::set<std::int64_t> failingKinds;
    std::vector<QString> messages;
    QString folder;
    std::size_t marked = 0;
};

void expectNear(const std::vector<double>& actual, const std::vector<double>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-12) << "value " << i;
}

TEST_F(SectionRequest, AttachedModeAsksForThePlaneThenTheAttachedPartsAndFlangesInSetOrder) {
    open();
    cut(SectionCut(0, 1000));
    const auto drawing = draw(0, -5);
    ASSERT_TRUE(drawing);

    const auto sent = queries();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].first, 9);
    expectNear(sent[0].second, {1, 0, 0, -1});
    EXPECT_EQ(sent[1].first, 12);
    // Listed parts 3 m beyond and as far as they reach (692 mm) toward the viewer; the others within
    // the web's half thickness plus 1 mm. Then the stiffener, the bracket and the girder's flange.
    expectNear(sent[1].second, {1, 0, 0, -1, 3, 0.692, 0.007, 0.007, 2, 3, 5});

    EXPECT_EQ(drawing->title(), QStringLiteral("Kesit çizimi · X = 1.000 m"));
    EXPECT_TRUE(drawing->attached());
    EXPECT_TRUE(drawing->hasSight());
    EXPECT_DOUBLE_EQ(drawing->depthMm(), 7);
    std::set<PartId> ids;
    for (const DrawingLine& line : drawing->lines()) ids.insert(line.id);
    EXPECT_TRUE(ids.count(1));
    EXPECT_TRUE(ids.count(4));
    EXPECT_FALSE(ids.count(0));              // the segment without a part is dropped
    EXPECT_TRUE(drawing->guides().empty());  // no ship reference
}

TEST_F(SectionRequest, ViewDepthBandsAndFarOnly) {
    open();
    struct Case {
        const char* name;
        SectionCut cut;
        double depth;
        bool farOnly;
        std::vector<double> sight;  // the sight query's arguments, empty: none sent
    };
    const std::vector<Case> cases = {
        {"depth 300: the flange up to 3 m beyond",
         SectionCut(0, 1000),
         300,
         false,
         {1, 0, 0, -1, 3, 0.3, 0.3, 0.3, 5}},
        {"far only", SectionCut(0, 1000), 300, true, {1, 0, 0, -1, 3, 0, 0.3, 0, 5}},
        {"depth 3500: no flanges", SectionCut(0, 1000), 3500, false, {1, 0, 0, -1, 3.5, 3.5, 3.5, 3.5}},
        {"depth 0: section lines only", SectionCut(0, 1000), 0, false, {}},
        {"attached on a tilted cut: section lines only",
         SectionCut(0, 1000, false, 10, 0, {1000, 0, 0}),
         -5,
         false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cut(c.cut);
        const auto drawing = draw(0, c.depth, c.farOnly);
        ASSERT_TRUE(drawing);
        const auto sent = queries();
        ASSERT_EQ(sent.size(), c.sight.empty() ? 1u : 2u);
        EXPECT_EQ(sent[0].first, 9);
        if (!c.sight.empty()) {
            EXPECT_EQ(sent[1].first, 12);
            expectNear(sent[1].second, c.sight);
        }
        EXPECT_EQ(drawing->hasSight(), !c.sight.empty());
        EXPECT_EQ(drawing->farOnly(), c.farOnly);
    }
}

TEST_F(SectionRequest, NoDrawingWithoutViewportModelOrCut) {
    {
        ViewerScreenState bare(std::nullopt, ViewerServices{});
        EXPECT_EQ(run(bare.sectionDrawing(0, -5)), nullptr);
    }
    start(writeBrokenPackage(QStringLiteral("broken")));
    ASSERT_FALSE(state->openScene().origin());
    marked = channel->calls.size();
    EXPECT_EQ(draw(0, -5), nullptr);
    EXPECT_TRUE(queries().empty());

    state.reset();
    open();
    cut(SectionCut(0, 1000));
    EXPECT_EQ(draw(-1, -5), nullptr);
    EXPECT_EQ(draw(1, -5), nullptr);
    EXPECT_TRUE(queries().empty());
}

TEST_F(SectionRequest, MalformedOrMissingReplies) {
    open();
    cut(SectionCut(0, 1000));
    // A section reply whose length is not 8n + 2: no drawing and no sight query.
    queryReplies[9] = {3, 1, 1, 0xFFFF00, 1, 0, 0};
    EXPECT_EQ(draw(0, -5), nullptr);
    EXPECT_EQ(queries().size(), 1u);

    // A malformed sight reply: the section lines alone.
    queryReplies[9] = linesReply(sectionSegments());
    queryReplies[12] = {1};
    marked = channel->calls.size();
    const auto drawing = draw(0, -5);
    ASSERT_TRUE(drawing);
    EXPECT_EQ(queries().size(), 2u);
    EXPECT_FALSE(drawing->hasSight());
    EXPECT_FALSE(drawing->lines().empty());
}

TEST_F(SectionRequest, TheTotalNeverFallsBelowWhatWasDelivered) {
    open();
    cut(SectionCut(0, 1000));
    // Six segments with a part delivered, a total of 2 claimed; the sight reply delivered 2 of 10.
    queryReplies[9] = linesReply(sectionSegments(), 2);
    queryReplies[12] = linesReply(sightSegments(), 10);
    const auto drawing = draw(0, -5);
    ASSERT_TRUE(drawing);
    EXPECT_LE(drawing->shown(), drawing->total());
    EXPECT_EQ(drawing->total(), 7 + 8);
}

TEST_F(SectionRequest, FlippingSwapsTheSidesSentButNotTheDrawing) {
    open();
    cut(SectionCut(0, 1000));
    const auto straight = draw(0, -5);
    const auto straightQueries = queries();
    cut(SectionCut(0, 1000, true));
    const auto flipped = draw(0, -5);
    const auto flippedQueries = queries();
    ASSERT_TRUE(straight && flipped);
    ASSERT_EQ(flippedQueries.size(), 2u);
    expectNear(flippedQueries[0].second, {-1, 0, 0, 1});
    std::vector<double> expected = straightQueries[1].second;
    for (int i = 0; i < 4; ++i) expected[std::size_t(i)] = -expected[std::size_t(i)];
    expectNear(flippedQueries[1].second, expected);

    EXPECT_EQ(flipped->frame(), straight->frame());
    EXPECT_EQ(flipped->normal(), straight->normal());
    EXPECT_EQ(flipped->lines(), straight->lines());
}

TEST_F(SectionRequest, AChannelErrorReachesTheCallerAndTheMessageLine) {
    open();
    cut(SectionCut(0, 1000));
    // What the section card and the context menu do: start the request and await nobody.
    auto drawAndDrop = [](ViewerScreenState* viewer) -> QCoro::Task<> {
        co_await viewer->sectionDrawing(0, -5);
    };
    for (std::int64_t kind : {9, 12}) {
        SCOPED_TRACE(kind);
        failingKinds = {kind};
        messages.clear();
        EXPECT_THROW(draw(0, -5), ViewportCallError);
        run(state->reportFailure(drawAndDrop(state.get())));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].contains(QStringLiteral("lost the scene"))) << messages[0].toStdString();
    }
    // Once it works again, nothing is reported.
    failingKinds.clear();
    messages.clear();
    run(state->reportFailure(drawAndDrop(state.get())));
    EXPECT_TRUE(messages.empty());
}

TEST_F(SectionRequest, AStateDisposedDuringAQueryGivesNoDrawing) {
    open();
    cut(SectionCut(0, 1000));
    channel->held = {"query"};
    std::optional<std::shared_ptr<const SectionDrawing>> result;
    auto request = [](ViewerScreenState* viewer,
                      std::optional<std::shared_ptr<const SectionDrawing>>* out) -> QCoro::Task<> {
        *out = co_await viewer->sectionDrawing(0, -5);
    };
    QCoro::Task<> running = request(state.get(), &result);
    ASSERT_EQ(queries().size(), 1u);
    state->dispose();
    channel->answer(channel->calls.size() - 1, EncodableValue(linesReply(sectionSegments())));
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, nullptr);
    EXPECT_EQ(queries().size(), 1u);
}

TEST_F(SectionRequest, ShipReferenceGivesThePlaneLabelAndTheGuides) {
    ShipReference frames;
    frames.zones = {FrameZone{0, 700}};
    frames.longitudinalMm = 600;
    open();
    state->setReference(state->activeModel(), frames);
    // Without a bow direction the model has no active reference.
    EXPECT_FALSE(state->orientationKnown());
    EXPECT_FALSE(state->activeReference());
    cut(SectionCut(0, 1400));
    auto drawing = draw(0, 0);
    ASSERT_TRUE(drawing);
    EXPECT_EQ(drawing->title(), QStringLiteral("Kesit çizimi · X = 1.400 m"));
    EXPECT_TRUE(drawing->guides().empty());

    run(state->chooseBow(BowAxis::plusX));
    EXPECT_TRUE(state->orientationKnown());
    EXPECT_EQ(state->activeReference(), frames);
    drawing = draw(0, 0);
    ASSERT_TRUE(drawing);
    EXPECT_EQ(drawing->title(), QStringLiteral("Kesit çizimi · FR 2 · X = 1.400 m"));
    std::vector<QString> labels;
    for (const DrawingGuide& guide : drawing->guides()) labels.push_back(guide.label);
    ASSERT_GE(labels.size(), 3u);
    EXPECT_EQ(labels.front(), QStringLiteral("CL"));
    EXPECT_EQ(labels.back(), QStringLiteral("BL"));
    EXPECT_NE(std::find(labels.begin(), labels.end(), QStringLiteral("1200 İS")), labels.end());

    // A tilted cut has no plane label but keeps its guides.
    cut(SectionCut(0, 1400, false, 0, 12.5, {1400, 0, 0}));
    drawing = draw(0, 0);
    ASSERT_TRUE(drawing);
    EXPECT_EQ(drawing->title(), QStringLiteral("Kesit çizimi · X = 1.400 m · eğik 0° / 12,5°"));
}

TEST_F(SectionRequest, PartBoxesAreReadOncePerPackage) {
    open();
    cut(SectionCut(0, 1000));
    ASSERT_TRUE(draw(0, -5));
    // The objects file is gone, yet the boxes read the first time still give the attached parts.
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/objects.jsonl")));
    for (int again = 0; again < 2; ++again) {  // handing out the kept boxes keeps them
        marked = channel->calls.size();
        ASSERT_TRUE(draw(0, -5));
        const auto sent = queries();
        ASSERT_EQ(sent.size(), 2u);
        expectNear(sent[1].second, {1, 0, 0, -1, 3, 0.692, 0.007, 0.007, 2, 3, 5});
    }
}

}  // namespace
}  // namespace qv::testing
