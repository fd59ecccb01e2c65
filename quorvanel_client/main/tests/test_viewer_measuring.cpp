// Measuring in the viewer against a scripted viewport (snaps, outlines, picks, part distances,
// projections) on generated packages, and the measurements kept in real model folders.
#include <app_data/background_writes.h>
#include <measure/measure_vector.h>
#include <model_files/model_notes.h>
#include <model_package/package_error.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>
#include <future>
#include <thread>

#include "viewer_fixture.h"

namespace qv::testing {
namespace {

// What the scripted plug-in answers to the measuring queries; positions in scene metres.
struct Answers {
    // Answered to query kind 1, the snap near the tapped or hovered screen point.
    std::optional<SnapPoint> snap;
    std::optional<FaceOutline> outline;
    // Returned to every pick call, as the scene id of the tapped part.
    std::int64_t pick = 0;
    std::optional<ObjectDistance> distance;
    // One entry per point asked for in a kind-2 query; an empty entry stands for a point off the
    // screen.
    std::vector<std::optional<ScreenPoint>> projected;
};

// Packs a snap as the viewport answers it: a lone 0 when nothing was hit, otherwise id, kind code,
// point, normal, both edge ends, circle centre and radius, 18 values with zeros for a missing edge
// or circle.
std::vector<double> encodeSnap(const std::optional<SnapPoint>& snap) {
    if (!snap) return {0};
    // face is 1, edge 2, midpoint 3, and every other kind, vertex included, is sent as 4.
    const int kind = snap->kind == SnapKind::face       ? 1
                     : snap->kind == SnapKind::edge     ? 2
                     : snap->kind == SnapKind::midpoint ? 3
                                                        : 4;
    std::vector<double> r{double(snap->id), double(kind)};
    const auto put = [&r](const Vec3d& v) { r.insert(r.end(), v.begin(), v.end()); };
    put(snap->point);
    put(snap->normal);
    put(snap->edge ? snap->edge->first : Vec3d{});
    put(snap->edge ? snap->edge->second : Vec3d{});
    put(snap->circle ? snap->circle->first : Vec3d{});
    r.push_back(snap->circle ? snap->circle->second : 0);
    return r;
}

// A lone 0 for no outline; otherwise id, planar flag, loop count, each loop's point count, then
// every point's three coordinates; ownOutline gives 3, 1, 1, 3 followed by nine coordinates, 13
// values.
std::vector<double> encodeOutline(const std::optional<FaceOutline>& outline) {
    if (!outline) return {0};
    std::vector<double> r{double(outline->id), outline->planar ? 1.0 : 0.0, double(outline->loops.size())};
    for (const auto& loop : outline->loops) r.push_back(double(loop.size()));
    for (const auto& loop : outline->loops)
        for (const Vec3d& p : loop) r.insert(r.end(), p.begin(), p.end());
    return r;
}

// Unlike the other encoders no distance is an empty vector rather than {0}; a found one is 1, both
// points and the crossing flag, 8 values.
std::vector<double> encodeDistance(const std::optional<ObjectDistance>& d) {
    if (!d) return {};
    std::vector<double> r{1};
    r.insert(r.end(), d->pointA.begin(), d->pointA.end());
    r.insert(r.end(), d->pointB.begin(), d->pointB.end());
    r.push_back(d->intersecting ? 1 : 0);
    return r;
}

std::int64_t integerArgument(const EncodableMap& arguments, const char* name) {
    // at throws when the argument is missing; a value that is not an integer reads as -1.
    return arguments.at(EncodableValue(std::string(name))).IntegerValue().value_or(-1);
}

const std::vector<double>& queryArgs(const EncodableMap& arguments) {
    // The query's numeric arguments; the index 2 entry is the snap radius, after x and y.
    return std::get<std::vector<double>>(arguments.at(EncodableValue("args")));
}

bool near(const Vec3d& a, const Vec3d& b) {
    // Points are compared within 1e-6 of each other, in whatever unit both are given.
    return vec::norm(vec::sub(a, b)) < 1e-6;
}

class ViewerMeasuring : public ViewerFixture {
protected:
    // Only the responder is changed here; each test calls start itself, with the folder it needs.
    void SetUp() override {
        const auto base = channel->responder;
        // Wraps the fixture's responder: query kinds 1 to 4, pick and a chosen failing camera op
        // are answered from this fixture, and every other call falls through to the base.
        channel->responder = [this, base](const std::string& method,
                                          const EncodableMap& arguments) -> EncodableValue {
            if (method == "query") {
                // Kind 1 is a snap, 2 a screen projection, 3 a part-to-part distance and 4 a face
                // outline.
                switch (integerArgument(arguments, "kind")) {
                    case 1:
                        return encodeSnap(answers.snap);
                    case 2: {
                        std::vector<double> r;
                        // Three values per asked point: x, y and 1 when it projects, or 0, 0, 0
                        // when it does not.
                        for (const auto& p : answers.projected) {
                            r.push_back(p ? (*p)[0] : 0);
                            r.push_back(p ? (*p)[1] : 0);
                            r.push_back(p ? 1 : 0);
                        }
                        return r;
                    }
                    case 3:
                        return encodeDistance(answers.distance);
                    case 4:
                        return encodeOutline(answers.outline);
                    default:
                        break;
                }
            }
            if (method == "pick") return EncodableValue(answers.pick);
            // Lets a test make one camera op fail, to see what the state does when the viewport
            // refuses.
            if (method == "cameraOp" && failCameraOp && integerArgument(arguments, "op") == *failCameraOp)
                throw ViewportCallError("camera_failed", "refused");
            return base(method, arguments);
        };
    }

