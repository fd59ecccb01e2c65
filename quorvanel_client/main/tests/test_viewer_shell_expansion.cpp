// The viewer's shell expansion request over a scripted viewport channel, on packages made for it:
// which stations it queries, which parts cross the plates, the progress it reports, the drawing's
// title and frame guides, when it gives none, and that the user's section cuts come back.
#include <cmath>

#include "call_text.h"
#include "package_fixture.h"
#include "viewer_fixture.h"

namespace qv::testing {
namespace {

// Fills only the fields these tests vary: every part sits on layer 0, the package's single layer,
// and its box is given in mm as min x, y, z then max x, y, z.
FixtureObject part(std::array<double, 6> box) {
    FixtureObject object;
    object.name = "Parça";
    object.layer = 0;
    object.boundsMm = box;
    return object;
}

// A bottom plate along X from 0 to `lengthMm` (object 1, scene id 1), 10 mm thick, 2000 mm wide.
std::array<double, 6> plate(double lengthMm) {
    // In that box order the plate spans z from 0 to 10, so its top face lies at z = 10.
    return {0, 0, 0, lengthMm, 2000, 10};
}

// Awaits `task` and stores what it gives.
QCoro::Task<> keep(QCoro::Task<std::shared_ptr<const SectionDrawing>> task,
                   std::shared_ptr<const SectionDrawing>* result, bool* finished) {
    *result = co_await std::move(task);
    *finished = true;
}

// Answers kind-9 queries with outlines computed from `boxes` and collects the status messages the
// viewer shows, so each test can check what was queried and what the user was told.
class ShellExpansionRequest : public ViewerFixture {
protected:
    ShellExpansionRequest() {
        auto base = channel->responder;
        // The base responder is captured by value before the member is replaced, so every call
        // other than a kind-9 query still gets the fixture's usual reply.
        channel->responder = [this, base](const std::string& method, const EncodableMap& arguments) {
            if (method == "query" && *arguments.at(EncodableValue("kind")).IntegerValue() == 9) {
                // `failing` lets a test make the scene query throw mid-request and check what the
                // viewer restores.
                if (failing) throw ViewportCallError("query_failed", "lost the scene");
                const auto args = std::get<std::vector<double>>(arguments.at(EncodableValue("args")));
                // args[3] carries the station as negated metres, so -0.101 becomes sectionAt(101).
                return EncodableValue(sectionAt(-args[3] * 1000));
            }
            return base(method, arguments);
        };
        // Status messages go to `messages` instead of the screen, so tests can count and compare
        // them.
        adjustServices = [this](ViewerServices& services) {
            services.showMessage = [this](const QString& text, std::chrono::milliseconds) {
                messages.push_back(text);
            };
        };
    }

    // Every box the plane x = `atMm` passes through, cut as its outline across y and z (scene metres).
    std::vector<double> sectionAt(double atMm) const {
        // The two leading slots are placeholders for the segment count, filled in once every box
        // has been visited.
        std::vector<double> reply{0, 0};
        int n = 0;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const auto& b = boxes[i];
            // Both box ends are inclusive, so a plane exactly at a box's max x still cuts it.
            if (atMm < b[0] || atMm > b[3]) continue;
            const double x = atMm / 1000, y0 = b[1] / 1000, y1 = b[4] / 1000, z0 = b[2] / 1000,
                         z1 = b[5] / 1000;
            // The first corner is repeated so that corner c + 1 stays in range for the fourth
            // edge.
            const double corners[5][2] = {{y0, z0}, {y1, z0}, {y1, z1}, {y0, z1}, {y0, z0}};
            for (int c = 0; c < 4; ++c) {
                // Each segment takes 8 numbers: part id (box index + 1, matching object order), 0,
                // then both endpoints as x, y, z. For a 6000 mm plate cut at 101 mm there are 4
                // segments, so the reply has 2 + 32 = 34 numbers and reply[0] = reply[1] = 4.
                reply.insert(reply.end(), {double(i + 1), 0, x, corners[c][0], corners[c][1], x,
                                           corners[c + 1][0], corners[c + 1][1]});
                ++n;
            }
        }
        reply[0] = reply[1] = n;
        return reply;
    }

