// The clash test dialog driven through its real widgets under the offscreen platform: defaults,
// number fields, the clearance mode, the layer search with Turkish folding, row taps and the test settings
// it returns.
#include <gtest/gtest.h>
#include <l10n/app_locale.h>
#include <qcoro/qcorotask.h>

#include <QAbstractItemModel>
#include <QAction>
#include <algorithm>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "clash_test_dialog/clash_test_dialog.h"
#include "icons/font_icon.h"
#include "layer_picker.h"
#include "shipgen/ship_model.h"

namespace qv {
namespace {

// Sets only name and parent; the other ModelLayer fields keep their defaults.
ModelLayer layer(const char* name, std::optional<int> parent = std::nullopt) {
    ModelLayer l;
    l.name = QString::fromUtf8(name);
    l.parent = parent;
    return l;
}

// Boru (0) with Balast (1) and Yakıt (2) under it; Posta (3); İSKELE BORDA (4); IŞIK (5) under Posta.
std::vector<ModelLayer> shipLayers() {
    return {layer("Boru"),  layer("Balast", 0),    layer("Yakıt", 0),
            layer("Posta"), layer("İSKELE BORDA"), layer("IŞIK", 3)};
}

// Opens a ClashTestDialog over the six-layer tree on both sides and reaches its widgets by object
// name.
class DialogTest : public ::testing::Test {
protected:
    // Assigning the unique_ptr destroys any earlier dialog, so open may be called more than once
    // in a test. processEvents lets the shown dialog lay out before widgets are queried.
    void open(const ClashTestSpec& start = ClashTestSpec::defaultSpec()) {
        dialog =
            std::make_unique<ClashTestDialog>(shipLayers(), shipLayers(), false, QString(), QString(), start);
        dialog->show();
        QApplication::processEvents();
    }
    template <typename T>
    T* find(const QString& key) {
        // A missing widget fails the test through EXPECT_NE, but null is still returned to the
        // caller.
        T* widget = dialog->findChild<T*>(key);
        EXPECT_NE(widget, nullptr) << key.toStdString();
        return widget;
    }
    QLineEdit* field(const char* key) { return find<QLineEdit>(QString::fromUtf8(key)); }
    QPushButton* runButton() { return find<QPushButton>(QStringLiteral("clash-test-run")); }
    // Replaces a field's text as typing would (one edit per character, Turkish letters included).
    void type(QLineEdit* target, const QString& text) {
        target->setFocus();
        // Select-all then Backspace empties the field in one edit before the new text goes in.
        target->selectAll();
        QTest::keyClick(target, Qt::Key_Backspace);
        // Each character is its own key event with Key_unknown and the character as text, so
        // letters with no key code, such as ı or Ş, still arrive as typed input and fire
        // textChanged once each.
        for (QChar c : text)
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QApplication::processEvents();
    }
    // Returns the display text of every listed row in view order, which is the paths the picker
    // shows.
    QStringList rows(const char* side) {
        auto* list = find<QListView>(QStringLiteral("clash-test-%1-list").arg(QLatin1String(side)));
        QStringList out;
        for (int r = 0; r < list->model()->rowCount(); ++r)
            out << list->model()->index(r, 0).data().toString();
        return out;
    }
    // Taps the row whose key is "clash-test-" + side + "-" + path.
    void tap(const char* side, const QString& path) {
        auto* list = find<QListView>(QStringLiteral("clash-test-%1-list").arg(QLatin1String(side)));
        // Matches the model's kClashTestRowKeyRole value; side "b" and "Posta" give
        // "clash-test-b-Posta".
        const QString key = QStringLiteral("clash-test-%1-").arg(QLatin1String(side)) + path;
        for (int r = 0; r < list->model()->rowCount(); ++r) {
            const QModelIndex index = list->model()->index(r, 0);
            if (index.data(kClashTestRowKeyRole).toString() != key) continue;
            // Scrolling first puts visualRect inside the viewport, so the click lands on the row.
            list->scrollTo(index);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
            QApplication::processEvents();
            return;
        }
        // Reached when no listed row has the key, for example a sub-layer hidden because there is
        // no query and it is not selected.
        ADD_FAILURE() << "no row " << key.toStdString();
    }
    QString count(const char* side) {
        return find<QLabel>(QStringLiteral("clash-test-%1-count").arg(QLatin1String(side)))->text();
    }

