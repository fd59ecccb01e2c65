// The measure bar on its own, offscreen: which cards and controls show for each session and option,
// the hint in every form, the callbacks of its controls, and its texts in English.
#include <gtest/gtest.h>
#include <l10n/app_locale.h>

#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "main/measure_bar.h"

namespace qv {
namespace {

MeasurementPtr measurement(MeasureTool tool, std::vector<Vec3d> points) {
    return std::make_shared<const Measurement>(tool, std::move(points));
}

// Fixture for every test here: each test gets a fresh session and bar, and the bar is sized and
// shown as a live top-level window before any inputs are set.
class MeasureBarTest : public ::testing::Test {
protected:
    MeasureBarTest() {
        bar.resize(800, 200);
        bar.show();
    }
    // AppLocale is a single shared instance, so a test that switches to English would leave later
    // tests in English; setting Turkish back here keeps the Turkish texts expected elsewhere
    // valid.
    ~MeasureBarTest() override { AppLocale::instance().setLanguage(AppLanguage::tr); }

    template <typename T = QWidget>
    T* find(const char* key) const {
        return bar.findChild<T*>(QString::fromUtf8(key));
    }
    bool shown(const char* key) const {
        // A missing widget counts as not shown. isVisibleTo judges visibility relative to the bar
        // rather than the screen.
        const QWidget* widget = find(key);
        return widget && widget->isVisibleTo(&bar);
    }
    // The key must name an existing QLabel, since the result of find is dereferenced without a
    // check.
    QString text(const char* key) const { return find<QLabel>(key)->text(); }
    // The shown rows of the result card, one per line.
    QString detailRows() const {
        // Hidden row labels are skipped, and rows are joined with '\n' with no newline after the
        // last row. So a text followed by '\n' is never the final row.
        QStringList rows;
        for (const QLabel* row : find("measure-details")->findChildren<QLabel*>(QStringLiteral("measure-row")))
            if (row->isVisibleTo(&bar)) rows << row->text();
        return rows.join(QLatin1Char('\n'));
    }
    // The bar with these options and callbacks recording into `calls`.
    void show(MeasureBar::Inputs inputs) {
        // The session pointer always points at the fixture's session, and every callback below
        // replaces any callback the caller put in inputs. Each one records a readable string in
        // calls.
        inputs.session = &session;
        inputs.onTool = [this](MeasureTool tool) {
            calls.push_back("tool " + std::string(measureToolName(tool)));
        };
        inputs.onPickKind = [this](EntityKind kind) {
            calls.push_back("pick " + std::string(entityKindName(kind)));
        };
        // The mode is recorded as its integer value, so the expectations spell modes as numbers,
        // for example "mode 1".
        inputs.onAngleMode = [this](AngleMode mode) { calls.push_back("mode " + std::to_string(int(mode))); };
        inputs.onSnapping = [this](bool on) { calls.push_back(on ? "snap on" : "snap off"); };
        inputs.onCentres = [this](bool on) { calls.push_back(on ? "centres on" : "centres off"); };
        // Keeps the pointer handed over, so a test can compare it with the measurement it added.
        inputs.onFaceOn = [this](MeasurementPtr m) { faceOn = std::move(m); };
        bar.setInputs(std::move(inputs));
    }