    // The calls of a query kind, in order.
    std::vector<std::size_t> queries(int kind) const {
        std::vector<std::size_t> found;
        // Indices into channel->calls, so callers can read the arguments of each matching call.
        for (std::size_t i : callsOf("query"))
            if (integerArgument(channel->calls[i].arguments, "kind") == kind) found.push_back(i);
        return found;
    }
    // Each camera op as its op code with its a and b arguments, in the order sent.
    std::vector<std::pair<int, std::vector<double>>> cameraOps() const {
        std::vector<std::pair<int, std::vector<double>>> ops;
        for (std::size_t i : callsOf("cameraOp")) {
            const auto& args = channel->calls[i].arguments;
            const auto number = [&](const char* name) {
                return std::get<double>(args.at(EncodableValue(name)));
            };
            ops.push_back({int(integerArgument(args, "op")), {number("a"), number("b")}});
        }
        return ops;
    }
    // Scene metres to world millimetres through the open scene, so expectations can be written in
    // the scene units the answers use.
    Vec3d mm(const Vec3d& sceneM) const { return state->openScene().toWorldMm(sceneM); }
    // run drives the tap's coroutine to its end, so every query it makes has been answered on
    // return.
    void tap(int x = 100, int y = 80) { run(state->onMeasureTap(x, y)); }
    QString measurementsFile(const QString& folder) const {
        return folder + QLatin1Char('/') + QString::fromLatin1(kMeasurementsFileName);
    }
    // The measurements are written in the background: waits for the writes asked so far and lets
    // their results reach the screen.
    void writesDone() {
        // Waiting alone leaves the write results queued; a few rounds of event processing let them
        // reach the state and any message.
        waitForBackgroundWrites();
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }

