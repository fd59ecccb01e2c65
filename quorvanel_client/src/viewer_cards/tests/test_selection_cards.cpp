// The cards of a selected part: which buttons a part with or without a mesh gets, what each one
// calls, the caption from layer and dimensions, and names from package files shown as plain text.
#include <gtest/gtest.h>
#include <viewer_cards/selection_cards.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace qv {
namespace {

// Builds the one part every test uses. Only whether it has a mesh and its layer index vary, and
// the layer defaults to 1. The size is set here, so a test that needs a caption without dimensions
// must reset it.
ModelObject part(bool hasMesh, std::optional<int> layer = 1) {
    ModelObject object;
    object.renderId = 7;
    object.name = QStringLiteral("PLT-112");
    object.label = QStringLiteral("PLT-112");
    object.layer = layer;
    object.hasMesh = hasMesh;
    object.sizeMm = Vec3{1200, 8.5, 300};
    return object;
}

// Two layers, so index 0 names "Güverte", index 1 names "Dış kabuk", and any index from 2 up or
// below 0 lies outside the list.
std::vector<ModelLayer> layers() {
    return {ModelLayer{QStringLiteral("Güverte"), {}, 0xFF808080u, true},
            ModelLayer{QStringLiteral("Dış kabuk"), {}, 0xFF808080u, true}};
}

// Collects the object names of every button under the card, searching recursively, in the order
// findChildren yields them. The tests compare these lists in order, so they also check the order
// the buttons are laid out in.
QStringList buttonKeys(QWidget* card) {
    QStringList keys;
    for (auto* button : card->findChildren<QAbstractButton*>()) keys << button->objectName();
    return keys;
}

TEST(PartCaption, JoinsLayerAndDimensionsAndSkipsALayerOutsideTheList) {
    const auto list = layers();
    // The expected captions reuse the part's own dimensions label, so the table below does not
    // depend on how dimensions are formatted.
    const QString dims = *part(true).dimensionsLabel();
    struct Case {
        std::optional<int> layer;
        bool withLayers;
        bool withSize;
        QString expected;
    };
    // Worked cases: layer 1 with the list gives "Dış kabuk · " plus the dimensions. Layer 2 or -1
    // finds no name, so only the dimensions remain. Layer 0 without a size gives the bare layer
    // name. Layer 5 without a size leaves nothing, so the caption is an empty string.
    const Case cases[] = {
        {1, true, true, QStringLiteral("Dış kabuk · ") + dims},
        {1, false, true, dims},  // no package: no layer name
        {2, true, true, dims},   // index past the list (grouping changed)
        {-1, true, true, dims},
        {std::nullopt, true, true, dims},
        {0, true, false, QStringLiteral("Güverte")},
        {5, true, false, QString()},
    };
    for (const auto& c : cases) {
        ModelObject object = part(true, c.layer);
        // Dropping the size checks that the separator appears only when both parts are present.
        if (!c.withSize) object.sizeMm.reset();
        // The failure message prints the layer, or -99 for no layer, together with the package
        // flag, so a failing row can be told apart.
        EXPECT_EQ(partCaption(object, c.withLayers ? &list : nullptr), c.expected)
            << (c.layer ? *c.layer : -99) << ' ' << c.withLayers;
    }
}

TEST(SelectionCard, OffersHideAndIsolateOnlyForAPartWithAMeshAndCallsEachAction) {
    const auto list = layers();
    // Empty actions are enough here because this card is only inspected, never clicked. Without a
    // mesh, only zoom and close should exist.
    SelectionCard withoutMesh(SelectedPart::of(part(false), &list), {});
    EXPECT_EQ(buttonKeys(&withoutMesh),
              (QStringList{QStringLiteral("selection-card-zoom"), QStringLiteral("selection-card-close")}));

    QStringList calls;
    SelectionCard::Actions actions;
    actions.zoom = [&] { calls << "zoom"; };
    actions.hide = [&] { calls << "hide"; };
    actions.isolate = [&] { calls << "isolate"; };
    actions.clear = [&] { calls << "clear"; };
    SelectionCard card(SelectedPart::of(part(true), &list), actions);
    card.show();
    EXPECT_EQ(card.objectName(), QStringLiteral("selection-card"));
    EXPECT_LE(card.sizeHint().width(), 520);
    const QStringList keys{"selection-card-zoom", "selection-card-hide", "selection-card-isolate",
                           "selection-card-close"};
    EXPECT_EQ(buttonKeys(&card), keys);
    // Clicking close is expected to call the clear action, which is why "clear" ends the list of
    // calls.
    for (const auto& key : keys) QTest::mouseClick(card.findChild<QAbstractButton*>(key), Qt::LeftButton);
    EXPECT_EQ(calls, (QStringList{"zoom", "hide", "isolate", "clear"}));
    auto* caption = card.findChild<QLabel*>(QStringLiteral("selection-card-name-caption"));
    ASSERT_TRUE(caption);
    EXPECT_TRUE(caption->text().startsWith(QStringLiteral("Dış kabuk · ")));
}

TEST(SelectionCard, ShowsAHostileNameAsPlainTextOnOneElidedLine) {
    ModelObject object = part(true);
    // Markup followed by 300 letters tests two things: the tags must show as literal text, and the
    // name must be too long for one line.
    object.label = QStringLiteral("<img src=\"http://x/y.png\"><b>") + QString(300, QChar('A'));
    SelectionCard card(SelectedPart::of(object, nullptr), {});
    // The width is held at 520 so the name has to be elided rather than widen the card.
    card.resize(520, card.sizeHint().height());
    card.show();
    // Lets layout and elision run before the label's text is read.
    QCoreApplication::processEvents();
    EXPECT_LE(card.width(), 520);
    auto* name = card.findChild<QLabel*>(QStringLiteral("selection-card-name"));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->textFormat(), Qt::PlainText);
    EXPECT_TRUE(name->text().startsWith(QStringLiteral("<img")));
    // U+2026 is the ellipsis that eliding appends.
    EXPECT_TRUE(name->text().endsWith(QChar(0x2026)));  // elided
    EXPECT_EQ(name->text().count('\n'), 0);
}