    // Declared before bar, so bar is destroyed first and never outlives the session it was given a
    // pointer to.
    MeasureSession session;
    MeasureBar bar;
    std::vector<std::string> calls;
    MeasurementPtr faceOn;
};

TEST_F(MeasureBarTest, CardsAndEnabledStatesFollowTheSession) {
    struct Row {
        const char* name;
        std::function<void(MeasureSession&)> setUp;
        bool result, details, faceOn, angleModes, pickKinds, hint, finish, finishEnabled, undoEnabled;
        const char* checkedTool;  // none: nullptr
    };
    // A table of session states. Each row lists which widgets should be visible, whether finish,
    // undo and clear are enabled, and which tool button should be checked.
    const Row rows[] = {
        {"no tool, no measurement", [](MeasureSession&) {}, false, false, false, false, false, false, false,
         false, false, nullptr},
        {"a measurement without a tool",
         [](MeasureSession& s) {
             // A 3-4-5 triangle, so the distance is 5. A measurement with no active tool still
             // shows its result and details and enables undo.
             s.add(measurement(MeasureTool::distance, {{0, 0, 0}, {3, 4, 0}}));
         },
         true, true, false, false, false, false, false, false, true, nullptr},
        {"distance tool, nothing picked", [](MeasureSession& s) { s.select(MeasureTool::distance); }, true,
         false, false, false, true, true, false, false, false, "measure-distance"},
        {"angle tool with a three-point angle",
         [](MeasureSession& s) {
             s.add(measurement(MeasureTool::angle, {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}}));
             s.select(MeasureTool::angle);
         },
         true, true, true, true, false, true, false, false, true, "measure-angle"},
        {"length with one point",
         [](MeasureSession& s) {
             // One pending length point shows the finish button but keeps it disabled. The next
             // row shows that a second point enables it.
             s.select(MeasureTool::length);
             s.addPoint({0, 0, 0});
         },
         true, false, false, false, false, true, true, false, true, "measure-length"},
        {"length with two points",
         [](MeasureSession& s) {
             s.select(MeasureTool::length);
             s.addPoint({0, 0, 0});
             s.addPoint({1, 0, 0});
         },
         true, false, false, false, false, true, true, true, true, "measure-length"},
        {"the last measurement undone under an active tool",
         [](MeasureSession& s) {
             // Undoing the only measurement under an active tool leaves the result card visible
             // but without details, and disables undo and clear.
             s.select(MeasureTool::arc);
             s.add(measurement(MeasureTool::distance, {{0, 0, 0}, {1, 0, 0}}));
             s.undo();
         },
         true, false, false, false, false, true, false, false, false, "measure-arc"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from an empty session with no tool selected, and show({}) resets inputs
        // and callbacks.
        session.select(std::nullopt);
        session.clear();
        show({});
        // The setup runs after setInputs, so the bar must follow changes made to the session after
        // its inputs were set.
        row.setUp(session);
        EXPECT_EQ(shown("measure-result"), row.result);
        EXPECT_EQ(shown("measure-details"), row.details);
        EXPECT_EQ(shown("angle-face-on"), row.faceOn);
        EXPECT_EQ(shown("angle-faces"), row.angleModes);
        EXPECT_EQ(shown("pick-point"), row.pickKinds);
        EXPECT_EQ(shown("measure-hint"), row.hint);
        EXPECT_EQ(shown("measure-finish"), row.finish);
        EXPECT_EQ(find("measure-finish")->isEnabled(), row.finishEnabled);
        EXPECT_EQ(find("measure-undo")->isEnabled(), row.undoEnabled);
        // Clear is expected to be enabled exactly when undo is.
        EXPECT_EQ(find("measure-clear")->isEnabled(), row.undoEnabled);
        // The distance tool button is visible in every row, with or without an active tool.
        EXPECT_TRUE(shown("measure-distance"));
        // Exactly the named tool button is checked and all the others are not. A nullptr name
        // means none is checked.
        for (const char* key :
             {"measure-distance", "measure-angle", "measure-length", "measure-arc", "measure-objects"})
            EXPECT_EQ(find<QToolButton>(key)->isChecked(),
                      row.checkedTool && std::string(key) == row.checkedTool)
                << key;
    }
}

TEST_F(MeasureBarTest, TheRowsOfTheNewestMeasurementShow) {
    // The newest measurement is the 300-400 one, 500 mm long, so its rows rather than the 1000 mm
    // one's must show.
    session.add(measurement(MeasureTool::distance, {{0, 0, 0}, {1000, 0, 0}}));
    session.add(measurement(MeasureTool::distance, {{0, 0, 0}, {300, 400, 0}}));
    show({});
    // One label per row, in order, each with its title and value.
    QStringList shownRows;
    for (const QLabel* row : find("measure-details")->findChildren<QLabel*>(QStringLiteral("measure-row")))
        if (row->isVisibleTo(&bar)) shownRows << row->text();
    // The rows the measurement itself produces are the reference for the count, order and text of
    // the labels.
    const std::vector<DetailRow> rows = session.measurements().back()->details();
    ASSERT_EQ(std::size_t(shownRows.size()), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const QString& shownRow = shownRows[qsizetype(i)];
        // Titles and values are compared HTML-escaped, because the labels hold rich text.
        EXPECT_TRUE(shownRow.contains(rows[i].title.toHtmlEscaped() + QStringLiteral(": ")))
            << shownRow.toStdString();
        EXPECT_TRUE(shownRow.endsWith(rows[i].value.toHtmlEscaped())) << shownRow.toStdString();
    }
    // In the default Turkish language, the distance row and the ΔY row are among the shown rows.
    EXPECT_TRUE(shownRows.join(QString()).contains(QStringLiteral("Mesafe")));
    EXPECT_TRUE(shownRows.join(QString()).contains(QStringLiteral("ΔY")));
    // Fewer rows for the next measurement: the extra labels go.
    session.add(measurement(MeasureTool::length, {{0, 0, 0}, {300, 400, 0}}));
    // Counts every row label, hidden ones included. Matching the newest measurement's row count
    // shows that surplus labels are removed, not just hidden.
    EXPECT_EQ(find("measure-details")->findChildren<QLabel*>(QStringLiteral("measure-row")).size(),
              qsizetype(session.measurements().back()->details().size()));
}

TEST_F(MeasureBarTest, TheCentreSwitchNeedsSnapping) {
    struct Row {
        bool snapping, centres, centreEnabled, centreChecked;
    };
    // All four combinations of snapping and centres. The centre switch is enabled only with
    // snapping on, and checked only when both are on.
    for (const Row& row : {Row{true, true, true, true}, Row{true, false, true, false},
                           Row{false, true, false, false}, Row{false, false, false, false}}) {
        SCOPED_TRACE(testing::Message() << row.snapping << row.centres);
        MeasureBar::Inputs inputs;
        inputs.snapping = row.snapping;
        inputs.centres = row.centres;
        // The same bar takes new inputs on each pass, so the states checked come from this row
        // alone.
        show(inputs);
        EXPECT_EQ(find<QToolButton>("measure-snap")->isChecked(), row.snapping);
        EXPECT_EQ(find("measure-center")->isEnabled(), row.centreEnabled);
        EXPECT_EQ(find<QToolButton>("measure-center")->isChecked(), row.centreChecked);
        EXPECT_EQ(find("measure-snap")->toolTip(),
                  row.snapping ? QStringLiteral("Yakalama açık: köşe, kenar ortası, kenar")
                               : QStringLiteral("Yakalama kapalı: dokunulan yüzey noktası"));
        calls.clear();
        // Clicking snap reports the opposite of the current state. The centre click that follows
        // is judged by the row's original snapping, so the snap click alone does not change the
        // centre switch until new inputs arrive; a disabled centre switch reports nothing.
        find<QToolButton>("measure-snap")->click();
        find<QToolButton>("measure-center")->click();
        std::vector<std::string> expected{row.snapping ? "snap off" : "snap on"};
        if (row.centreEnabled) expected.push_back(row.centres ? "centres off" : "centres on");
        EXPECT_EQ(calls, expected);
    }
}

TEST_F(MeasureBarTest, FaceOnOnlyForThreePointAngles) {
    struct Row {
        const char* name;
        MeasurementPtr newest;
        bool offered;
    };
    // Of these four measurements only the three-point angle offers the face-on button, not even a
    // length through the same three points.
    const Row rows[] = {
        {"three-point angle", measurement(MeasureTool::angle, {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}}), true},
        {"distance", measurement(MeasureTool::distance, {{1, 0, 0}, {0, 0, 0}}), false},
        {"length of three points", measurement(MeasureTool::length, {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}}),
         false},
        {"arc", measurement(MeasureTool::arc, {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}}), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        session.clear();
        session.add(row.newest);
        show({});
        EXPECT_EQ(shown("angle-face-on"), row.offered);
        if (row.offered) {
            find<QPushButton>("angle-face-on")->click();
            // The callback receives the very measurement that was added: shared pointers compare
            // by the object they point to.
            EXPECT_EQ(faceOn, row.newest);
            EXPECT_EQ(find<QPushButton>("angle-face-on")->text(), QStringLiteral("Karşıdan bak"));
        }
    }
}