    std::unique_ptr<ClashTestDialog> dialog;
};

// Expects both counts to show the empty-selection text, penetration mode on, the clearance field
// hidden but holding 25, and spec() equal to the default.
TEST_F(DialogTest, DefaultSpecOpensWithEverythingAndPenetrationOnly) {
    open();
    EXPECT_EQ(count("a"), QStringLiteral("Tamamı"));
    EXPECT_EQ(count("b"), QStringLiteral("Tamamı"));
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("clash-test-penetration"))->isChecked());
    EXPECT_FALSE(field("clash-test-clearance-mm")->isVisible());
    EXPECT_EQ(field("clash-test-clearance-mm")->text(), QStringLiteral("25"));
    EXPECT_EQ(field("clash-test-contact-mm")->text(), QStringLiteral("1"));
    EXPECT_TRUE(runButton()->isEnabled());
    EXPECT_FALSE(find<QLabel>(QStringLiteral("clash-test-invalid"))->isVisible());
    // Without a search only the root layers are listed.
    EXPECT_EQ(rows("a"), (QStringList{"Boru", "Posta", "İSKELE BORDA"}));
    // The placeholder counts all six layers, not the three listed.
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("clash-test-a-search"))->placeholderText(),
              QStringLiteral("Katman ara (6)"));
    EXPECT_EQ(dialog->spec(), ClashTestSpec::defaultSpec());
}

TEST_F(DialogTest, ModesRunAndSearchCarryTheirIcons) {
    open();
    const ClashTestDialogColors colors;
    // The pixels of each icon are those of its named glyph (the font draws nothing for a wrong name).
    const auto pixels = [](const QIcon& icon) { return icon.pixmap(kClashTestIconSize).toImage(); };
    const auto glyph = [&](const char* name, const QColor& colour) {
        return pixels(fontIcon(QString::fromLatin1(name), colour, kClashTestIconSize));
    };
    // These two checks show that the comparison can fail: a glyph draws something, and two names
    // draw differently.
    ASSERT_FALSE(glyph("play_arrow", colors.text).isNull());
    ASSERT_NE(glyph("play_arrow", colors.text), glyph("straighten", colors.text));
    const struct {
        const char* key;
        const char* icon;
    } buttons[] = {{"clash-test-penetration", "error_outline"},
                   {"clash-test-clearance", "straighten"},
                   {"clash-test-run", "play_arrow"}};
    for (const auto& row : buttons) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(pixels(find<QPushButton>(QString::fromLatin1(row.key))->icon()), glyph(row.icon, colors.text));
    }
    for (const char* key : {"clash-test-a-search", "clash-test-b-search"}) {
        SCOPED_TRACE(key);
        const QList<QAction*> actions = field(key)->actions();
        // The search icon is one of the line edit's actions, so any action with matching pixels
        // passes.
        const bool hasSearchIcon = std::any_of(actions.begin(), actions.end(), [&](QAction* action) {
            return pixels(action->icon()) == glyph("search", colors.muted);
        });
        EXPECT_TRUE(hasSearchIcon);
    }
}

// For each text, the run button, the invalid label and spec() must agree on whether the contact
// tolerance is valid.
TEST_F(DialogTest, ContactToleranceTexts) {
    open();
    struct Case {
        const char* text;
        std::optional<double> contact;
    };
    // Comma or dot decimals and surrounding spaces are accepted, so " 0.25 " gives 0.25 and "2,5"
    // gives 2.5; negative, non-numeric, empty, "inf" and "1,2,3" are rejected.
    const std::vector<Case> cases = {{"2,5", 2.5},          {" 0.25 ", 0.25},       {"0", 0.0},
                                     {"-1", std::nullopt},  {"abc", std::nullopt},  {"", std::nullopt},
                                     {"inf", std::nullopt}, {"1,2,3", std::nullopt}};
    for (const Case& c : cases) {
        type(field("clash-test-contact-mm"), QString::fromUtf8(c.text));
        EXPECT_EQ(runButton()->isEnabled(), c.contact.has_value()) << c.text;
        EXPECT_EQ(find<QLabel>(QStringLiteral("clash-test-invalid"))->isVisible(), !c.contact) << c.text;
        const auto spec = dialog->spec();
        ASSERT_EQ(spec.has_value(), c.contact.has_value()) << c.text;
        if (spec) {
            EXPECT_EQ(spec->contactMm, *c.contact) << c.text;
        }
    }
}

