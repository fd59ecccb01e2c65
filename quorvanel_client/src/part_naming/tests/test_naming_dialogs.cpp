// The tree and part-name dialogs driven through their real widgets under the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "naming_row.h"
#include "part_naming/naming_dialogs.h"

// Declared inside Qt's namespace so that googletest finds this overload of PrintTo by
// argument-dependent lookup for QString. Failed comparisons then print the text in quotes instead
// of raw bytes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace qv {
namespace {

// Keeps the keys in the given order and pairs each with a sample made of a fixed prefix and the
// key itself. For "a", the sample is the prefix followed by "a", which is the exact text that
// TreeDialog's row sample is compared against further down.
UserStrings examples(std::initializer_list<const char*> keys) {
    UserStrings out;
    for (const char* key : keys) out.emplace_back(QString::fromUtf8(key), QStringLiteral("örnek ") + key);
    return out;
}

// Searches all descendants by object name and gives null when none matches; the tests read null as
// "the dialog does not show it".
template <typename T>
T* child(QWidget& parent, const QString& key) {
    return parent.findChild<T*>(key);
}

// Rows are named by the dialogs as a prefix plus the attribute or choice, so "tree-level-a" is the
// tree row of attribute "a".
NamingRow* row(QWidget& dialog, const QString& key) {
    return child<NamingRow>(dialog, key);
}

// The row keys in the order the dialog shows them.
QStringList rowKeys(QWidget& dialog) {
    // findChildren promises no on-screen order, so the rows are sorted by y. Since y is relative
    // to the parent, this order holds for rows that share one list widget.
    QList<NamingRow*> rows = dialog.findChildren<NamingRow*>();
    std::sort(rows.begin(), rows.end(), [](NamingRow* a, NamingRow* b) { return a->y() < b->y(); });
    QStringList keys;
    for (NamingRow* r : rows) keys << r->objectName();
    return keys;
}

// A failed ASSERT here only leaves tap, not the calling test. The later EXPECTs then report what
// the missing widget left undone.
void tap(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    // The click lands in the middle of the widget, so it hits the row or button body and not a
    // border. processEvents then lets the dialog's reactions (renumbering, relabelling, accept)
    // run before the test reads any state.
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    QApplication::processEvents();
}

void tapLevel(QWidget& dialog, const QString& attribute) {
    tap(row(dialog, QStringLiteral("tree-level-") + attribute));
}

// Positions shown in the rows' number marks, by attribute (0: not a level).
std::map<QString, int> positions(QWidget& dialog) {
    // Keyed by the row's button text, which the tests expect to be the bare attribute name.
    // Inactive rows map to 0 whatever position they last held, so a removed level reads as 0.
    std::map<QString, int> shown;
    for (NamingRow* r : dialog.findChildren<NamingRow*>()) shown[r->text()] = r->active() ? r->position() : 0;
    return shown;
}

std::unique_ptr<TreeDialog> openTree(QStringList current, UserStrings attributes) {
    // Showing the dialog and processing events before returning makes layout and sizes final
    // before any geometry is checked or any row is tapped.
    auto dialog = std::make_unique<TreeDialog>(std::move(current), std::move(attributes));
    dialog->show();
    QApplication::processEvents();
    return dialog;
}

TEST(TreeDialog, BreakdownChipOffersThePresentBreakdownAttributesInOrder) {
    struct Case {
        UserStrings attributes;
        // When set, this is the exact chip text expected; levels are what tapping the chip must
        // select.
        std::optional<QString> chip;  // none: no chip
        QStringList levels;
    };
    // The chip appears only when "block" is among the attributes. Its levels follow a fixed order
    // (block, module, subpanel or block, panel) whatever order the attributes come in. Names with
    // other capitals ("Block") do not count, and "panel" without "block" gives no chip.
    const std::vector<Case> cases = {
        {examples({"block", "panel", "Malzeme"}),
         QStringLiteral("İş kırılımı (block > panel)"),
         {"block", "panel"}},
        {examples({"subpanel", "Posta", "module", "block"}),
         QStringLiteral("İş kırılımı (block > module > subpanel)"),
         {"block", "module", "subpanel"}},
        {examples({"panel", "Posta"}), std::nullopt, {}},
        {examples({"Block", "Panel"}), std::nullopt, {}},
        {{}, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        auto dialog = openTree({}, c.attributes);
        // Each case's failures are labelled with the chip text it expects, or with "no chip".
        SCOPED_TRACE(c.chip.value_or(QStringLiteral("no chip")).toStdString());
        auto* chip = child<QPushButton>(*dialog, QStringLiteral("tree-breakdown"));
        // The file-layers button is there in every case, with or without a chip.
        EXPECT_NE(child<QPushButton>(*dialog, QStringLiteral("tree-source")), nullptr);
        if (!c.chip) {
            EXPECT_EQ(chip, nullptr);
            continue;
        }
        ASSERT_NE(chip, nullptr);
        EXPECT_EQ(chip->text(), *c.chip);
        tap(chip);
        // Tapping the chip replaces the levels at once, before apply.
        EXPECT_EQ(dialog->levels(), c.levels);
        tap(child<QPushButton>(*dialog, QStringLiteral("tree-apply")));
        // Apply hands back exactly the chip's levels and accepts the dialog.
        EXPECT_EQ(dialog->chosenLevels(), c.levels);
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
    }
}

TEST(TreeDialog, TapsAddLevelsUpToFiveAndRemoveThemRenumbering) {
    auto dialog = openTree({}, examples({"a", "b", "c", "d", "e", "f"}));
    auto* apply = child<QPushButton>(*dialog, QStringLiteral("tree-apply"));
    ASSERT_NE(apply, nullptr);
    // With no level chosen, the apply button offers the file's own layers instead of a joined
    // list.
    EXPECT_EQ(apply->text(), QStringLiteral("Dosyadaki katmanları kullan"));
    for (const char* attribute : {"a", "b", "c", "d", "e"}) tapLevel(*dialog, QString::fromUtf8(attribute));
    EXPECT_EQ(dialog->levels(), (QStringList{"a", "b", "c", "d", "e"}));
    // A sixth is refused.
    tapLevel(*dialog, QStringLiteral("f"));
    EXPECT_EQ(dialog->levels(), (QStringList{"a", "b", "c", "d", "e"}));
    // The refused sixth row is not even highlighted.
    EXPECT_FALSE(row(*dialog, QStringLiteral("tree-level-f"))->active());

    // A level in the middle goes; the later ones move up.
    tapLevel(*dialog, QStringLiteral("b"));
    EXPECT_EQ(dialog->levels(), (QStringList{"a", "c", "d", "e"}));
    // Once "b" is removed, each later level moves up one place: c goes from 3 to 2. The removed
    // row and the never-chosen "f" both read 0.
    EXPECT_EQ(positions(*dialog),
              (std::map<QString, int>{{"a", 1}, {"b", 0}, {"c", 2}, {"d", 3}, {"e", 4}, {"f", 0}}));
    // With levels chosen, the apply button names them joined by " > " in level order.
    EXPECT_EQ(apply->text(), QStringLiteral("a > c > d > e"));
    // Now a fifth may come in, at the end.
    tapLevel(*dialog, QStringLiteral("f"));
    EXPECT_EQ(dialog->levels(), (QStringList{"a", "c", "d", "e", "f"}));
    EXPECT_EQ(positions(*dialog)[QStringLiteral("f")], 5);

    // The file-layers button clears every level at once and brings the apply text back.
    tap(child<QPushButton>(*dialog, QStringLiteral("tree-source")));
    EXPECT_TRUE(dialog->levels().isEmpty());
    EXPECT_EQ(apply->text(), QStringLiteral("Dosyadaki katmanları kullan"));
    tap(apply);
    // Applying with no levels gives an empty list, not nullopt. Only cancelling, as in the next
    // test, gives nullopt.
    EXPECT_EQ(dialog->chosenLevels(), QStringList());
}

TEST(TreeDialog, LevelsTheModelNoLongerOffersAreListedLastAndCanBeRemoved) {
    auto dialog = openTree({"eski", "b"}, examples({"a", "b"}));
    // "eski" is a current level that is no longer among the offered attributes. It is listed after
    // the offered ones, yet keeps position 1 from the current list, while "b" keeps 2.
    EXPECT_EQ(rowKeys(*dialog), (QStringList{"tree-level-a", "tree-level-b", "tree-level-eski"}));
    EXPECT_EQ(positions(*dialog), (std::map<QString, int>{{"a", 0}, {"b", 2}, {"eski", 1}}));
    // A level the model no longer offers has no sample to show.
    EXPECT_EQ(row(*dialog, QStringLiteral("tree-level-eski"))->shownSample(), QString());
    EXPECT_EQ(row(*dialog, QStringLiteral("tree-level-a"))->shownSample(), QStringLiteral("örnek a"));
    tapLevel(*dialog, QStringLiteral("eski"));
    EXPECT_EQ(dialog->levels(), QStringList{"b"});
    // Removing the first level renumbers "b" from 2 to 1.
    EXPECT_EQ(positions(*dialog)[QStringLiteral("b")], 1);
    // Cancelling gives nothing, whatever was tapped.
    tap(child<QPushButton>(*dialog, QStringLiteral("tree-cancel")));
    EXPECT_EQ(dialog->chosenLevels(), std::nullopt);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

// Nothing overlaps: every child lies inside the dialog and the list ends above the buttons.
void expectLaidOut(QDialog& dialog, const QString& buttonKey) {
    // "rows" is the scrolling list; buttonKey names the lowest button the dialog must keep clear
    // of it.
    auto* rows = dialog.findChild<QWidget*>(QStringLiteral("rows"));
    auto* button = dialog.findChild<QWidget*>(buttonKey);
    ASSERT_NE(rows, nullptr);
    ASSERT_NE(button, nullptr);
    // QRect::bottom is the last pixel row, so a list that ends right where the button starts still
    // passes. The dialog height is printed on failure.
    EXPECT_LE(rows->geometry().bottom(), button->geometry().top()) << dialog.height();
    EXPECT_LE(button->geometry().bottom(), dialog.height());
}

TEST(TreeDialog, ManyAttributesScrollBetweenTheChipsAndTheButtons) {
    // Thirty filler attributes make the list far taller than the dialog, so it has to scroll. The
    // four breakdown names added after them make the chip appear above it.
    UserStrings many;
    for (int i = 0; i < 30; ++i)
        many.emplace_back(QStringLiteral("bilgi %1").arg(i), QStringLiteral("değer"));
    many.emplace_back(QStringLiteral("block"), QStringLiteral("B12"));
    many.emplace_back(QStringLiteral("panel"), QStringLiteral("P01"));
    many.emplace_back(QStringLiteral("subpanel"), QStringLiteral("FR40-P"));
    many.emplace_back(QStringLiteral("module"), QStringLiteral("M1"));
    // Styled as in the program: padded buttons are taller and wider.
    qApp->setStyleSheet(QStringLiteral("QPushButton { padding: 6px 14px; font-size: 14px; }"));
    auto tree = openTree({}, many);
    expectLaidOut(*tree, QStringLiteral("tree-apply"));
    // The part-name dialog gets the same many attributes and must also keep its list above its
    // cancel button.
    PartNameDialog names(std::nullopt, QStringLiteral("FR40"), many);
    names.show();
    QApplication::processEvents();
    expectLaidOut(names, QStringLiteral("part-name-cancel"));
    // The style sheet is application-wide, so it is cleared here; otherwise later tests would lay
    // out with padded buttons.
    qApp->setStyleSheet(QString());
}

TEST(TreeDialog, WithoutAttributesOnlyTheChipsTheEmptyTextAndTheFileLayers) {
    auto dialog = openTree({}, {});
    // With nothing to list, an explanatory label is shown instead of rows, and the dialog keeps
    // its fixed width.
    EXPECT_NE(child<QLabel>(*dialog, QStringLiteral("tree-empty")), nullptr);
    EXPECT_TRUE(rowKeys(*dialog).isEmpty());
    EXPECT_EQ(child<QPushButton>(*dialog, QStringLiteral("tree-apply"))->text(),
              QStringLiteral("Dosyadaki katmanları kullan"));
    EXPECT_EQ(dialog->width(), kTreeDialogWidth);

    auto listed = openTree({}, examples({"a"}));
    // A single attribute is enough for the empty label to go.
    EXPECT_EQ(child<QLabel>(*listed, QStringLiteral("tree-empty")), nullptr);
}

TEST(TreeDialog, ModelTextsArePlainAndCut) {
    const QString longValue(400, QLatin1Char('x'));
    // A name with markup and a 400-character value check that model texts are neither interpreted
    // nor allowed to widen the row.
    UserStrings attributes{{QStringLiteral("<b>kalın</b>"), longValue}};
    auto dialog = openTree({}, attributes);
    NamingRow* r = row(*dialog, QStringLiteral("tree-level-<b>kalın</b>"));
    ASSERT_NE(r, nullptr);
    auto* name = r->findChild<QLabel*>(QStringLiteral("name"));
    auto* sample = r->findChild<QLabel*>(QStringLiteral("sample"));
    ASSERT_NE(name, nullptr);
    ASSERT_NE(sample, nullptr);
    // Plain-text format makes the tags show literally, as the next check confirms.
    EXPECT_EQ(name->textFormat(), Qt::PlainText);
    EXPECT_EQ(sample->textFormat(), Qt::PlainText);
    EXPECT_EQ(name->text(), QStringLiteral("<b>kalın</b>"));
    // U+2026 is the ellipsis that elision puts at the end of cut text.
    EXPECT_TRUE(sample->text().endsWith(QChar(0x2026))) << sample->text().toStdString();
    // Both the drawn text and the label itself stay within kNamingSampleWidth.
    EXPECT_LE(sample->fontMetrics().horizontalAdvance(sample->text()), kNamingSampleWidth);
    EXPECT_LE(sample->width(), kNamingSampleWidth);

    // A long attribute name is cut to the room beside the sample, inside the row.
    const QString longName = QStringLiteral("Uzun ") + QString(200, QLatin1Char('n'));
    auto named = openTree({}, {{longName, QStringLiteral("B12")}});
    NamingRow* longRow = row(*named, QStringLiteral("tree-level-") + longName);
    ASSERT_NE(longRow, nullptr);
    auto* cut = longRow->findChild<QLabel*>(QStringLiteral("name"));
    EXPECT_TRUE(cut->text().endsWith(QChar(0x2026)));
    // The cut name ends at or before the sample's left edge, so the two labels never overlap.
    EXPECT_LE(cut->geometry().right(),
              longRow->findChild<QLabel*>(QStringLiteral("sample"))->geometry().left());
    EXPECT_LE(longRow->width(), kTreeDialogWidth);
    // Tapping still chooses the whole name.
    tap(longRow);
    // The row's key, and so the level chosen, is the full name, not the elided text.
    EXPECT_EQ(named->levels(), QStringList{longName});
}

std::unique_ptr<PartNameDialog> openPartName(std::optional<QString> current, UserStrings attributes) {
    // This text is the file's own part name, which the source row shows as its sample.
    auto dialog = std::make_unique<PartNameDialog>(std::move(current), QStringLiteral("FR44 İskele"),
                                                   std::move(attributes));
    dialog->show();
    QApplication::processEvents();
    return dialog;
}

TEST(PartNameDialog, FileNameIsAChoiceAndCancelIsNone) {
    const UserStrings attributes = examples({"NCG_Part", "block"});
    {
        auto dialog = openPartName(QStringLiteral("NCG_Part"), attributes);
        // The source row comes first, then the attributes in the order given.
        EXPECT_EQ(rowKeys(*dialog),
                  (QStringList{"part-name-source", "part-name-NCG_Part", "part-name-block"}));
        // The current attribute starts highlighted and the source row does not.
        EXPECT_TRUE(row(*dialog, QStringLiteral("part-name-NCG_Part"))->active());
        EXPECT_FALSE(row(*dialog, QStringLiteral("part-name-source"))->active());
        EXPECT_EQ(row(*dialog, QStringLiteral("part-name-source"))->shownSample(),
                  QStringLiteral("FR44 İskele"));
        EXPECT_EQ(row(*dialog, QStringLiteral("part-name-source"))->shownName(),
                  QStringLiteral("Dosyadaki ad"));
        tap(row(*dialog, QStringLiteral("part-name-source")));
        // chosen() is a nested optional. An outer value means accepted, and an empty inner one
        // means "use the file's name", so tapping the source row chooses and accepts at once.
        ASSERT_TRUE(dialog->chosen().has_value());
        EXPECT_EQ(*dialog->chosen(), std::nullopt);
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
    }
    {
        auto dialog = openPartName(std::nullopt, attributes);
        EXPECT_TRUE(row(*dialog, QStringLiteral("part-name-source"))->active());
        tap(child<QPushButton>(*dialog, QStringLiteral("part-name-cancel")));
        // Cancel leaves the outer optional empty and rejects the dialog.
        EXPECT_FALSE(dialog->chosen().has_value());
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
    }
    {
        auto dialog = openPartName(std::nullopt, attributes);
        tap(row(*dialog, QStringLiteral("part-name-block")));
        // Tapping an attribute row chooses it directly, with no apply button.
        EXPECT_EQ(dialog->chosen(), std::optional<PartNameDialog::Choice>(QStringLiteral("block")));
        EXPECT_EQ(dialog->width(), kPartNameDialogWidth);
    }
}

}  // namespace
}  // namespace qv

int main(int argc, char** argv) {
    // A QApplication has to exist before any widget is created; every test runs on this thread,
    // which is also the UI thread NamingRow requires.
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