TEST_F(MeasureBarTest, EveryHintForm) {
    struct Row {
        MeasureTool tool;
        AngleMode mode;
        EntityKind pick;
        std::size_t pending;
        int parts;
        std::optional<SnapKind> snap;
        const char* expected;
    };
    // A table of hint cases. Each row reads tool, angle mode, pick kind, pending count, picked
    // parts and last snap.
    const Row rows[] = {
        {MeasureTool::objects, AngleMode::faces, EntityKind::point, 0, 1, std::nullopt,
         "Parçalar arası: 2 parçadan 1 tanesi seçildi"},
        {MeasureTool::length, AngleMode::faces, EntityKind::point, 1, 0, std::nullopt,
         "Çizgi uzunluğu: 1 nokta"},
        {MeasureTool::length, AngleMode::faces, EntityKind::point, 3, 0, SnapKind::vertex,
         "Çizgi uzunluğu: 3 nokta — bitirmek için ✓ · köşeye yakalandı"},
        {MeasureTool::angle, AngleMode::faces, EntityKind::point, 0, 0, std::nullopt,
         "Birinci yüzeye dokunun"},
        {MeasureTool::angle, AngleMode::faces, EntityKind::point, 1, 0, std::nullopt,
         "Şimdi ikinci yüzeye dokunun"},
        {MeasureTool::angle, AngleMode::edges, EntityKind::point, 0, 0, std::nullopt,
         "Birinci kenara dokunun"},
        {MeasureTool::angle, AngleMode::edges, EntityKind::point, 1, 0, std::nullopt,
         "Şimdi ikinci kenara dokunun"},
        {MeasureTool::angle, AngleMode::points, EntityKind::point, 2, 0, SnapKind::center,
         "Açı: 3 noktadan 2 tanesi alındı · çember merkezine yakalandı"},
        {MeasureTool::arc, AngleMode::faces, EntityKind::plane, 1, 0, SnapKind::midpoint,
         "Yay: 3 noktadan 1 tanesi alındı · kenar ortasına yakalandı"},
        {MeasureTool::distance, AngleMode::faces, EntityKind::point, 0, 0, SnapKind::edge,
         "Mesafe: 2 noktadan 0 tanesi alındı"},
        {MeasureTool::distance, AngleMode::faces, EntityKind::point, 1, 0, SnapKind::face,
         "Mesafe: 2 noktadan 1 tanesi alındı · yüzey noktası"},
        {MeasureTool::distance, AngleMode::faces, EntityKind::plane, 1, 0, std::nullopt,
         "Mesafe: 2 seçimden 1 tanesi yapıldı"},
        {MeasureTool::distance, AngleMode::faces, EntityKind::line, 0, 0, std::nullopt,
         "Mesafe: 2 seçimden 0 tanesi yapıldı"},
    };
    // hintText is a static function of its arguments alone. The rows show, for example, that a
    // snap suffix is added only once input is pending (distance with 0 pending and an edge snap
    // has none). They also show that length asks to finish only at three points, and that the
    // plane or line pick changes the wording only for distance.
    for (const Row& row : rows)
        EXPECT_EQ(MeasureBar::hintText(row.tool, row.mode, row.pick, row.pending, row.parts, row.snap),
                  QString::fromUtf8(row.expected));

    // The shown hint counts the session's pending input; the plane pick hint shows for distance.
    session.select(MeasureTool::distance);
    // A picked plane counts as one of the two pending inputs, so the shown hint reads 1 of 2
    // selections.
    session.addEntity(MeasureEntity::plane({0, 0, 0}, {0, 0, 1}, std::nullopt, false));
    MeasureBar::Inputs inputs;
    inputs.pickKind = EntityKind::plane;
    // The pick hint text comes from the inputs and is shown unchanged.
    inputs.pickHint = QStringLiteral("Çizgi için bir kenarın üzerine, köşelerinden uzağa dokunun");
    show(inputs);
    EXPECT_EQ(text("measure-hint"), QStringLiteral("Mesafe: 2 seçimden 1 tanesi yapıldı"));
    EXPECT_TRUE(shown("pick-hint"));
    EXPECT_EQ(text("pick-hint"), *inputs.pickHint);
    // Not under the length tool.
    session.select(MeasureTool::length);
    EXPECT_FALSE(shown("pick-hint"));
}