TEST(SelectionDock, ListsItsActionsInOrderAndLeavesOutWhatHasNoMeshOrNoCallback) {
    QStringList calls;
    SelectionDock::Actions actions;
    actions.showAllLabel = QStringLiteral("Hepsini göster");
    actions.showAll = [&] { calls << "show-all"; };
    actions.zoom = [&] { calls << "zoom"; };
    actions.isolate = [&] { calls << "isolate"; };
    actions.hide = [&] { calls << "hide"; };
    actions.section = [&] { calls << "section"; };
    actions.properties = [&] { calls << "properties"; };
    actions.note = [&] { calls << "note"; };
    actions.clear = [&] { calls << "clear"; };

    // Passing no layer list is allowed and only affects the caption.
    SelectionDock dock(SelectedPart::of(part(true), nullptr), actions);
    dock.show();
    EXPECT_EQ(dock.objectName(), QStringLiteral("selection-dock"));
    auto* strip = dock.findChild<QScrollArea*>(QStringLiteral("dock-actions"));
    ASSERT_TRUE(strip);
    const QStringList keys{"dock-show-all", "dock-zoom",       "dock-isolate", "dock-hide",
                           "dock-section",  "dock-properties", "dock-note"};
    // Close lives outside the scrolling strip, so it is missing from this list and is clicked
    // separately below.
    EXPECT_EQ(buttonKeys(strip->widget()), keys);
    for (const auto& key : keys) QTest::mouseClick(dock.findChild<QAbstractButton*>(key), Qt::LeftButton);
    QTest::mouseClick(dock.findChild<QAbstractButton*>(QStringLiteral("dock-close")), Qt::LeftButton);
    EXPECT_EQ(calls,
              (QStringList{"show-all", "zoom", "isolate", "hide", "section", "properties", "note", "clear"}));

    // No mesh: only what does not need one; no show-all label and no section callback either.
    actions.showAllLabel.reset();
    // A part without a mesh keeps only the actions that need no mesh and have a callback:
    // properties and note.
    SelectionDock plain(SelectedPart::of(part(false), nullptr), actions);
    EXPECT_EQ(buttonKeys(plain.findChild<QScrollArea*>(QStringLiteral("dock-actions"))->widget()),
              (QStringList{"dock-properties", "dock-note"}));
    actions.properties = nullptr;
    actions.note = nullptr;
    actions.section = nullptr;
    // With those callbacks cleared, a part with a mesh keeps only zoom, isolate and hide.
    SelectionDock bare(SelectedPart::of(part(true), nullptr), actions);
    EXPECT_EQ(buttonKeys(bare.findChild<QScrollArea*>(QStringLiteral("dock-actions"))->widget()),
              (QStringList{"dock-zoom", "dock-isolate", "dock-hide"}));
}