// Expects zero clearance to block running only while clearance mode is chosen.
TEST_F(DialogTest, ClearanceZeroDisablesOnlyInClearanceModeAndTheTextIsKept) {
    open();
    QTest::mouseClick(find<QPushButton>(QStringLiteral("clash-test-clearance")), Qt::LeftButton);
    ASSERT_TRUE(field("clash-test-clearance-mm")->isVisible());
    EXPECT_TRUE(runButton()->isEnabled());
    EXPECT_EQ(dialog->spec()->clearanceMm, 25.0);
    type(field("clash-test-clearance-mm"), QStringLiteral("0"));
    EXPECT_FALSE(runButton()->isEnabled());

    QTest::mouseClick(find<QPushButton>(QStringLiteral("clash-test-penetration")), Qt::LeftButton);
    EXPECT_FALSE(field("clash-test-clearance-mm")->isVisible());
    EXPECT_TRUE(runButton()->isEnabled());
    // Back in penetration mode the spec is valid even though it carries the 0 still held in the
    // hidden field.
    EXPECT_EQ(dialog->spec()->clearanceMm, 0.0);

    // The hidden field kept its text for the way back.
    QTest::mouseClick(find<QPushButton>(QStringLiteral("clash-test-clearance")), Qt::LeftButton);
    EXPECT_EQ(field("clash-test-clearance-mm")->text(), QStringLiteral("0"));
    EXPECT_FALSE(runButton()->isEnabled());
}

// A nonzero starting clearance should reopen in clearance mode, with the field text formatted by
// clashDialogNumber.
TEST_F(DialogTest, StartingClearanceReopensInClearanceMode) {
    for (double clearance : {12.5, 30.0}) {
        open(ClashTestSpec{{}, {}, clearance, 1.0});
        EXPECT_TRUE(find<QPushButton>(QStringLiteral("clash-test-clearance"))->isChecked());
        EXPECT_TRUE(field("clash-test-clearance-mm")->isVisible());
        EXPECT_EQ(field("clash-test-clearance-mm")->text(), clashDialogNumber(clearance));
        EXPECT_EQ(dialog->spec()->clearanceMm, clearance);
    }
    // Whole numbers drop the fraction (30.0 gives "30") and small values print without an exponent
    // (0.00001 gives "0.00001").
    EXPECT_EQ(clashDialogNumber(12.5), QStringLiteral("12.5"));
    EXPECT_EQ(clashDialogNumber(30.0), QStringLiteral("30"));
    EXPECT_EQ(clashDialogNumber(0.1), QStringLiteral("0.1"));
    EXPECT_EQ(clashDialogNumber(0.00001), QStringLiteral("0.00001"));
}

TEST_F(DialogTest, SearchFoldsTurkishLetters) {
    open();
    QLineEdit* search = find<QLineEdit>(QStringLiteral("clash-test-a-search"));
    struct Case {
        const char* query;
        QStringList rows;
    };
    // With a query, rows match on folded paths and may be sub-layers; each case expects exactly
    // these rows in layer order.
    const std::vector<Case> cases = {
        {"iskele", {"İSKELE BORDA"}},
        {"ışık", {"Posta::IŞIK"}},
        {"ı", {"Boru::Yakıt", "Posta::IŞIK"}},
        {"i", {"İSKELE BORDA"}},  // the dotless capital I of IŞIK is not an i
        {"BALAST", {"Boru::Balast"}},
        {"  posta  ", {"Posta", "Posta::IŞIK"}},
    };
    for (const Case& c : cases) {
        type(search, QString::fromUtf8(c.query));
        EXPECT_EQ(rows("a"), c.rows) << c.query;
    }
    // No match empties the list and brings up the empty-label page.
    type(search, QStringLiteral("zzz"));
    EXPECT_TRUE(rows("a").isEmpty());
    EXPECT_TRUE(find<QLabel>(QStringLiteral("clash-test-a-empty"))->isVisible());
}