TEST_F(MeasureBarTest, ControlsCallTheirCallbacks) {
    session.select(MeasureTool::angle);
    show({});
    calls.clear();
    // The callbacks only record, so the session stays on the angle tool through these clicks.
    find<QToolButton>("measure-objects")->click();
    find<QToolButton>("measure-angle")->click();
    find<QToolButton>("angle-edges")->click();
    // The edges click only reported the mode and the inputs were not updated, so faces is still
    // the mode and clicking it reports nothing.
    find<QToolButton>("angle-faces")->click();  // already the mode: no call
    // Pick-kind controls show only under the distance tool, so the session switches to it before
    // the plane is clicked.
    session.select(MeasureTool::distance);
    find<QToolButton>("pick-plane")->click();
    EXPECT_EQ(calls, (std::vector<std::string>{"tool objects", "tool angle", "mode 1", "pick plane"}));
    // Only one segment of a group is checked.
    EXPECT_TRUE(find<QToolButton>("pick-plane")->isChecked());
    EXPECT_FALSE(find<QToolButton>("pick-point")->isChecked());

    // Finish, undo and clear act on the session.
    session.select(MeasureTool::length);
    session.addPoint({0, 0, 0});
    session.addPoint({1, 0, 0});
    // Finish turns the two pending points into one stored measurement.
    find<QToolButton>("measure-finish")->click();
    EXPECT_EQ(session.measurements().size(), 1u);
    session.addPoint({2, 0, 0});
    // With a point pending, undo empties the pending points.
    find<QToolButton>("measure-undo")->click();
    EXPECT_TRUE(session.pendingPointsMm().empty());
    find<QToolButton>("measure-clear")->click();
    EXPECT_TRUE(session.measurements().empty());
}