TEST(SelectionDock, ScrollsItsActionsSidewaysWhenNarrow) {
    SelectionDock::Actions actions;
    actions.showAllLabel = QStringLiteral("Hepsini göster");
    actions.section = [] {};
    actions.properties = [] {};
    actions.note = [] {};
    SelectionDock dock(SelectedPart::of(part(true), nullptr), actions);
    // At 300 pixels the seven actions cannot fit side by side, so the strip's horizontal scroll
    // bar must get a positive maximum.
    dock.resize(300, dock.sizeHint().height());
    dock.show();
    QCoreApplication::processEvents();
    auto* strip = dock.findChild<QScrollArea*>(QStringLiteral("dock-actions"));
    EXPECT_GT(strip->horizontalScrollBar()->maximum(), 0);
}

TEST(MultiSelectCard, CountsTheSelectionAndDisablesItsButtonsWithNone) {
    QList<bool> modes;
    QStringList calls;
    MultiSelectCard::Actions actions;
    actions.setMode = [&](bool on) { modes << on; };
    actions.zoom = [&] { calls << "zoom"; };
    actions.hide = [&] { calls << "hide"; };
    actions.isolate = [&] { calls << "isolate"; };
    actions.clear = [&] { calls << "clear"; };
    const QStringList keys{"multi-zoom", "multi-hide", "multi-isolate", "multi-clear"};

    // A count of 0 with the mode switched on. Every action button must be disabled, so the clicks
    // below must reach no callback.
    MultiSelectCard none(0, true, actions);
    none.show();
    EXPECT_EQ(none.findChild<QLabel*>(QStringLiteral("multi-select-count"))->text(),
              QStringLiteral("Parçalara dokunun"));
    auto* toggle = none.findChild<QAbstractButton*>(QStringLiteral("multi-select-toggle"));
    ASSERT_TRUE(toggle);
    EXPECT_TRUE(toggle->isChecked());
    for (const auto& key : keys) {
        auto* button = none.findChild<QAbstractButton*>(key);
        ASSERT_TRUE(button) << key.toStdString();
        EXPECT_FALSE(button->isEnabled()) << key.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    EXPECT_TRUE(calls.isEmpty());
    // Clicking the checked toggle turns the mode off, so setMode receives false.
    toggle->click();
    EXPECT_EQ(modes, QList<bool>{false});

    // Three parts with the mode off. The buttons work, and the toggle turns the mode back on,
    // appending true.
    MultiSelectCard three(3, false, actions);
    three.show();
    EXPECT_EQ(three.findChild<QLabel*>(QStringLiteral("multi-select-count"))->text(),
              QStringLiteral("3 parça seçili"));
    for (const auto& key : keys) QTest::mouseClick(three.findChild<QAbstractButton*>(key), Qt::LeftButton);
    EXPECT_EQ(calls, (QStringList{"zoom", "hide", "isolate", "clear"}));
    three.findChild<QAbstractButton*>(QStringLiteral("multi-select-toggle"))->click();
    EXPECT_EQ(modes, (QList<bool>{false, true}));
}

}  // namespace
}  // namespace qv

int main(int argc, char** argv) {
    // Widgets need a QApplication, so it is created before any test runs.
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