    // Read by the responder at call time, so a test can change an answer between taps.
    Answers answers;
    // The op code that throws, or none.
    std::optional<int> failCameraOp;
};

// Every snap faces +Z; edge and midpoint snaps lie on an edge from (0, 0, 0) to (2, 0, 0), so a
// line taken from them ends at (2, 0, 0) scene metres.
SnapPoint snapAt(SnapKind kind, Vec3d point, std::int64_t id = 3) {
    SnapPoint s;
    s.id = id;
    s.kind = kind;
    s.point = point;
    s.normal = {0, 0, 1};
    if (kind == SnapKind::edge || kind == SnapKind::midpoint)
        s.edge = std::pair{Vec3d{0, 0, 0}, Vec3d{2, 0, 0}};
    return s;
}

// One tap per row: what the plug-in answers, what the session holds afterwards and what the bar is told.
TEST_F(ViewerMeasuring, OneTapPerToolModeAndPickKind) {
    // Each row sets the options, answers one tap and states what the session holds afterwards.
    struct Row {
        const char* name;
        MeasureTool tool;
        AngleMode mode;
        EntityKind pickKind;
        bool snapping;
        bool centres;
        std::optional<SnapPoint> snap;
        std::optional<FaceOutline> outline;
        // 0 for a point pick with snapping off and for plane or face picks; 14 for every other
        // row, including line and edge picks with snapping off.
        double radius;                           // expected snap radius
        std::optional<EntityKind> pendingKind;   // the picked entity, none when nothing was taken
        std::optional<Vec3d> pendingPointScene;  // its point
        std::optional<SnapKind> lastSnap;
        std::optional<QString> hint;
        bool outlineKept = false;
    };
    // An edge snap on a circle of radius 0.5 centred at (1, 0.5, 0): with circle centres on and
    // snapping on, the centre is taken instead of the rim point.
    SnapPoint rim = snapAt(SnapKind::edge, {1, 0, 0});
    rim.circle = std::pair{Vec3d{1, 0.5, 0}, 0.5};
    // Both outlines are the same triangle; only the id differs, and just the one matching the
    // snap's id 3 is kept on the entity.
    FaceOutline ownOutline{3, true, {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}}};
    FaceOutline otherOutline{9, true, {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}}};
    const QString lineHint = QStringLiteral("Çizgi için bir kenarın üzerine, köşelerinden uzağa dokunun");
    const QString edgeHint = QStringLiteral("Bir kenarın üzerine, köşelerinden uzağa dokunun");
    // A pick that cannot be taken leaves nothing pending and sets a hint instead; angle by points
    // and length take points whatever the pick kind.
    const Row rows[] = {
        {"distance point snapped to a corner", MeasureTool::distance, AngleMode::faces, EntityKind::point,
         true, true, snapAt(SnapKind::vertex, {0.5, 0.25, 0.1}), std::nullopt, 14, EntityKind::point,
         Vec3d{0.5, 0.25, 0.1}, SnapKind::vertex, std::nullopt},
        {"distance point with snapping off", MeasureTool::distance, AngleMode::faces, EntityKind::point,
         false, true, snapAt(SnapKind::face, {0.3, 0.2, 0.1}), std::nullopt, 0, EntityKind::point,
         Vec3d{0.3, 0.2, 0.1}, SnapKind::face, std::nullopt},
        {"a rim takes the circle's centre", MeasureTool::distance, AngleMode::faces, EntityKind::point, true,
         true, rim, std::nullopt, 14, EntityKind::point, Vec3d{1, 0.5, 0}, SnapKind::center, std::nullopt},
        {"centres off takes the rim point", MeasureTool::distance, AngleMode::faces, EntityKind::point, true,
         false, rim, std::nullopt, 14, EntityKind::point, Vec3d{1, 0, 0}, SnapKind::edge, std::nullopt},
        {"centres need snapping", MeasureTool::distance, AngleMode::faces, EntityKind::point, false, true,
         rim, std::nullopt, 0, EntityKind::point, Vec3d{1, 0, 0}, SnapKind::edge, std::nullopt},
        {"distance line on an edge", MeasureTool::distance, AngleMode::faces, EntityKind::line, false, true,
         snapAt(SnapKind::edge, {1, 0, 0}), std::nullopt, 14, EntityKind::line, Vec3d{1, 0, 0},
         SnapKind::edge, std::nullopt},
        {"a line without an edge", MeasureTool::distance, AngleMode::faces, EntityKind::line, true, true,
         snapAt(SnapKind::vertex, {1, 0, 0}), std::nullopt, 14, std::nullopt, std::nullopt, std::nullopt,
         lineHint},
        {"distance plane with its own outline", MeasureTool::distance, AngleMode::faces, EntityKind::plane,
         true, true, snapAt(SnapKind::face, {0.5, 0.5, 0}), ownOutline, 0, EntityKind::plane,
         Vec3d{0.5, 0.5, 0}, SnapKind::face, std::nullopt, true},
        {"an outline of another part is left out", MeasureTool::distance, AngleMode::faces, EntityKind::plane,
         true, true, snapAt(SnapKind::face, {0.5, 0.5, 0}), otherOutline, 0, EntityKind::plane,
         Vec3d{0.5, 0.5, 0}, SnapKind::face, std::nullopt, false},
        {"angle on an edge", MeasureTool::angle, AngleMode::edges, EntityKind::point, false, true,
         snapAt(SnapKind::midpoint, {1, 0, 0}), std::nullopt, 14, EntityKind::line, Vec3d{1, 0, 0},
         std::nullopt, std::nullopt},
        {"angle edge without an edge", MeasureTool::angle, AngleMode::edges, EntityKind::point, true, true,
         snapAt(SnapKind::vertex, {1, 0, 0}), std::nullopt, 14, std::nullopt, std::nullopt, std::nullopt,
         edgeHint},
        {"angle on a face", MeasureTool::angle, AngleMode::faces, EntityKind::point, true, true,
         snapAt(SnapKind::face, {0.5, 0.5, 0}), ownOutline, 0, EntityKind::plane, Vec3d{0.5, 0.5, 0},
         std::nullopt, std::nullopt, true},
        {"angle by points", MeasureTool::angle, AngleMode::points, EntityKind::plane, true, true,
         snapAt(SnapKind::vertex, {0.1, 0.2, 0.3}), std::nullopt, 14, EntityKind::point, Vec3d{0.1, 0.2, 0.3},
         SnapKind::vertex, std::nullopt},
        {"length takes points whatever the pick kind", MeasureTool::length, AngleMode::faces,
         EntityKind::line, true, true, snapAt(SnapKind::vertex, {0.1, 0.2, 0.3}), std::nullopt, 14,
         EntityKind::point, Vec3d{0.1, 0.2, 0.3}, SnapKind::vertex, std::nullopt},
        {"nothing hit", MeasureTool::distance, AngleMode::faces, EntityKind::point, true, true, std::nullopt,
         std::nullopt, 14, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    start(writeShip(QStringLiteral("ship"), 4));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The options are set before the tool, so each row's tool starts with its own settings.
        state->setSnapping(row.snapping);
        state->setCircleCentres(row.centres);
        state->setPickKind(row.pickKind);
        state->setAngleMode(row.mode);
        state->selectMeasureTool(row.tool);
        ASSERT_EQ(state->measureSession().tool(), row.tool);
        answers.snap = row.snap;
        answers.outline = row.outline;
        // The snap queries are counted before the tap so the new one can be found as the last.
        const std::size_t before = queries(1).size();
        tap();
        ASSERT_EQ(queries(1).size(), before + 1);
        EXPECT_EQ(queryArgs(channel->calls[queries(1).back()].arguments)[2], row.radius);

        const auto entities = state->measureSession().pendingEntities();
        const auto points = state->measureSession().pendingPointsMm();
        if (row.pendingKind) {
            ASSERT_EQ(points.size(), 1u);
            EXPECT_TRUE(near(points[0], mm(*row.pendingPointScene)));
            // An angle point leaves only a pending point; a distance pick, or any entity that is
            // not a point, also leaves one entity.
            if (row.tool == MeasureTool::distance || *row.pendingKind != EntityKind::point) {
                ASSERT_EQ(entities.size(), 1u);
                EXPECT_EQ(entities[0].kind(), *row.pendingKind);
                EXPECT_EQ(entities[0].outlineMm().has_value(), row.outlineKept);
                if (row.outlineKept) {
                    // The third point of the first loop, (1, 1, 0) in the triangle.
                    EXPECT_TRUE(near(entities[0].outlineMm()->at(0).at(2), mm({1, 1, 0})));
                }
                if (*row.pendingKind == EntityKind::line) {
                    // The segment's second end is the edge's far end from snapAt.
                    EXPECT_TRUE(near(entities[0].segmentMm()->at(1), mm({2, 0, 0})));
                }
            }
        } else {
            EXPECT_TRUE(points.empty());
            EXPECT_TRUE(entities.empty());
        }
        EXPECT_EQ(state->lastSnapKind(), row.lastSnap);
        EXPECT_EQ(state->measureHint(), row.hint);
        // Off again, so the next row starts with nothing pending.
        state->selectMeasureTool(row.tool);
        EXPECT_FALSE(state->measureSession().tool());
    }
}

TEST_F(ViewerMeasuring, TwoCornersMeasureADistanceAndReselectingEndsMeasuringKeepingIt) {
    start(writeShip(QStringLiteral("ship"), 4));
    state->selectMeasureTool(MeasureTool::distance);
    answers.snap = snapAt(SnapKind::vertex, {0, 0, 0});
    tap();
    answers.snap = snapAt(SnapKind::vertex, {0.3, 0.4, 0});
    // The corners are 0.3 and 0.4 m apart in x and y, so the distance is 0.5 m, that is 500 mm,
    // with a y delta of 400 mm.
    tap();
    const auto measurements = state->measureSession().measurements();
    ASSERT_EQ(measurements.size(), 1u);
    EXPECT_NEAR(*measurements[0]->lengthMm(), 500, 1e-9);
    EXPECT_NEAR((*measurements[0]->deltaMm())[1], 400, 1e-9);

    // Reselecting the tool ends measuring and keeps the list as it was.
    state->selectMeasureTool(MeasureTool::distance);
    EXPECT_FALSE(state->measureSession().tool());
    EXPECT_EQ(state->measureSession().measurements(), measurements);
    // Without a tool a tap takes nothing.
    const std::size_t snaps = queries(1).size();
    // With no tool the tap sends no snap query at all.
    tap();
    EXPECT_EQ(queries(1).size(), snaps);
}

TEST_F(ViewerMeasuring, PartToPartTakesTheSamePartOnceAndNamesBoth) {
    start(writeShip(QStringLiteral("ship"), 4));
    const QString first = state->openScene().objectBySceneId(2)->displayName();
    const QString second = state->openScene().objectBySceneId(5)->displayName();
    state->selectMeasureTool(MeasureTool::objects);
    // The part tool uses the pick call, not a snap, and holds the first part picked.
    answers.pick = 2;
    tap();
    EXPECT_EQ(state->objectTapFirst(), SceneId(2));
    // A second tap on the held part keeps it and sends no distance query.
    tap();  // the same part again keeps it
    EXPECT_EQ(state->objectTapFirst(), SceneId(2));
    EXPECT_TRUE(queries(3).empty());

    answers.pick = 5;
    answers.distance = ObjectDistance{{0, 0, 0}, {0, 0, 0.25}, false};
    // A different part completes the pair: one distance query with both scene ids, and the held
    // part is let go.
    tap();
    EXPECT_FALSE(state->objectTapFirst());
    ASSERT_EQ(queries(3).size(), 1u);
    EXPECT_EQ(queryArgs(channel->calls[queries(3).back()].arguments), (std::vector<double>{2, 5}));
    auto measurements = state->measureSession().measurements();
    ASSERT_EQ(measurements.size(), 1u);
    EXPECT_EQ(measurements[0]->tool(), MeasureTool::objects);
    // The closest points are 0.25 m apart along z, so the length is 250 mm.
    EXPECT_NEAR(*measurements[0]->lengthMm(), 250, 1e-9);
    EXPECT_FALSE(measurements[0]->intersecting());
    EXPECT_EQ(measurements[0]->objectNames(), (std::array<QString, 2>{first, second}));

    // Two parts that cross.
    answers.pick = 7;
    // Parts 7 and 8 give a distance whose points coincide and whose flag says they cross, which
    // the measurement keeps.
    tap();
    answers.pick = 8;
    answers.distance = ObjectDistance{{0.1, 0.1, 0.1}, {0.1, 0.1, 0.1}, true};
    tap();
    measurements = state->measureSession().measurements();
    ASSERT_EQ(measurements.size(), 2u);
    EXPECT_TRUE(measurements[1]->intersecting());

    // No distance found: nothing is added, the first part is let go.
    answers.pick = 9;
    tap();
    answers.pick = 10;
    // No distance comes back as an empty vector: no measurement is added and the held part is
    // still let go.
    answers.distance.reset();
    tap();
    EXPECT_EQ(state->measureSession().measurements().size(), 2u);
    EXPECT_FALSE(state->objectTapFirst());
}

TEST_F(ViewerMeasuring, APartPairStaysHighlightedUntilItsMeasurementIsGone) {
    start(writeShip(QStringLiteral("ship"), 4));
    state->selectMeasureTool(MeasureTool::objects);
    // Measures one part pair and then lets the highlight updates reach the controller.
    const auto measurePair = [&](SceneId a, SceneId b) {
        answers.pick = a;
        tap();
        answers.pick = b;
        answers.distance = ObjectDistance{{0, 0, 0}, {0, 0, 0.25}, false};
        tap();
        QCoreApplication::processEvents();
    };
    const auto highlighted = [&] {
        // Events are processed first, since the highlight changes arrive after the call that
        // causes them.
        QCoreApplication::processEvents();
        return controller->highlightedRenderIds();
    };
    struct Row {
        const char* name;
        std::function<void()> end;                // what the user does after measuring 2 to 5
        std::vector<std::int64_t> highlightAfter;  // what stays highlighted
    };
    // Removing the pair's measurement, by clear or undo, ends its highlight; a newly held part
    // keeps its own, and adding another measurement leaves the pair lit.
    const Row rows[] = {
        {"delete all measurements", [&] { state->measureSession().clear(); }, {}},
        {"undo the pair's measurement", [&] { state->measureSession().undo(); }, {}},
        {"a first part of the next pair keeps its own highlight",
         [&] {
             answers.pick = 7;
             tap();
             state->measureSession().clear();
         },
         {7}},
        {"another measurement added keeps the pair",
         [&] {
             state->measureSession().add(std::make_shared<const Measurement>(
                 MeasureTool::distance, std::vector<Vec3d>{{0, 0, 0}, {1, 0, 0}}));
         },
         {2, 5}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts with no measurements, so the pair's highlight comes only from its own
        // measurement.
        state->measureSession().clear();
        measurePair(2, 5);
        ASSERT_EQ(highlighted(), (std::vector<std::int64_t>{2, 5}));
        row.end();
        EXPECT_EQ(highlighted(), row.highlightAfter);
        // Two selections of the same tool turn it off and on again, letting the held part go while
        // the part tool stays chosen.
        if (state->objectTapFirst()) {  // let the held part go for the next row
            state->selectMeasureTool(MeasureTool::objects);
            state->selectMeasureTool(MeasureTool::objects);
        }
    }
}

TEST_F(ViewerMeasuring, AnUnreadablePartRecordIsNamedWithAQuestionMark) {
    const QString folder = writeShip(QStringLiteral("ship"), 4);
    start(folder);
    const QString first = state->openScene().objectBySceneId(2)->displayName();
    // Emptying the part records makes part 5 unreadable, while part 2's name was read before.
    QFile records(folder + QStringLiteral("/objects.jsonl"));
    ASSERT_TRUE(records.open(QIODevice::WriteOnly | QIODevice::Truncate));
    records.close();
    EXPECT_THROW((void)state->openScene().objectBySceneId(5), PackageError);

    state->selectMeasureTool(MeasureTool::objects);
    answers.pick = 2;
    tap();
    answers.pick = 5;
    answers.distance = ObjectDistance{{0, 0, 0}, {0, 0, 1}, false};
    // The tap does not pass the read error on; the measurement is still added.
    EXPECT_NO_THROW(tap());
    const auto measurements = state->measureSession().measurements();
    ASSERT_EQ(measurements.size(), 1u);
    // The part read before stays named.
    EXPECT_EQ(measurements[0]->objectNames(), (std::array<QString, 2>{first, QStringLiteral("?")}));
}

TEST_F(ViewerMeasuring, FaceOnTurnsToTheOtherSideWhenTheVertexIsCovered) {
    start(writeShip(QStringLiteral("ship"), 4));
    // A right angle in the XY plane at the vertex (0, 0, 0) mm: the normal is +Z (or turned to it).
    const Vec3d vertex = mm({0.2, 0.1, 0.05});
    const auto angle = std::make_shared<const Measurement>(
        MeasureTool::angle,
        std::vector<Vec3d>{vec::add(vertex, {100, 0, 0}), vertex, vec::add(vertex, {0, 100, 0})});
    // The vertex projects to (320.6, 240.2) on the screen, and the snap query there is sent as
    // 320, 240 with radius 0.
    answers.projected = {ScreenPoint{320.6, 240.2}};

    // Nothing covers it: one turn.
    channel->calls.clear();
    // The snap lands 10 mm along x, in the angle's own plane, so nothing covers the vertex.
    answers.snap = snapAt(SnapKind::face, state->openScene().toScene(vec::add(vertex, {10, 0, 0})));
    run(state->viewAngleFaceOn(angle));
    auto ops = cameraOps();
    // op 3 carries the transition, 0 while turning and 0.25 again at the end; op 1 sets the view,
    // here azimuth 0 and elevation asin(1), looking along +Z.
    std::vector<std::pair<int, std::vector<double>>> expected = {
        {3, {0, 0}}, {1, {0, std::asin(1.0)}}, {3, {0.25, 0}}};
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(ops, expected);
    // The vertex was looked for where it shows.
    EXPECT_EQ(queryArgs(channel->calls[queries(1).back()].arguments), (std::vector<double>{320, 240, 0}));

    // A part 500 mm in front of the vertex: turned to -n.
    channel->calls.clear();
    // This time the snap lands 500 mm along the normal in front of the vertex, so after the first
    // turn a second one looks from the opposite side.
    answers.snap = snapAt(SnapKind::face, state->openScene().toScene(vec::add(vertex, {0, 0, 500})));
    run(state->viewAngleFaceOn(angle));
    ops = cameraOps();
    const Vec3d away = vec::scale(Vec3d{0, 0, 1}, -1);
    expected = {{3, {0, 0}},
                {1, {0, std::asin(1.0)}},
                {1, {std::atan2(away[1], away[0]), std::asin(-1.0)}},
                {3, {0.25, 0}}};
    EXPECT_EQ(ops, expected);
    // With the calls cleared before this run, the covered case sends two frameSphere calls.
    EXPECT_EQ(callsOf("frameSphere").size(), 2u);
}

TEST_F(ViewerMeasuring, FaceOnRestoresTheTransitionWhenTheTurnFails) {
    start(writeShip(QStringLiteral("ship"), 4));
    const auto angle = std::make_shared<const Measurement>(
        MeasureTool::angle, std::vector<Vec3d>{Vec3d{100, 0, 0}, Vec3d{0, 0, 0}, Vec3d{0, 0, 100}});
    // op 1 is the view turn; it now throws.
    failCameraOp = 1;  // setView
    EXPECT_THROW(run(state->viewAngleFaceOn(angle)), ViewportCallError);
    const auto ops = cameraOps();
    ASSERT_FALSE(ops.empty());
    // Even when the turn fails and the error comes back, the last op sent is the transition set
    // back to 0.25.
    EXPECT_EQ(ops.back(), (std::pair<int, std::vector<double>>{3, {0.25, 0}}));

    // Not for a distance or a straight angle: nothing is sent.
    channel->calls.clear();
    failCameraOp.reset();
    // Arms 180° apart: the angle has no single plane to face.
    const auto straight = std::make_shared<const Measurement>(
        MeasureTool::angle, std::vector<Vec3d>{Vec3d{100, 0, 0}, Vec3d{0, 0, 0}, Vec3d{-100, 0, 0}});
    run(state->viewAngleFaceOn(straight));
    const auto distance = std::make_shared<const Measurement>(
        MeasureTool::distance, std::vector<Vec3d>{Vec3d{0, 0, 0}, Vec3d{1, 0, 0}});
    run(state->viewAngleFaceOn(distance));
    // Neither the straight angle nor a distance sends any camera op.
    EXPECT_TRUE(cameraOps().empty());
}

TEST_F(ViewerMeasuring, HoverRunsOneQueryAtATimeOnTheLatestPosition) {
    start(writeShip(QStringLiteral("ship"), 4));
    state->selectMeasureTool(MeasureTool::distance);
    answers.snap = snapAt(SnapKind::vertex, {0.1, 0.1, 0.1});
    // The query is held unanswered, so every hover after the first arrives while one query runs.
    channel->held = {"query"};
    for (int i = 0; i < 10; ++i) state->onHover(QPointF(10.7 + i, 20.2 + i));
    ASSERT_EQ(queries(1).size(), 1u);
    // Ten hovers give one query, at the first position truncated to (10, 20), radius 14.
    EXPECT_EQ(queryArgs(channel->calls[queries(1)[0]].arguments), (std::vector<double>{10, 20, 14}));
    channel->answer(queries(1)[0], encodeSnap(answers.snap));
    ASSERT_TRUE(waitUntil([&] { return queries(1).size() == 2; }));
    // After the answer only the latest position, (19.7, 29.2) truncated to (19, 29), is queried;
    // the positions in between are dropped.
    EXPECT_EQ(queryArgs(channel->calls[queries(1)[1]].arguments), (std::vector<double>{19, 29, 14}));
    const HoverPreviewPtr first = state->hoverPreview().value();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->kind, SnapKind::vertex);
    EXPECT_TRUE(near(*first->pointMm, mm({0.1, 0.1, 0.1})));
    channel->answer(queries(1)[1], encodeSnap(answers.snap));
    ASSERT_TRUE(waitUntil([&] { return !state->hoverRunning(); }));
    EXPECT_EQ(queries(1).size(), 2u);
    // The second answer makes a new preview object, even with the same snap.
    EXPECT_NE(state->hoverPreview().value(), first);

    // Leaving the viewport clears it.
    state->onHover(std::nullopt);
    EXPECT_FALSE(state->hoverPreview().value());
}

TEST_F(ViewerMeasuring, HoverPreviewsPerMode) {
    start(writeShip(QStringLiteral("ship"), 4));
    FaceOutline outline{
        3, false, {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0.2, 0.2, 0}, {0.3, 0.2, 0}, {0.3, 0.3, 0}}}};
    SnapPoint rim = snapAt(SnapKind::edge, {1, 0, 0});
    rim.circle = std::pair{Vec3d{1, 0.5, 0}, 0.5};
    // Two loops, not planar: a plane pick previews both loops in millimetres and the flag stays
    // false.
    answers.outline = outline;

    state->setPickKind(EntityKind::plane);
    state->selectMeasureTool(MeasureTool::distance);
    HoverPreviewPtr preview = run(state->previewAt(5, 5));
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->outlineMm.size(), 2u);
    EXPECT_FALSE(preview->outlinePlanar);

    state->setPickKind(EntityKind::line);
    answers.snap = snapAt(SnapKind::vertex, {1, 0, 0});
    // A vertex snap has no edge, so a line pick previews nothing.
    EXPECT_FALSE(run(state->previewAt(5, 5)));  // no edge
    answers.snap = rim;
    preview = run(state->previewAt(5, 5));
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->kind, SnapKind::edge);

    state->setPickKind(EntityKind::point);
    preview = run(state->previewAt(5, 5));
    ASSERT_TRUE(preview);
    // The point pick on the rim previews the circle's centre, as a tap would take it.
    EXPECT_EQ(preview->kind, SnapKind::center);
    EXPECT_TRUE(near(*preview->pointMm, mm({1, 0.5, 0})));
    // With snapping off a plain surface point shows nothing.
    state->setSnapping(false);
    answers.snap = snapAt(SnapKind::face, {1, 0, 0});
    EXPECT_FALSE(run(state->previewAt(5, 5)));
    // With snapping off, the preview query uses radius 0 and a face point shows nothing.
    EXPECT_EQ(queryArgs(channel->calls[queries(1).back()].arguments)[2], 0);

    state->selectMeasureTool(MeasureTool::objects);
    // The part tool gives no hover preview.
    EXPECT_FALSE(run(state->previewAt(5, 5)));
}