    // Writes a package with one object per box and the union of the boxes as its bounds, then
    // opens it in the viewer.
    void open(std::vector<std::array<double, 6>> parts) {
        boxes = std::move(parts);
        FixturePackage package;
        package.layers = {{"Tekne", std::nullopt, {1, 2, 3, 255}, true}};
        for (const auto& box : boxes) package.objects.push_back(part(box));
        // The extreme starting values ensure the first box sets every bound.
        std::array<double, 6> all{1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
        for (const auto& box : boxes)
            for (int i = 0; i < 3; ++i) {
                all[i] = std::min(all[i], box[i]);
                all[i + 3] = std::max(all[i + 3], box[i + 3]);
            }
        package.boundsMm = all;
        // A new folder for every call (model1, model2, …) keeps a repeated open within one test
        // from reusing earlier files.
        const QString folder = temp.filePath(QStringLiteral("model%1").arg(++opened));
        writePackageFiles(folder, buildPackageFiles(package));
        start(folder);
        // A failed assertion here leaves only open(), so the callers' later checks still run
        // against whatever loaded.
        ASSERT_TRUE(state->activeModel()) << state->loadError().value_or(QString()).toStdString();
        // Calls made while loading are excluded from stations() and planesSent().
        marked = channel->calls.size();
    }

    // The positions (mm) of the section queries sent since open().
    std::vector<double> stations() const {
        std::vector<double> at;
        for (std::size_t i = marked; i < channel->calls.size(); ++i) {
            const auto& call = channel->calls[i];
            if (call.method != "query") continue;
            // This undoes the encoding used in the responder: negated metres back to mm.
            at.push_back(-std::get<std::vector<double>>(argOf(call, "args"))[3] * 1000);
        }
        return at;
    }

    // Object 1, the first box, is the default selection. Progress fractions are recorded fresh for
    // each request.
    std::shared_ptr<const SectionDrawing> expand(QSet<SceneId> ids = {1}) {
        progress.clear();
        return run(state->shellExpansion(std::move(ids), [this](double f) { progress.push_back(f); }));
    }

    std::vector<std::array<double, 6>> boxes;
    std::vector<QString> messages;
    std::vector<double> progress;
    bool failing = false;
    int opened = 0;
    std::size_t marked = 0;
};

TEST_F(ShellExpansionRequest, StationsStepWithThePlatesLength) {
    struct Case {
        double lengthMm;
        double step;
        std::size_t count;
    };
    // Stations run every `step` from 1 mm up to length − 1 mm. For 6000 mm that is 1, 101, …, 5901
    // (60 stations) plus 5999, giving 61. For 60000 mm it is 1 … 59501 (120 stations) plus 59999,
    // giving 121.
    for (const Case& c :
         {Case{6000, 100, 61}, Case{12000, 200, 61}, Case{30000, 500, 61}, Case{60000, 500, 121}}) {
        SCOPED_TRACE(c.lengthMm);
        open({plate(c.lengthMm)});
        const auto drawing = expand();
        ASSERT_TRUE(drawing);
        const std::vector<double> at = stations();
        ASSERT_EQ(at.size(), c.count);
        EXPECT_NEAR(at.front(), 1, 1e-9);
        // The final gap is not checked because the last station is pinned at length − 1 mm; for
        // 6000 mm that gap is 5999 − 5901 = 98.
        for (std::size_t i = 1; i + 1 < at.size(); ++i) EXPECT_NEAR(at[i] - at[i - 1], c.step, 1e-6) << i;
        EXPECT_NEAR(at.back(), c.lengthMm - 1, 1e-9);
        // Progress after every station, ending complete.
        ASSERT_EQ(progress.size(), c.count);
        // One progress report per station, so the first is 1/61 for 61 stations.
        EXPECT_DOUBLE_EQ(progress.front(), 1.0 / double(c.count));
        EXPECT_DOUBLE_EQ(progress.back(), 1.0);
        // The plate's 2000 mm wide moulded face, unfolded.
        EXPECT_EQ(drawing->title(),
                  QStringLiteral("Kaplama açınımı · 1 sac · %1 istasyon · eğri boyu 2000 mm").arg(c.count));
        // The unfolded length runs from the first station to the last, for example 5999 − 1 = 5998
        // for 6000 mm.
        EXPECT_NEAR(drawing->maxX() - drawing->minX(), c.lengthMm - 2, 1e-3);
        EXPECT_NEAR(drawing->maxY() - drawing->minY(), 2000, 1e-3);
        EXPECT_FALSE(drawing->touching());
        EXPECT_FALSE(drawing->single());
    }
}

TEST_F(ShellExpansionRequest, StationsAreThinnedToAtMost300) {
    struct Case {
        double lengthMm;
        std::size_t queried;  // after 301 / 600 / 601 candidates
    };
    // The counts are consistent with keeping every k-th candidate, where k = ceil(n / 300): 301
    // gives k = 2 and 151 stations, 600 gives 300, and 601 gives k = 3 and 201.
    for (const Case& c : {Case{150000, 151}, Case{299500, 300}, Case{300000, 201}}) {
        SCOPED_TRACE(c.lengthMm);
        open({plate(c.lengthMm)});
        ASSERT_TRUE(expand());
        const std::vector<double> at = stations();
        EXPECT_EQ(at.size(), c.queried);
        // Thinning still keeps the 1 mm station first.
        EXPECT_NEAR(at.front(), 1, 1e-9);
    }
}

TEST_F(ShellExpansionRequest, ShortPartsAroundThePlatesAddTheirMiddles) {
    struct Case {
        const char* name;
        std::array<double, 6> frame;
        std::optional<double> station;  // the frame's own station, when it gets one
    };
    // The frames that do get a station stand on the plate's top face at z = 10, while the last
    // case starts at z = 561. The first two cases put the middle at 101.9 and 102, that is 0.9 and
    // 1 mm past the regular station at 101.
    const std::vector<Case> cases = {
        {"middle 0.9 mm past a regular station", {91.9, 0, 10, 111.9, 2000, 500}, std::nullopt},
        {"middle 1 mm past a regular station", {92, 0, 10, 112, 2000, 500}, 102},
        {"60 mm long", {320, 0, 10, 380, 2000, 500}, 350},
        {"61 mm long", {319.5, 0, 10, 380.5, 2000, 500}, std::nullopt},
        {"beyond the plates' end (counts, but its station is dropped)",
         {6020, 0, 10, 6040, 2000, 500},
         std::nullopt},
        {"too far above the plates", {320, 0, 561, 380, 2000, 900}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open({plate(6000), c.frame});
        ASSERT_TRUE(expand());
        std::vector<double> extra;
        for (const double at : stations()) {
            // Snaps to the nearest regular station 1 + 100k; at 102 this gives round(1.01) × 100 +
            // 1 = 101, a 1 mm gap, so 102 counts as extra. The pinned end station 5999 is
            // excluded.
            const double regular = std::round((at - 1) / 100) * 100 + 1;
            if (std::abs(at - regular) > 1e-6 && std::abs(at - 5999) > 1e-6) extra.push_back(at);
        }
        if (c.station) {
            ASSERT_EQ(extra.size(), 1u);
            EXPECT_NEAR(extra[0], *c.station, 1e-6);
        } else {
            EXPECT_TRUE(extra.empty());
        }
    }
}

TEST_F(ShellExpansionRequest, FrameMarksComeFromTheCrossingParts) {
    // A frame standing on the plate at x = 3000.
    open({plate(6000), {2990, 0, 10, 3010, 2000, 500}});
    const auto drawing = expand();
    ASSERT_TRUE(drawing);
    // Line ids follow object order, so 1 is the plate and 2 is the frame.
    std::set<PartId> ids;
    for (const DrawingLine& line : drawing->lines()) ids.insert(line.id);
    EXPECT_EQ(ids, (std::set<PartId>{1, 2}));
}

TEST_F(ShellExpansionRequest, NothingToUnfoldGivesTheMessage) {
    struct Case {
        const char* name;
        std::vector<std::array<double, 6>> parts;
        QSet<SceneId> ids;
    };
    const std::vector<Case> cases = {
        {"60 mm along the ship", {plate(60)}, {1}},
        {"no selection", {plate(6000)}, {}},
        {"an id that is no part", {plate(6000)}, {99}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.parts);
        messages.clear();
        // openShellExpansion is the entry point that reports failure as a message, unlike
        // shellExpansion, which expand() uses.
        run(state->openShellExpansion(c.ids));
        // A failed request sends no scene queries at all.
        EXPECT_TRUE(stations().empty());
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], QStringLiteral("Açınım çıkarılamadı: seçilen parça gemi boyunca kesilemedi."));
    }
    // 61 mm is long enough.
    open({plate(61)});
    // Together with the 60 mm case above, this places the cut-off between 60 and 61 mm.
    EXPECT_TRUE(expand());
}

TEST_F(ShellExpansionRequest, TheUserCutsComeBackOnEveryWayOut) {
    const SectionCut userCut(1, 700);
    // Each plane travels as 4 numbers, so every entry is the number of planes in one
    // setSectionPlanes call since open().
    const auto planesSent = [this] {
        std::vector<std::size_t> counts;
        for (std::size_t i : callsOf("setSectionPlanes"))
            if (i >= marked)
                counts.push_back(std::get<std::vector<double>>(argOf(channel->calls[i], "planes")).size() /
                                 4);
        return counts;
    };

    open({plate(6000)});
    run(state->setSections({userCut}));
    ASSERT_TRUE(expand());
    EXPECT_EQ(state->sections(), std::vector<SectionCut>{userCut});
    // Put in force, cleared for the queries, back again.
    EXPECT_EQ(planesSent(), (std::vector<std::size_t>{1, 0, 1}));

    failing = true;
    // The restore runs after the throw, so the check waits until five calls have been seen.
    EXPECT_THROW(expand(), ViewportCallError);
    EXPECT_EQ(state->sections(), std::vector<SectionCut>{userCut});
    waitUntil([&] { return planesSent().size() == 5; });
    EXPECT_EQ(planesSent(), (std::vector<std::size_t>{1, 0, 1, 0, 1}));

    // The screen goes while a query waits: its cuts are not touched again.
    failing = false;
    // Holding query replies keeps the request suspended until a reply is given by hand.
    channel->held.insert("query");
    bool finished = false;
    std::shared_ptr<const SectionDrawing> result;
    // keep() lets the task run on while the test acts, which a blocking run() would not allow.
    keep(state->shellExpansion({1}, {}), &result, &finished);
    // The sixth planes call is the clearing that precedes the queries.
    ASSERT_TRUE(waitUntil([&] { return !stations().empty() && planesSent().size() == 6; }));
    state->dispose();
    // The held query is the latest call, and answering it resumes the request after dispose().
    channel->answer(channel->calls.size() - 1, EncodableValue(sectionAt(1)));
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_FALSE(result);
    // After dispose the request ends with no drawing and sends no call to restore the cuts.
    EXPECT_EQ(planesSent().size(), 6u);
    EXPECT_TRUE(state->sections().empty());
}

TEST_F(ShellExpansionRequest, FrameGuidesOnlyUpTo400) {
    struct Case {
        double lengthMm;
        std::size_t guides;
    };
    // With frames every 10 mm, as FR 1 at 10 mm shows, a 4005 mm plate holds frames up to 4000 mm,
    // which is 400 guides. At 4015 mm there would be 401, so none are drawn.
    for (const Case& c : {Case{4005, 400}, Case{4015, 0}}) {
        SCOPED_TRACE(c.lengthMm);
        open({plate(c.lengthMm)});
        // The bow is set along +X before the frame reference is applied.
        run(state->chooseBow(BowAxis::plusX));
        ShipReference reference;
        reference.zones = {FrameZone{0, 10}};
        state->setReference(state->activeModel(), reference);
        const auto drawing = expand();
        ASSERT_TRUE(drawing);
        ASSERT_EQ(drawing->guides().size(), c.guides);
        if (c.guides) {
            // Frame 1 at x = 10 mm; the flat plate's expansion keeps the ship's lengths.
            const DrawingGuide& first = drawing->guides().front();
            EXPECT_EQ(first.label, QStringLiteral("FR 1"));
            EXPECT_TRUE(first.vertical);
            EXPECT_NEAR(first.position, 10, 1e-6);
            EXPECT_EQ(drawing->guides().back().label, QStringLiteral("FR 400"));
        }
    }
}

}  // namespace
}  // namespace qv::testing