// On the English screen a capital I is also the plain "i": "i" finds the dotless "IŞIK" as well.
TEST_F(DialogTest, SearchOnTheEnglishScreenTakesEitherFold) {
    open();
    QLineEdit* search = find<QLineEdit>(QStringLiteral("clash-test-a-search"));
    // The dialog is already open when the language changes; the expectations below are checked
    // after the switch.
    AppLocale::instance().setLanguage(AppLanguage::en);
    const struct {
        const char* query;
        QStringList rows;
    } cases[] = {
        {"i", {"İSKELE BORDA", "Posta::IŞIK"}},
        {"ışık", {"Posta::IŞIK"}},  // the Turkish fold counts in English too
        {"IŞIK", {"Posta::IŞIK"}},
        {"iskele", {"İSKELE BORDA"}},
    };
    for (const auto& c : cases) {
        type(search, QString::fromUtf8(c.query));
        EXPECT_EQ(rows("a"), c.rows) << c.query;
    }
    // Restores Turkish so later tests in the same process see the Turkish fold and texts.
    AppLocale::instance().setLanguage(AppLanguage::tr);
}

TEST_F(DialogTest, TappedRowsSelectAndSpecListsAreSorted) {
    open();
    QLineEdit* search = find<QLineEdit>(QStringLiteral("clash-test-a-search"));
    // Selecting a sub-layer during a search should keep it listed once the search is cleared.
    type(search, QStringLiteral("balast"));
    tap("a", QStringLiteral("Boru::Balast"));
    EXPECT_EQ(count("a"), QStringLiteral("1 katman"));
    type(search, QString());
    // The selected sub-layer stays listed among the roots, in layer order.
    EXPECT_EQ(rows("a"), (QStringList{"Boru", "Boru::Balast", "Posta", "İSKELE BORDA"}));

    // Taps in the order Posta, İSKELE BORDA, Boru on top of Balast, yet spec() is expected to
    // return them as Boru, Boru::Balast, Posta, İSKELE BORDA.
    tap("a", QStringLiteral("Posta"));
    tap("a", QStringLiteral("İSKELE BORDA"));
    tap("a", QStringLiteral("Boru"));
    tap("b", QStringLiteral("Posta"));
    EXPECT_EQ(count("a"), QStringLiteral("4 katman"));
    EXPECT_EQ(count("b"), QStringLiteral("1 katman"));
    auto spec = dialog->spec();
    ASSERT_TRUE(spec);
    EXPECT_EQ(spec->layersA, (QStringList{"Boru", "Boru::Balast", "Posta", "İSKELE BORDA"}));
    EXPECT_EQ(spec->layersB, QStringList{"Posta"});

    // A second tap deselects.
    tap("a", QStringLiteral("Boru::Balast"));
    EXPECT_EQ(dialog->spec()->layersA, (QStringList{"Boru", "Posta", "İSKELE BORDA"}));
    EXPECT_EQ(rows("a"), (QStringList{"Boru", "Posta", "İSKELE BORDA"}));

    // Running accepts the dialog, and confirmedSpec then holds the final layer list.
    QTest::mouseClick(runButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    ASSERT_TRUE(dialog->confirmedSpec());
    EXPECT_EQ(dialog->confirmedSpec()->layersA, (QStringList{"Boru", "Posta", "İSKELE BORDA"}));
}

TEST_F(DialogTest, PathsNotAmongTheLayersStaySelectedAndCounted) {
    // A starting path that is not in the tree, "Eski::Grup", still counts toward "2 katman" and
    // comes back in spec() after "Boru".
    open(ClashTestSpec{{"Eski::Grup", "Boru"}, {}, 0, 1});
    EXPECT_EQ(count("a"), QStringLiteral("2 katman"));
    EXPECT_EQ(dialog->spec()->layersA, (QStringList{"Boru", "Eski::Grup"}));
    // Cancelling rejects the dialog and leaves no confirmed spec.
    QTest::mouseClick(find<QPushButton>(QStringLiteral("clash-test-cancel")), Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(dialog->confirmedSpec());
}

// The dialog over a generated ship package, answered by a timer while its modal loop runs.
TEST(ShowClashTestDialog, ReturnsTheConfirmedSpecOrNoneWhenItsParentGoes) {
    QTemporaryDir dir;
    kv::shipgen::ShipOptions options;
    options.target_objects = 40;
    options.detail = 1;
    const auto ship =
        kv::shipgen::writeShipPackage(dir.filePath(QStringLiteral("gemi")).toStdString(), options);
    // The loaded package must list the generator's layers, with layerPath matching each generated
    // path by index.
    const auto package = ModelPackage::load(dir.filePath(QStringLiteral("gemi")));
    ASSERT_EQ(int(package->layers().size()), int(ship.layer_paths.size()));
    for (int i = 0; i < int(ship.layer_paths.size()); ++i)
        EXPECT_EQ(layerPath(*package, i), QString::fromStdString(ship.layer_paths[std::size_t(i)]));
    const QString picked = QString::fromStdString(ship.clashes.at(0).first_layer);

    const auto openDialog = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<ClashTestDialog*>(w); d && d->isVisible()) return d;
        return static_cast<ClashTestDialog*>(nullptr);
    };
    // Fires inside the modal loop that waitFor drives. It finds the visible dialog, searches side
    // b for a clashing layer's path, taps the row whose text equals it, then runs.
    QTimer::singleShot(50, [&] {
        ClashTestDialog* d = openDialog();
        ASSERT_NE(d, nullptr);
        auto* search = d->findChild<QLineEdit*>(QStringLiteral("clash-test-b-search"));
        search->setText(picked);
        auto* list = d->findChild<QListView*>(QStringLiteral("clash-test-b-list"));
        for (int r = 0; r < list->model()->rowCount(); ++r) {
            const QModelIndex index = list->model()->index(r, 0);
            if (index.data().toString() == picked)
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
        }
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("clash-test-run")), Qt::LeftButton);
    });
    const auto spec =
        QCoro::waitFor(showClashTestDialog(nullptr, package, ClashTestSpec::defaultSpec(), package));
    ASSERT_TRUE(spec);
    // Side a was never touched, so only the tapped path is selected, and only on side b.
    EXPECT_TRUE(spec->layersA.isEmpty());
    EXPECT_EQ(spec->layersB, QStringList{picked});

    auto parent = std::make_unique<QWidget>();
    parent->show();
    // Destroying the parent while the dialog is open is expected to end it with no spec.
    QTimer::singleShot(50, [&] { parent.reset(); });
    const auto none = QCoro::waitFor(showClashTestDialog(parent.get(), package, *spec, package));
    EXPECT_FALSE(none);
}

TEST(LayerPath, WalksToTheRootAndSurvivesCycles) {
    const auto layers = shipLayers();
    EXPECT_EQ(layerPath(layers, 1), QStringLiteral("Boru::Balast"));
    EXPECT_EQ(layerPath(layers, 0), QStringLiteral("Boru"));
    // Index 9 is out of range for six layers and gives an empty path.
    EXPECT_EQ(layerPath(layers, 9), QString());
    // A damaged package whose parents form a cycle still gives a finite path.
    std::vector<ModelLayer> cycle = {layer("A", 1), layer("B", 0)};
    const QString path = layerPath(cycle, 0);
    // With the cycle A to B to A, only the path's ending and a bound of two separators are
    // checked, not its exact length.
    EXPECT_TRUE(path.endsWith(QStringLiteral("B::A"))) << path.toStdString();
    EXPECT_LE(path.count(QStringLiteral("::")), 2);
}

}  // namespace
}  // namespace qv

int main(int argc, char** argv) {
    // QApplication is built first, because the widget tests need it, and it takes Qt's own
    // arguments before GoogleTest reads the rest.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