// A tap whose snap answers after the model was replaced or the tool changed adds and writes nothing.
TEST_F(ViewerMeasuring, StaleTapAnswersAddNothing) {
    const QString a = writePlates(QStringLiteral("a"), {0, 0, 0}, 3);
    const QString b = writePlates(QStringLiteral("b"), {5000, 0, 0}, 4);
    struct Row {
        const char* name;
        std::function<void()> meanwhile;
        QString expectedFolder;
        // After the stale answer, the pending points left come only from the row's own changes.
        std::size_t expectedPending;  // the points left pending: none of them from the stale answer
    };
    start(a);
    // Takes the corner at the origin as the first point of a distance.
    const auto takeFirstPoint = [&] {
        answers.snap = snapAt(SnapKind::vertex, {0, 0, 0});
        tap();
    };
    // Changing the tool or the angle mode leaves nothing pending; changing the pick kind keeps the
    // first point; a replaced model holds only its own new point.
    const Row rows[] = {
        {"the model is replaced and measuring goes on in it",
         [&] {
             run(state->openModel(b));
             state->selectMeasureTool(MeasureTool::distance);
             takeFirstPoint();
         },
         b, 1},
        {"the tool is changed", [&] { state->selectMeasureTool(MeasureTool::length); }, a, 0},
        {"the pick kind is changed", [&] { state->setPickKind(EntityKind::plane); }, a, 1},
        {"the angle mode is changed", [&] { state->setAngleMode(AngleMode::edges); }, a, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        run(state->openModel(a));
        state->setPickKind(EntityKind::point);
        state->selectMeasureTool(MeasureTool::distance);
        // One point is already taken, so a stale second point would complete a measurement.
        takeFirstPoint();
        ASSERT_EQ(state->measureSession().pendingPointsMm().size(), 1u);
        // Holding the query leaves the tap waiting on its snap while the row changes the state.
        channel->held = {"query"};
        bool tapped = false;
        // The coroutine marks when the tap has finished, so the test can wait for the stale answer
        // to be handled.
        auto pending = [&]() -> QCoro::Task<> {
            co_await state->onMeasureTap(50, 50);
            tapped = true;
        };
        auto task = pending();
        const std::size_t snapCall = queries(1).back();
        // The hold is lifted before the row acts, so the row's own taps and openings are answered
        // at once.
        channel->held.clear();
        row.meanwhile();
        // This answer would complete a distance from the first point if it were taken.
        channel->answer(snapCall, encodeSnap(snapAt(SnapKind::vertex, {0.4, 0.3, 0})));
        ASSERT_TRUE(waitUntil([&] { return tapped; }));
        EXPECT_TRUE(state->measureSession().measurements().empty());
        EXPECT_EQ(state->measureSession().pendingPointsMm().size(), row.expectedPending);
        // Neither model's folder gets a measurements file from the stale answer.
        EXPECT_FALSE(QFile::exists(measurementsFile(a)));
        EXPECT_FALSE(QFile::exists(measurementsFile(b)));
        EXPECT_EQ(state->notesFolder(), row.expectedFolder);
        // Turn measuring off for the next row.
        if (state->measureSession().tool()) state->selectMeasureTool(*state->measureSession().tool());
    }
}

TEST_F(ViewerMeasuring, MeasurementsAreWrittenAndComeBackWithoutRewriting) {
    const QString a = writePlates(QStringLiteral("a"), {0, 0, 0}, 3);
    start(a);
    EXPECT_EQ(state->notesFolder(), a);
    state->selectMeasureTool(MeasureTool::distance);
    answers.snap = snapAt(SnapKind::vertex, {0, 0, 0});
    tap();
    // Pending input alone writes nothing.
    writesDone();
    EXPECT_FALSE(QFile::exists(measurementsFile(a)));
    answers.snap = snapAt(SnapKind::vertex, {0.5, 0, 0});
    tap();
    writesDone();
    ASSERT_TRUE(QFile::exists(measurementsFile(a)));
    const auto written = ModelNotes::loadMeasurements(a);
    ASSERT_EQ(written.size(), 1u);
    // The two corners are 0.5 m apart, so the stored length is 500 mm.
    EXPECT_NEAR(*written[0]->lengthMm(), 500, 1e-9);

    QFile file(measurementsFile(a));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    const QDateTime modified = QFileInfo(file).lastModified();
    // A short pause so a rewrite would show in the modification time.
    QThread::msleep(20);

    // Reopening restores the list and leaves the file alone.
    run(state->openModel(a));
    const auto restored = state->measureSession().measurements();
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_EQ(*restored[0], *written[0]);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
    file.close();
    EXPECT_EQ(QFileInfo(file).lastModified(), modified);
    // No left-over temporary file named with the .yeni suffix beside the real one.
    EXPECT_FALSE(QFile::exists(measurementsFile(a) + QStringLiteral(".yeni")));

    // Undoing the only measurement deletes the file; the folder files are opened once per open.
    state->measureSession().undo();
    writesDone();
    EXPECT_FALSE(QFile::exists(measurementsFile(a)));
    // The folder was opened twice, once at start and once on reopening.
    EXPECT_EQ(files->opened, (std::vector<std::optional<QString>>{a, a}));
}

// Taps, undo and clear hand the file to the background writer and go on at once; a burst of changes
// lands as its last state, byte for byte what a direct write of that list gives; leaving the model
// finishes the write still waiting.
TEST_F(ViewerMeasuring, MeasuringNeverWaitsForTheDiskAndTheLastStateIsWritten) {
    const QString a = writePlates(QStringLiteral("a"), {0, 0, 0}, 3);
    const QString b = writePlates(QStringLiteral("b"), {5000, 0, 0}, 4);
    start(a);
    state->selectMeasureTool(MeasureTool::distance);
    const auto measure = [&](double toX) {
        answers.snap = snapAt(SnapKind::vertex, {0, 0, 0});
        tap();
        answers.snap = snapAt(SnapKind::vertex, {toX, 0, 0});
        tap();
    };
    // The writer is held busy: everything below would hang here if the UI thread waited for it.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // This job runs first on the writer and blocks it.
    writeInBackground([released] { released.wait(); });
    measure(0.5);
    measure(0.25);
    measure(0.75);
    // Three measurements and one undo leave two.
    state->measureSession().undo();
    ASSERT_EQ(state->measureSession().measurements().size(), 2u);
    // The writer is still held, so nothing is on disk yet.
    EXPECT_FALSE(QFile::exists(measurementsFile(a)));

    // The file gets exactly the bytes of the last list.
    QTemporaryDir direct;
    // A direct save of the same list gives the bytes the background write must produce.
    ASSERT_TRUE(ModelNotes::saveMeasurements(direct.path(), state->measureSession().measurements()));
    QFile expected(measurementsFile(direct.path()));
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    // Once the writer is released, only the last list's bytes must land, not the states in
    // between.
    release.set_value();
    writesDone();
    QFile file(measurementsFile(a));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), expected.readAll());
    file.close();

    // A change still waiting when another model replaces this one is on disk once the switch is done.
    std::promise<void> releaseAgain;
    std::shared_future<void> releasedAgain = releaseAgain.get_future().share();
    // The writer is held again, so the clear below stays queued.
    writeInBackground([releasedAgain] { releasedAgain.wait(); });
    state->measureSession().clear();
    // Another thread releases the writer 50 ms later, while this thread is inside openModel.
    std::thread opener([&releaseAgain] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        releaseAgain.set_value();
    });
    run(state->openModel(b));
    opener.join();
    // The cleared list was written, so the file is gone once the switch is done.
    EXPECT_FALSE(QFile::exists(measurementsFile(a)));
}