TEST_F(MeasureBarTest, SpeaksEnglish) {
    session.select(MeasureTool::distance);
    session.addPoint({0, 0, 0});
    MeasureBar::Inputs inputs;
    // A vertex snap with one point pending gives the "snapped to corner" suffix checked below.
    inputs.lastSnap = SnapKind::vertex;
    show(inputs);
    // The language changes after the inputs are set. The bar must retranslate its texts itself,
    // and processEvents runs first so queued work is done before the checks.
    AppLocale::instance().setLanguage(AppLanguage::en);
    QCoreApplication::processEvents();
    EXPECT_EQ(text("measure-hint"), QStringLiteral("Distance: 1 of 2 points taken · snapped to corner"));
    EXPECT_EQ(find("measure-distance")->toolTip(),
              QStringLiteral("Distance: between two points, lines or surfaces (with ΔX, ΔY, ΔZ)"));
    EXPECT_EQ(find<QToolButton>("pick-line")->text(), QStringLiteral("Line"));
    EXPECT_EQ(find("measure-clear")->toolTip(), QStringLiteral("Delete all measurements"));
    // Every text and tooltip of the bar has its English row: no Turkish letter is left.
    session.select(MeasureTool::angle);
    for (QWidget* widget : bar.findChildren<QWidget*>()) {
        const auto* button = qobject_cast<QAbstractButton*>(widget);
        // Tooltips are checked on every widget; visible text is checked only on buttons.
        for (const QString& shownText : {widget->toolTip(), button ? button->text() : QString()}) {
            for (const QChar c : QStringLiteral("ıİşŞğĞçÇüÜöÖ"))
                EXPECT_FALSE(shownText.contains(c))
                    << widget->objectName().toStdString() << ": " << shownText.toStdString();
        }
    }
    // Adding a three-point angle brings up the face-on button, whose English label is checked
    // here.
    session.add(measurement(MeasureTool::angle, {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}}));
    EXPECT_EQ(find<QPushButton>("angle-face-on")->text(), QStringLiteral("Look square on"));
}

// A face-to-face measurement in English: every row title and value reads in English ("Measured:
// surface ↔ surface"), with no Turkish letter left.
TEST_F(MeasureBarTest, AFaceToFaceMeasurementReadsInEnglish) {
    Measurement::Extras extras;
    // Marking both ends as planes makes the rows describe a surface-to-surface measurement. The
    // two points are 12.5 mm apart along z.
    extras.entityKinds = std::array<EntityKind, 2>{EntityKind::plane, EntityKind::plane};
    session.add(std::make_shared<const Measurement>(MeasureTool::distance,
                                                    std::vector<Vec3d>{{0, 0, 0}, {0, 0, 12.5}}, extras));
    show({});
    AppLocale::instance().setLanguage(AppLanguage::en);
    QCoreApplication::processEvents();
    const QString details = detailRows();
    // The title ends at the span close tag and the value follows. The '\n' after it shows that
    // this row is not the last one.
    EXPECT_TRUE(details.contains(QStringLiteral("Measured: </span>surface ↔ surface\n"))) << details.toStdString();
    EXPECT_TRUE(details.contains(QStringLiteral("Distance: </span>12.5 mm\n"))) << details.toStdString();
    for (const QChar c : QStringLiteral("ıİşŞğĞçÇüÜöÖ")) EXPECT_FALSE(details.contains(c)) << details.toStdString();
}

}  // namespace
}  // namespace qv

int main(int argc, char** argv) {
    // The QApplication must exist before any widget is built, and InitGoogleTest removes its own
    // flags from the arguments before the tests run.
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
