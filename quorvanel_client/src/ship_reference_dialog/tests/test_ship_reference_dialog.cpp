// The ship reference dialog driven through its real widgets under the offscreen platform: the shown
// values, what "Kaydet" accepts and refuses, the calibration from a selected part, the fill buttons,
// the rows that need a part or a scene box, and cancelling.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include "ship_reference_dialog/ship_reference_dialog.h"

namespace qv {
namespace {

// A part whose middle lies 95000 mm along a ship with its bow toward `bow`.
BoundsMm partAt95000(BowAxis bow) {
    // Only the first two components of the bow direction are used, so the part lies in the
    // horizontal plane. For plusX the box spans x 94000 to 96000 with y at 0; for minusY, y spans
    // -96000 to -94000. Either way its middle is 95000 along the bow.
    const std::array<double, 3> dir = direction(bow);
    BoundsMm box;
    for (int i = 0; i < 2; ++i) {
        const double a = dir[std::size_t(i)] * 94000;
        const double b = dir[std::size_t(i)] * 96000;
        // A negative component makes a the larger end (-94000 against -96000), which is why the
        // two ends are ordered here.
        box.min[std::size_t(i)] = std::min(a, b);
        box.max[std::size_t(i)] = std::max(a, b);
    }
    // Only the top is set, to 12; the bottom keeps whatever BoundsMm starts with.
    box.max[2] = 12;
    return box;
}

// Each test opens its dialog through open(). Opening again replaces the previous dialog, which the
// unique_ptr then destroys.
class ReferenceDialog : public ::testing::Test {
protected:
    void open(std::optional<ShipReference> reference = std::nullopt,
              std::optional<BoundsMm> part = std::nullopt, std::optional<BoundsMm> bounds = std::nullopt,
              BowAxis bow = BowAxis::plusX) {
        // The constructor takes bounds, bow, reference and part in that order, unlike open's own
        // parameter order.
        dialog = std::make_unique<ShipReferenceDialog>(bounds, bow, reference, part);
        dialog->show();
        // Processing events after show lets layout and visibility settle before a test reads sizes
        // or isVisible.
        QApplication::processEvents();
    }
    template <typename T>
    T* find(const char* key) {
        // Widgets are found by object name anywhere below the dialog; an unknown name gives null.
        return dialog->findChild<T*>(QString::fromUtf8(key));
    }
    QLineEdit* field(const char* key) {
        QLineEdit* edit = find<QLineEdit>(key);
        // EXPECT is used rather than ASSERT because ASSERT only works in a function returning
        // void; the failure names the missing key.
        EXPECT_NE(edit, nullptr) << key;
        return edit;
    }
    void type(const char* key, const QString& text) {
        QLineEdit* edit = field(key);
        // Selecting all and deleting empties the field first, so the typed text replaces the old
        // value; typing an empty text leaves the field empty.
        edit->selectAll();
        edit->del();
        // One key event per character, Turkish letters included.
        for (QChar c : text)
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    void click(const char* key) {
        QPushButton* button = find<QPushButton>(key);
        ASSERT_NE(button, nullptr) << key;
        // A real mouse click makes the button emit clicked as it would for a user. Events are
        // processed afterwards so whatever the click sets off has run before the test checks.
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
    }
    QString shownError() {
        QLabel* label = find<QLabel>("reference-error");
        // A hidden label counts as no error, so stale text left in a hidden label never satisfies
        // a check.
        return label && label->isVisible() ? label->text() : QString();
    }

    std::unique_ptr<ShipReferenceDialog> dialog;
};

TEST_F(ReferenceDialog, WithoutAReferenceTheDefaultsShowAndThePartAndBoundsRowsAreMissing) {
    open();
    EXPECT_EQ(dialog->objectName(), QStringLiteral("reference-dialog"));
    EXPECT_EQ(dialog->width(), 460);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Geminin ölçü sistemi"));
    EXPECT_EQ(field("reference-zones")->text(), QStringLiteral("600"));
    for (const char* key :
         {"reference-frame0", "reference-centre", "reference-base", "reference-longitudinal"})
        EXPECT_EQ(field(key)->text(), QStringLiteral("0")) << key;
    EXPECT_FALSE(find<QCheckBox>("reference-toward-stern")->isChecked());
    for (const char* key :
         {"reference-known", "reference-calibrate", "reference-centre-middle", "reference-base-bottom"})
        EXPECT_EQ(dialog->findChild<QWidget*>(QString::fromUtf8(key)), nullptr) << key;
    EXPECT_TRUE(shownError().isEmpty());
}

TEST_F(ReferenceDialog, AStoredReferenceIsShownAndSavedUnchanged) {
    ShipReference stored;
    stored.zones = {FrameZone{0, 600}, FrameZone{25, 700.5}};
    stored.frame0Mm = -1250.5;
    stored.centreMm = 3000;
    stored.baseMm = -12;
    stored.longitudinalMm = 650;
    stored.towardStern = true;
    open(stored);
    EXPECT_EQ(field("reference-zones")->text(), QStringLiteral("0:600; 25:700.5"));
    EXPECT_EQ(field("reference-frame0")->text(), QStringLiteral("-1250.5"));
    EXPECT_EQ(field("reference-centre")->text(), QStringLiteral("3000"));
    EXPECT_TRUE(find<QCheckBox>("reference-toward-stern")->isChecked());
    click("reference-save");
    ASSERT_TRUE(dialog->savedReference());
    EXPECT_EQ(*dialog->savedReference(), stored);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

// One row of the save table: a field key, the text typed into it on a fresh dialog, and either the
// expected message or a check on the saved reference.
struct SaveCase {
    const char* name;
    const char* key;
    QString text;
    // The error expected, or none when the dialog saves.
    const char* error;
    // Only called when error is null; the refusing rows leave it empty.
    std::function<bool(const ShipReference&)> check;
};

TEST_F(ReferenceDialog, SavingReadsTheFieldsOrKeepsTheDialogOpenWithTheMessage) {
    const char* zones = "Posta aralığı okunamadı. Örnek: 600   ya da   600; 25:700; 180:600";
    const char* numbers = "Sayılar okunamadı.";
    // Each row changes one field from the defaults. Zones refuse a repeated start frame, a spacing
    // of 12000 and a two-colon piece. An empty longitudinal saves as 0, while blanks, a negative,
    // nan, inf, letters and an empty frame 0 are refused. A decimal comma and surrounding spaces
    // are accepted.
    const std::vector<SaveCase> cases = {
        {"two zones from one frame", "reference-zones", "0:600; 0:700", zones, {}},
        {"spacing above 10000", "reference-zones", "12000", zones, {}},
        {"piece with two colons", "reference-zones", "0:600:700", zones, {}},
        {"zones with a new zone", "reference-zones", "600; 25:700", nullptr,
         [](const ShipReference& r) {
             // "600; 25:700" is read as frame 0 with 600 followed by frame 25 with 700: a bare
             // first spacing starts at frame 0.
             return r.zones == std::vector<FrameZone>{FrameZone{0, 600}, FrameZone{25, 700}};
         }},
        {"empty longitudinal is 0", "reference-longitudinal", "", nullptr,
         [](const ShipReference& r) { return r.longitudinalMm == 0; }},
        {"blank longitudinal", "reference-longitudinal", "   ", numbers, {}},
        {"negative longitudinal", "reference-longitudinal", "-600", numbers, {}},
        {"decimal comma", "reference-frame0", "12,5", nullptr,
         [](const ShipReference& r) { return r.frame0Mm == 12.5; }},
        {"spaces around a number", "reference-base", " -350 ", nullptr,
         [](const ShipReference& r) { return r.baseMm == -350; }},
        {"not a number", "reference-frame0", "nan", numbers, {}},
        {"infinity", "reference-centre", "inf", numbers, {}},
        {"letters", "reference-base", "taban", numbers, {}},
        {"empty frame 0", "reference-frame0", "", numbers, {}},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Reopening for each row keeps an earlier row's typed text or closed state from reaching
        // the next.
        open();
        type(c.key, c.text);
        click("reference-save");
        // A refused save keeps the dialog open with no saved reference and shows exactly the
        // message; an accepted save closes the dialog.
        if (c.error) {
            EXPECT_FALSE(dialog->savedReference());
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_EQ(shownError(), QString::fromUtf8(c.error));
        } else {
            // On failure the shown error is printed, telling why a save expected to pass was
            // refused.
            ASSERT_TRUE(dialog->savedReference()) << shownError().toStdString();
            EXPECT_TRUE(c.check(*dialog->savedReference()));
            EXPECT_FALSE(dialog->isVisible());
        }
    }
}

TEST_F(ReferenceDialog, AnErrorGoesOnceTheFieldsAreRight) {
    open();
    type("reference-frame0", "x");
    click("reference-save");
    EXPECT_FALSE(shownError().isEmpty());
    type("reference-frame0", "100");
    click("reference-save");
    ASSERT_TRUE(dialog->savedReference());
    EXPECT_EQ(dialog->savedReference()->frame0Mm, 100);
    // After the successful save the dialog's error is cleared, not merely hidden.
    EXPECT_FALSE(dialog->errorText());
}

TEST_F(ReferenceDialog, TheMessageIsBroughtIntoViewOnALowWindow) {
    // With the calibration and fill rows the fields are taller than a 330-pixel content area.
    open(std::nullopt, partAt95000(BowAxis::plusX), partAt95000(BowAxis::plusX));
    // At 400 pixels tall, the part and bounds rows make the fields taller than the room left for
    // them, so the scroll area must scroll.
    dialog->resize(460, 400);
    QApplication::processEvents();
    auto* scroll = find<QScrollArea>("reference-scroll");
    ASSERT_NE(scroll, nullptr);
    // Confirms the premise: the fields' widget is taller than the viewport.
    ASSERT_GT(scroll->widget()->height(), scroll->viewport()->height());
    type("reference-zones", "abc");
    click("reference-save");
    QLabel* message = find<QLabel>("reference-error");
    ASSERT_TRUE(message->isVisible());
    // In the dialog's visible area, whatever the fields' scroll position, and above "Kaydet".
    const QRect inDialog(message->mapTo(dialog.get(), QPoint(0, 0)), message->size());
    EXPECT_TRUE(dialog->rect().contains(inDialog));
    // The message sits outside the scroll area, so scrolling the fields cannot carry it out of
    // view.
    EXPECT_FALSE(scroll->isAncestorOf(message));
    EXPECT_LE(inDialog.bottom(), find<QPushButton>("reference-save")->mapTo(dialog.get(), QPoint(0, 0)).y());
    EXPECT_FALSE(message->visibleRegion().isEmpty());
}

TEST_F(ReferenceDialog, CalibrationPutsFrame0WhereTheSelectedPartsFrameSays) {
    struct Case {
        BowAxis bow;
        bool towardStern;
        QString expected;
    };
    // With frame 151 and the default spacing of 600, frame 151 lies 90600 mm from frame 0. That
    // gives 95000 - 90600 = 4400, or 95000 + 90600 = 185600 when numbering runs toward the stern.
    // The part's middle is 95000 along the bow for every axis here, so only the numbering
    // direction changes the result.
    for (const Case& c : {Case{BowAxis::plusX, false, "4400"}, Case{BowAxis::plusX, true, "185600"},
                          Case{BowAxis::minusY, false, "4400"}, Case{BowAxis::plusY, true, "185600"}}) {
        SCOPED_TRACE(std::string(name(c.bow)) + (c.towardStern ? " toward the stern" : ""));
        // Only a part is given, with no scene bounds, which is enough for the known-frame field
        // and the calibrate button to exist.
        open(std::nullopt, partAt95000(c.bow), std::nullopt, c.bow);
        QLineEdit* known = field("reference-known");
        EXPECT_EQ(known->width(), 84);
        EXPECT_EQ(known->inputMethodHints(), Qt::ImhDigitsOnly);
        EXPECT_EQ(known->placeholderText(), QStringLiteral("ör. 151"));
        // The checkbox starts unchecked, so one click checks it; the ASSERT below confirms the
        // click landed.
        if (c.towardStern)
            QTest::mouseClick(find<QCheckBox>("reference-toward-stern"), Qt::LeftButton, {}, QPoint(4, 4));
        ASSERT_EQ(find<QCheckBox>("reference-toward-stern")->isChecked(), c.towardStern);
        type("reference-known", "151");
        click("reference-calibrate");
        EXPECT_EQ(field("reference-frame0")->text(), c.expected);
        EXPECT_TRUE(shownError().isEmpty());
        // Calibrating does not save: the user still presses "Kaydet".
        EXPECT_TRUE(dialog->isVisible());
        click("reference-save");
        ASSERT_TRUE(dialog->savedReference());
        // The saved frame 0 equals the calibrated text read as a number, so calibration wrote the
        // value that is saved.
        EXPECT_EQ(dialog->savedReference()->frame0Mm, c.expected.toDouble());
    }
}

TEST_F(ReferenceDialog, CalibrationNeedsAWholeFrameNumberWithinTheLimitsAndValidZones) {
    const char* message = "Posta numarasını (tam sayı) ve posta aralığını yazın.";
    struct Case {
        QString known;
        QString zones;
    };
    for (const Case& c : {Case{"", "600"}, Case{"15.5", "600"}, Case{"onbeş", "600"}, Case{"100001", "600"},
                          Case{"-200000", "600"}, Case{"151", "0:600; 0:700"}}) {
        SCOPED_TRACE(c.known.toStdString() + " / " + c.zones.toStdString());
        open(std::nullopt, partAt95000(BowAxis::plusX));
        type("reference-zones", c.zones);
        type("reference-known", c.known);
        click("reference-calibrate");
        EXPECT_EQ(shownError(), QString::fromUtf8(message));
        EXPECT_EQ(field("reference-frame0")->text(), QStringLiteral("0"));
    }
    // The frame limit itself still works out.
    open(std::nullopt, partAt95000(BowAxis::plusX));
    // A spacing of 1 keeps the arithmetic plain: 95000 - (-100000 x 1) = 195000, so frame -100000
    // is still accepted.
    type("reference-zones", "1");
    type("reference-known", "-100000");
    click("reference-calibrate");
    EXPECT_TRUE(shownError().isEmpty());
    EXPECT_EQ(field("reference-frame0")->text(), QStringLiteral("195000"));
}

TEST_F(ReferenceDialog, FillButtonsTakeTheModelsMiddleSideAndLowestPoint) {
    BoundsMm bounds;
    bounds.min = {0, -5000, -300.4};
    bounds.max = {100000, 7001, 20000};
    struct Case {
        BowAxis bow;
        QString centre;
    };
    // Starboard is −Y with the bow on +X: sides 5000 and −7001 give −1000.5, rounded away from 0.
    for (const Case& c :
         {Case{BowAxis::plusX, "-1001"}, Case{BowAxis::minusX, "1001"}, Case{BowAxis::plusY, "50000"}}) {
        // With the bow on plusY the centre comes from the x extent instead: (0 + 100000) / 2 =
        // 50000.
        SCOPED_TRACE(std::string(name(c.bow)));
        // Only scene bounds are given, with no part, and the fill buttons are present.
        open(std::nullopt, std::nullopt, bounds, c.bow);
        click("reference-centre-middle");
        EXPECT_EQ(field("reference-centre")->text(), c.centre);
        click("reference-base-bottom");
        // The lowest point, bounds.min z of -300.4, is shown rounded to -300 whatever the bow.
        EXPECT_EQ(field("reference-base")->text(), QStringLiteral("-300"));
    }
}

TEST_F(ReferenceDialog, CancellingGivesNoReference) {
    open();
    // The typed 250 is discarded: cancelling rejects the dialog and leaves savedReference empty.
    type("reference-frame0", "250");
    click("reference-cancel");
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->savedReference());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

}  // namespace
}  // namespace qv

int main(int argc, char** argv) {
    // The QApplication must exist before any widget is made. It takes argc by reference and
    // removes the Qt options it recognises before Google Test parses the rest.
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