// A write that fails says so, and the next change writes the whole list again.
TEST_F(ViewerMeasuring, AFailedWriteIsReportedAndTriedAgain) {
    const QString a = writePlates(QStringLiteral("a"), {0, 0, 0}, 3);
    std::vector<QString> messages;
    // The message service is replaced before start, so the failure text can be caught.
    adjustServices = [&](ViewerServices& services) {
        services.showMessage = [&](const QString& text, std::chrono::milliseconds) {
            messages.push_back(text);
        };
    };
    start(a);
    // A folder in the file's place: the new file cannot replace it.
    ASSERT_TRUE(QDir(a).mkdir(QString::fromLatin1(kMeasurementsFileName)));
    state->selectMeasureTool(MeasureTool::distance);
    answers.snap = snapAt(SnapKind::vertex, {0, 0, 0});
    tap();
    answers.snap = snapAt(SnapKind::vertex, {0.5, 0, 0});
    tap();
    writesDone();
    // The failed write is reported once, with this text.
    EXPECT_EQ(messages, std::vector<QString>{QStringLiteral("Ölçümler kaydedilemedi.")});

    // Once the folder is gone the next change writes the whole list, including the measurement
    // whose write failed.
    ASSERT_TRUE(QDir(a).rmdir(QString::fromLatin1(kMeasurementsFileName)));
    answers.snap = snapAt(SnapKind::vertex, {0, 0, 0});
    tap();
    answers.snap = snapAt(SnapKind::vertex, {0, 0.5, 0});
    tap();
    EXPECT_EQ(ModelNotes::loadMeasurements(a).size(), 2u);
}

