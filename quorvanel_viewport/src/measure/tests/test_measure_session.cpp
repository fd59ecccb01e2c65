/*
 * Drives MeasureSession through scripted steps and checks what it keeps. Each row of the Scripts
 * table runs its steps on a fresh session, with a QSignalSpy on changed counting every
 * notification, then compares the selected tool, the stored measurements, the pending points and
 * the pending entities. Steps are closures made by small helpers; the adding ones also check
 * whether the call returned a completed measurement. A second test checks that notifying comes
 * after storing, and that the returned pointer is the record the session keeps.
 */
#include <gtest/gtest.h>
#include <measure/measure_session.h>

#include <QSignalSpy>
#include <cmath>
#include <functional>
#include <limits>

namespace {

using qv::EntityKind;
using qv::MeasureEntity;
using qv::Measurement;
using qv::MeasurementPtr;
using qv::MeasureSession;
using qv::MeasureTool;
using qv::Vec3d;

using Step = std::function<void(MeasureSession&)>;

// Used to build non-finite points, directions and outlines that the session must refuse.
const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

MeasureEntity edge(const Vec3d& tap, const Vec3d& a, const Vec3d& b) {
    return MeasureEntity::line(tap, a, b);
}
// A plane entity with no outline loops.
MeasureEntity face(const Vec3d& tap, const Vec3d& normal) {
    return MeasureEntity::plane(tap, normal, std::nullopt, false);
}

// Passing none leaves the session with no tool selected.
Step select(std::optional<MeasureTool> tool) {
    return [tool](MeasureSession& s) { s.select(tool); };
}
// Each adding step states whether it completes a measurement.
Step point(const Vec3d& p, bool completes = false) {
    // addPoint returns null unless the point completes a measurement, so comparing with null
    // checks completion, not the record itself.
    return [p, completes](MeasureSession& s) { EXPECT_EQ(s.addPoint(p) != nullptr, completes); };
}
Step entity(const MeasureEntity& e, bool completes = false) {
    return [e, completes](MeasureSession& s) { EXPECT_EQ(s.addEntity(e) != nullptr, completes); };
}
// Under angle this pairs edges or faces; under other tools the rows expect only the entity's point
// to be kept.
Step angleFace(const MeasureEntity& e, bool completes = false) {
    return [e, completes](MeasureSession& s) { EXPECT_EQ(s.addAngleFace(e) != nullptr, completes); };
}
Step finish(bool completes) {
    return [completes](MeasureSession& s) { EXPECT_EQ(s.finish() != nullptr, completes); };
}
// Undo first takes back the last pending input; only with nothing pending does it remove the last
// measurement, as the undo rows show.
Step undo() {
    return [](MeasureSession& s) { s.undo(); };
}
Step clear() {
    return [](MeasureSession& s) { s.clear(); };
}
Step add(std::shared_ptr<const Measurement> m) {
    return [m](MeasureSession& s) { s.add(m); };
}
// Replaces all measurements and drops pending input, per the restore row.
Step restore(std::vector<MeasurementPtr> list) {
    return [list](MeasureSession& s) { s.restore(list); };
}

// Builds the record expected from a distance between two entities: both kinds, the angle between
// them when there is one, both entities, and the given points, which for point entities are the
// taps themselves.
Measurement entityDistance(const MeasureEntity& e1, const MeasureEntity& e2, std::vector<Vec3d> points,
                           std::optional<double> angle) {
    Measurement::Extras extras;
    extras.entityKinds = std::array<EntityKind, 2>{e1.kind(), e2.kind()};
    extras.entityAngleDegrees = angle;
    extras.entities = std::array<MeasureEntity, 2>{e1, e2};
    return Measurement(MeasureTool::distance, std::move(points), extras);
}

// notifications is the number of changed signals expected over the whole script.
struct ScriptRow {
    const char* name;
    std::vector<Step> steps;
    std::optional<MeasureTool> tool;
    std::vector<Measurement> measurements;
    std::vector<Vec3d> pendingPoints;
    std::vector<MeasureEntity> pendingEntities;
    int notifications;
};

TEST(MeasureSession, Scripts) {
    // a to b is 5 mm and b to c is 12 mm; d lies off the others and is used to start or spoil a
    // pending input.
    const Vec3d a{0, 0, 0}, b{3, 4, 0}, c{3, 4, 12}, d{-1, -1, -1};
    // edgeX runs along x from 10 to 50, tapped at 30; edgeY along y from 5 to 40, tapped at 20.
    // Under angle they meet at the origin and give arms 30 mm long, the farther tap's distance.
    const MeasureEntity edgeX = edge({30, 0, 0}, {10, 0, 0}, {50, 0, 0});
    const MeasureEntity edgeY = edge({0, 20, 0}, {0, 5, 0}, {0, 40, 0});
    // floor and ceiling are 10 mm apart with opposite normals, so under angle they count as
    // parallel and give a distance from (0, 0, 0) to (0, 0, 10) instead.
    const MeasureEntity floor = face({0, 0, 0}, {0, 0, 1});
    const MeasureEntity ceiling = face({3, 4, 10}, {0, 0, -1});
    const MeasureEntity wall = face({0, 7, 5}, {1, 0, 0});
    // stored is a finite length record; nonFinite has an infinite coordinate, and add and restore
    // must leave it out.
    const auto stored = std::make_shared<const Measurement>(MeasureTool::length, std::vector<Vec3d>{a, b, c});
    const auto nonFinite =
        std::make_shared<const Measurement>(MeasureTool::length, std::vector<Vec3d>{a, {kInf, 0, 0}});
    Measurement::Extras angleEntities;
    angleEntities.entities = std::array<MeasureEntity, 2>{edgeX, edgeY};
    Measurement::Extras parallelFaces;
    parallelFaces.entityKinds = std::array<EntityKind, 2>{EntityKind::plane, EntityKind::plane};
    parallelFaces.entities = std::array<MeasureEntity, 2>{floor, ceiling};
    // Lines 2e308 apart: the closest-point formula overflows to infinity.
    const MeasureEntity farEdge1 = edge({1e308, 0, 0}, {1e308, 0, 0}, {1e308, 1, 0});
    const MeasureEntity farEdge2 = edge({-1e308, 0, 5}, {-1e308, 0, 5}, {-1e308, 1, 7});

    // Notification counts follow a pattern: select notifies every time, each accepted point or
    // entity notifies once, and completing adds no second signal, as select plus four angle points
    // gives 5. Steps that change nothing, such as a refused finish, undo with nothing left or
    // clear on an empty session, do not notify, while the overflowing row still notifies for each
    // entity it takes. restore keeps duplicate records and drops null and non-finite ones.
    const ScriptRow rows[] = {
        {"no tool: points do nothing",
         {point(a), clear(), undo(), finish(false)},
         std::nullopt,
         {},
         {},
         {},
         0},
        {"select always notifies", {select(std::nullopt), select(std::nullopt)}, std::nullopt, {}, {}, {}, 2},
        {"finish with one pending point changes nothing",
         {select(MeasureTool::length), point(a), finish(false)},
         MeasureTool::length,
         {},
         {a},
         {},
         2},
        {"finish under arc changes nothing",
         {select(MeasureTool::arc), point(a), point(b), finish(false)},
         MeasureTool::arc,
         {},
         {a, b},
         {},
         3},
        {"length finished by hand",
         {select(MeasureTool::length), point(a), point(b), point(c), finish(true)},
         MeasureTool::length,
         {Measurement(MeasureTool::length, {a, b, c})},
         {},
         {},
         5},
        {"a third angle point completes, the next starts anew",
         {select(MeasureTool::angle), point(a), point(b), point(c, true), point(d)},
         MeasureTool::angle,
         {Measurement(MeasureTool::angle, {a, b, c})},
         {d},
         {},
         5},
        {"arc completes on three points",
         {select(MeasureTool::arc), point(a), point(b), point(c, true)},
         MeasureTool::arc,
         {Measurement(MeasureTool::arc, {a, b, c})},
         {},
         {},
         4},
        {"two point entities under distance",
         {select(MeasureTool::distance), entity(MeasureEntity::atPoint(a)),
          entity(MeasureEntity::atPoint(b), true)},
         MeasureTool::distance,
         {entityDistance(MeasureEntity::atPoint(a), MeasureEntity::atPoint(b), {a, b}, std::nullopt)},
         {},
         {},
         3},
        {"points under distance are point entities",
         {select(MeasureTool::distance), point(a), point(b, true)},
         MeasureTool::distance,
         {entityDistance(MeasureEntity::atPoint(a), MeasureEntity::atPoint(b), {a, b}, std::nullopt)},
         {},
         {},
         3},
        {"a line and a plane under distance",
         {select(MeasureTool::distance), entity(edgeX), entity(wall, true)},
         MeasureTool::distance,
         {entityDistance(edgeX, wall, {{0, 0, 0}, {0, 0, 0}}, 90.0)},
         {},
         {},
         3},
        {"entities under another tool give their points",
         {select(MeasureTool::length), entity(edgeX), angleFace(floor)},
         MeasureTool::length,
         {},
         {edgeX.point(), floor.point()},
         {},
         3},
        {"edge then face under angle keeps the face",
         {select(MeasureTool::angle), angleFace(edgeX), angleFace(floor)},
         MeasureTool::angle,
         {},
         {floor.point()},
         {floor},
         3},
        {"two edges under angle give the wedge",
         {select(MeasureTool::angle), angleFace(edgeX), angleFace(edgeY, true)},
         MeasureTool::angle,
         {Measurement(MeasureTool::angle, {{30, 0, 0}, {0, 0, 0}, {0, 30, 0}}, angleEntities)},
         {},
         {},
         3},
        {"two parallel faces under angle give a distance",
         {select(MeasureTool::angle), angleFace(floor), angleFace(ceiling, true)},
         MeasureTool::angle,
         {Measurement(MeasureTool::distance, {{0, 0, 0}, {0, 0, 10}}, parallelFaces)},
         {},
         {},
         3},
        {"a point between two edges spoils the pairing",
         {select(MeasureTool::angle), angleFace(edgeX), point(d), angleFace(edgeY)},
         MeasureTool::angle,
         {},
         {edgeY.point()},
         {edgeY},
         4},
        {"a point under angle uses up a pending edge when it completes",
         {select(MeasureTool::angle), angleFace(edgeX), point(a), point(b, true)},
         MeasureTool::angle,
         {Measurement(MeasureTool::angle, {edgeX.point(), a, b})},
         {},
         {},
         4},
        {"undo of one pending entity, then nothing to undo",
         {select(MeasureTool::distance), entity(edgeX), undo(), undo()},
         MeasureTool::distance,
         {},
         {},
         {},
         3},
        {"undo removes the last measurement when nothing is pending",
         {select(MeasureTool::arc), point(a), point(b), point(c, true), point(d), undo(), undo()},
         MeasureTool::arc,
         {},
         {},
         {},
         7},
        {"clear on an empty session does not notify",
         {clear(), select(MeasureTool::length), clear()},
         MeasureTool::length,
         {},
         {},
         {},
         1},
        {"clear removes measurements and pending input once",
         {select(MeasureTool::angle), point(a), point(b), point(c, true), point(d), clear()},
         MeasureTool::angle,
         {},
         {},
         {},
         6},
        {"select keeps measurements and drops pending input",
         {select(MeasureTool::arc), point(a), point(b), point(c, true), point(d),
          select(MeasureTool::length)},
         MeasureTool::length,
         {Measurement(MeasureTool::arc, {a, b, c})},
         {},
         {},
         6},
        {"points under objects do nothing",
         {select(MeasureTool::objects), point(a), entity(edgeX)},
         MeasureTool::objects,
         {},
         {},
         {},
         1},
        {"add appends a finished measurement; null and non-finite ones are ignored",
         {add(stored), add(nullptr), add(nonFinite)},
         std::nullopt,
         {*stored},
         {},
         {},
         1},
        {"restore replaces everything and leaves out non-finite records",
         {select(MeasureTool::length), point(d), restore({stored, nonFinite, nullptr, stored})},
         MeasureTool::length,
         {*stored, *stored},
         {},
         {},
         3},
        {"a non-finite entity adds nothing",
         {select(MeasureTool::distance), entity(MeasureEntity::atPoint(a)),
          entity(MeasureEntity::atPoint({kNan, 0, 0})),
          entity(MeasureEntity(EntityKind::line, b, Vec3d{kInf, 0, 0})), point({0, kInf, 0}),
          entity(MeasureEntity::plane(b, {0, 0, 1}, qv::OutlineLoops{{{0, 0, 0}, {kNan, 1, 0}}}, true))},
         MeasureTool::distance,
         {},
         {a},
         {MeasureEntity::atPoint(a)},
         2},
        {"non-finite points add nothing to length or angle",
         {select(MeasureTool::length), point({kNan, 0, 0}), select(MeasureTool::angle),
          angleFace(face({0, 0, kInf}, {0, 0, 1}))},
         MeasureTool::angle,
         {},
         {},
         {},
         2},
        {"a result that overflows is dropped with its input",
         {select(MeasureTool::distance), entity(farEdge1), entity(farEdge2, false)},
         MeasureTool::distance,
         {},
         {},
         {},
         3},
    };
    // A fresh session per row keeps rows independent; the spy is attached before any step so it
    // counts every notification.
    for (const ScriptRow& row : rows) {
        SCOPED_TRACE(row.name);
        MeasureSession session;
        QSignalSpy spy(&session, &MeasureSession::changed);
        for (const Step& step : row.steps) {
            step(session);
        }
        // The tool is compared as an optional, so "no tool" must stay none.
        EXPECT_EQ(session.tool(), row.tool);
        const std::vector<MeasurementPtr> measurements = session.measurements();
        ASSERT_EQ(measurements.size(), row.measurements.size());
        for (std::size_t i = 0; i < measurements.size(); ++i) {
            // Records are compared by value, so tool, points and extras all have to match.
            EXPECT_EQ(*measurements[i], row.measurements[i]) << "measurement " << i;
        }
        EXPECT_EQ(session.pendingPointsMm(), row.pendingPoints);
        EXPECT_EQ(session.pendingEntities(), row.pendingEntities);
        EXPECT_EQ(spy.count(), row.notifications);
    }
}

// changed must be emitted after the new record is stored, and addPoint must return the same shared
// record the list holds.
TEST(MeasureSession, ReturnsTheKeptRecordAndNotifiesAfterTheChange) {
    MeasureSession session;
    session.select(MeasureTool::distance);
    std::vector<std::size_t> seenCounts;
    // Connected after select, so only the two addPoint calls are recorded.
    QObject::connect(&session, &MeasureSession::changed,
                     [&] { seenCounts.push_back(session.measurements().size()); });
    // Under distance a lone point stays pending, so the listener sees 0 measurements here and 1
    // after the next call.
    session.addPoint({0, 0, 0});
    const MeasurementPtr made = session.addPoint({0, 0, 5});
    ASSERT_TRUE(made);
    // The listener already saw the new measurement, and it is the same shared record.
    EXPECT_EQ(seenCounts, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(session.measurements().back().get(), made.get());
    // The two points are 5 mm apart, and the label shows that with one decimal and the unit.
    EXPECT_EQ(made->label(), QStringLiteral("5.0 mm"));
}

}  // namespace