TEST_F(ViewerMeasuring, TheSampleWritesNothing) {
    start();
    // The sample has no notes folder, so measurements stay in memory only.
    EXPECT_FALSE(state->notesFolder());
    state->selectMeasureTool(MeasureTool::distance);
    answers.snap = snapAt(SnapKind::vertex, {0, 0, 0});
    tap();
    answers.snap = snapAt(SnapKind::vertex, {0.5, 0, 0});
    tap();
    EXPECT_EQ(state->measureSession().measurements().size(), 1u);
    writesDone();
    // Measuring on the sample leaves no file in its folder.
    EXPECT_FALSE(QFile::exists(measurementsFile(sampleFolder)));
}

// Replacing A by B, or removing A from beside B, never changes A's file.
TEST_F(ViewerMeasuring, AModelsFileStaysWhenItIsReplacedOrRemoved) {
    const QString a = writePlates(QStringLiteral("a"), {0, 0, 0}, 3);
    const QString b = writePlates(QStringLiteral("b"), {5000, 0, 0}, 4);
    // Measures one distance and turns the tool off again, so the next call starts cleanly.
    const auto measureOnce = [&] {
        state->selectMeasureTool(MeasureTool::distance);
        answers.snap = snapAt(SnapKind::vertex, {0, 0, 0});
        tap();
        answers.snap = snapAt(SnapKind::vertex, {0.5, 0, 0});
        tap();
        state->selectMeasureTool(MeasureTool::distance);
    };
    start(a);
    measureOnce();
    writesDone();
    QFile file(measurementsFile(a));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();

    // Opening B replaces A and starts with an empty list; B's measure and clear never touch A's
    // file.
    run(state->openModel(b));
    EXPECT_TRUE(state->measureSession().measurements().empty());
    measureOnce();
    state->measureSession().clear();
    writesDone();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
    file.close();

    // A open with its measurement, B added beside it, A removed.
    run(state->openModel(a));
    ASSERT_EQ(state->measureSession().measurements().size(), 1u);
    // B opened beside A leaves the notes folder at A.
    run(state->openModel(b, true));
    EXPECT_EQ(state->notesFolder(), a);
    run(state->removeModel(state->modelAt(a)));
    // With A removed there is no notes folder, though B is still open.
    EXPECT_FALSE(state->notesFolder());
    // The session keeps its list in memory; later changes reach no folder.
    EXPECT_EQ(state->measureSession().measurements().size(), 1u);
    measureOnce();
    EXPECT_EQ(state->measureSession().measurements().size(), 2u);
    state->measureSession().clear();
    writesDone();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
    file.close();
    // B never became the notes folder, so nothing was written there.
    EXPECT_FALSE(QFile::exists(measurementsFile(b)));
}

TEST_F(ViewerMeasuring, RemovingTheModelOfTheHeldPartLetsItGo) {
    const QString a = writePlates(QStringLiteral("a"), {0, 0, 0}, 3);
    const QString b = writePlates(QStringLiteral("b"), {5000, 0, 0}, 4);
    start(a);
    run(state->openModel(b, true));
    const auto modelB = state->modelAt(b);
    state->selectMeasureTool(MeasureTool::objects);
    // Scene ids of the second model start at its idBase, so its part 2 is idBase + 2.
    answers.pick = modelB->idBase() + 2;
    tap();
    ASSERT_EQ(state->objectTapFirst(), modelB->idBase() + 2);
    // Clearing the calls leaves only what the removal sends.
    channel->calls.clear();
    run(state->removeModel(modelB));
    EXPECT_FALSE(state->objectTapFirst());
    // Its highlight is switched off.
    const auto highlights = callsOf("setHighlighted");
    ASSERT_EQ(highlights.size(), 1u);
    // One setHighlighted call, turning that held part off.
    EXPECT_EQ(integerArgument(channel->calls[highlights[0]].arguments, "objectId"), modelB->idBase() + 2);
    EXPECT_EQ(channel->argument(highlights[0], "on"), EncodableValue(false));
    // The measuring state closes with the last model.
    run(state->removeModel(state->modelAt(a)));
    // Removing the last model also turns the measuring tool off.
    EXPECT_FALSE(state->measureSession().tool());
}

}  // namespace
}  // namespace qv::testing
