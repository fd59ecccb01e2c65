// The viewport's context menu and the properties dialog, driven through the real viewport element
// and screen over a scripted viewport channel.
#include <embedding/texture_registrar.h>
#include <gtest/gtest.h>
#include <model_import/model_library.h>
#include <object_properties/object_properties_view.h>
#include <shipgen/ship_model.h>
#include <viewer_panels/model_panel.h>
#include <viewport/quorvanel_viewport.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include "fake_viewport_channel.h"
#include "main/viewer_context_menu.h"
#include "main/viewer_notes.h"
#include "main/viewer_screen.h"
#include "screen_fixture.h"

namespace qv {
// Google Test finds this printer through argument-dependent lookup, so it has to sit in the
// namespace of PropertyRow; with it, a failed comparison of row lists prints each row as (label,
// value) and not as raw bytes.
void PrintTo(const PropertyRow& row, std::ostream* out) {
    *out << "(" << row.label.toStdString() << ", " << row.value.toStdString() << ")";
}
}  // namespace qv

namespace qv::testing {
namespace {

// Each test gets a fresh temporary ship file, fake channel and texture registrar, and the fixture
// records what the section and expansion hooks were asked to open, so tests can assert on those
// calls without drawing anything.
class ContextMenuTest : public ::testing::Test {
protected:
    ContextMenuTest() {
        ship = writeSmallShip(temp.filePath(QStringLiteral("ship")), 40);
        // The responder answers the channel's calls: "pick" returns whatever nextPick holds at
        // that moment, which lets openMenu decide which id a right-click hits, and every other
        // method except loadPackage falls through to liveViewportReply.
        channel->responder = [this](const std::string& method,
                                    const EncodableMap& arguments) -> EncodableValue {
            if (method == "loadPackage") return loadPackageReply(40, 400, 3.0);
            if (method == "pick") return EncodableValue(std::int32_t(nextPick));
            return liveViewportReply(method, arguments);
        };
    }

    // The order matters here: the screen is shown and must finish loading and own a controller
    // before the recording hooks replace the drawing services. A final settle lets queued work
    // from that swap run before the test starts.
    std::unique_ptr<ViewerScreen> openedScreen() {
        ViewerServices services = screenServices(channel, ship);
        services.showMessage = [](const QString&, std::chrono::milliseconds) {};
        auto screen = std::make_unique<ViewerScreen>(std::nullopt, std::move(services), &textures);
        screen->resize(900, 600);
        screen->show();
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value; a load that never finishes shows up as a failure, and the test carries on.
        EXPECT_TRUE(waitUntil([&] { return !screen->state()->loading() && screen->state()->controller(); }));
        SectionDrawingHooks hooks;
        hooks.openPartSection = [this](std::shared_ptr<SceneModel> model,
                                       ModelObject object) -> QCoro::Task<> {
            sections.emplace_back(std::move(model), std::move(object));
            co_return;
        };
        hooks.openShellExpansion = [this](QSet<SceneId> plates) -> QCoro::Task<> {
            expansions.push_back(plates);
            co_return;
        };
        screen->setSectionDrawingHooks(std::move(hooks));
        settle();
        return screen;
    }

    // Handlers can post further events while they run, so a few passes drain work that a single
    // processEvents call would leave queued.
    void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    // nextPick must be set before the click, because the pick reply is read while the click is
    // handled. The result of waitUntil is ignored, so this returns null when no visible menu
    // appears, and callers assert on that.
    QMenu* openMenu(ViewerScreen& screen, SceneId picked) {
        nextPick = picked;
        QTest::mouseClick(screen.viewport(), Qt::RightButton, Qt::NoModifier, QPoint(40, 40));
        QMenu* menu = nullptr;
        waitUntil([&] {
            menu = screen.findChild<QMenu*>(QStringLiteral("viewport-context-menu"));
            return menu && menu->isVisible();
        });
        return menu;
    }
    QAction* action(QMenu* menu, const char* key) {
        return menu ? menu->findChild<QAction*>(QLatin1String(key)) : nullptr;
    }
    // Takes the first count ids in visible order; callers ask for at most three, which relies on
    // the sample ship showing at least that many parts.
    std::vector<SceneId> drawable(const ViewerScreen& screen, std::size_t count) {
        const auto& ids = screen.state()->activeModel()->visibleIds();
        return std::vector<SceneId>(ids.begin(), ids.begin() + std::ptrdiff_t(count));
    }

    QTemporaryDir temp;
    QString ship;
    embedding::TextureRegistrar textures;
    // Shared with the services and the screen; its calls list lets a test check that an action
    // sent nothing to the viewport.
    std::shared_ptr<FakeViewportChannel> channel = std::make_shared<FakeViewportChannel>();
    // Zero stands for a click on empty space, as the dismissal test relies on.
    std::int64_t nextPick = 0;
    std::vector<QSet<SceneId>> expansions;
    std::vector<std::pair<std::shared_ptr<SceneModel>, ModelObject>> sections;
};

// A right-click on a part that is not selected first selects it, then shows the full menu in a
// fixed order. The text after the tab in "Gizle\tH" is what Qt shows as the shortcut column.
TEST_F(ContextMenuTest, RightClickOnAnUnselectedPartSelectsItAndExpandsItAlone) {
    auto screen = openedScreen();
    const SceneId part = drawable(*screen, 1).front();
    QMenu* menu = openMenu(*screen, part);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(screen->state()->selectedObject()->renderId, part);

    QStringList keys;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) keys << a->objectName();
    EXPECT_EQ(keys, (QStringList{"context-title", "context-properties", "context-note", "context-zoom",
                                 "context-hide", "context-isolate", "context-section", "context-expansion",
                                 "context-show-all", "context-frame-all"}));
    EXPECT_FALSE(action(menu, "context-title")->isEnabled());
    EXPECT_EQ(action(menu, "context-hide")->text(), "Gizle\tH");

    // The expansion hook runs as a coroutine task, so the test waits for it and then expects a set
    // that holds only the clicked part.
    action(menu, "context-expansion")->trigger();
    ASSERT_TRUE(waitUntil([&] { return !expansions.empty(); }));
    EXPECT_EQ(expansions, (std::vector<QSet<SceneId>>{{part}}));
}

TEST_F(ContextMenuTest, SectionEntryOpensTheSectionThroughTheRightClickedPart) {
    auto screen = openedScreen();
    // Uses the second visible part, so the test would catch the section opening for the first part
    // or the selection by mistake.
    const SceneId part = drawable(*screen, 2).back();
    QMenu* menu = openMenu(*screen, part);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(action(menu, "context-section")->text(), "Buradan kesit al");
    action(menu, "context-section")->trigger();
    ASSERT_TRUE(waitUntil([&] { return !sections.empty(); }));
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections.front().first, screen->state()->activeModel());
    EXPECT_EQ(sections.front().second.renderId, part);
    EXPECT_TRUE(expansions.empty());
}

TEST_F(ContextMenuTest, WithoutTheDrawingServicesSectionAndExpansionAreLeftOut) {
    auto screen = openedScreen();
    // Installing empty hooks removes the section and expansion entries, while isolate, which needs
    // no drawing services, stays.
    screen->setSectionDrawingHooks({});
    QMenu* menu = openMenu(*screen, drawable(*screen, 1).front());
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(action(menu, "context-isolate"), nullptr);
    EXPECT_EQ(action(menu, "context-section"), nullptr);
    EXPECT_EQ(action(menu, "context-expansion"), nullptr);
    menu->hide();
}

TEST_F(ContextMenuTest, RightClickInsideAMultiSelectionKeepsItForTheExpansion) {
    auto screen = openedScreen();
    const std::vector<SceneId> three = drawable(*screen, 3);
    // Highlighting three ids and then reporting a selection change sets up a three-part selection
    // the way the controller and the view would.
    awaitTask(
        screen->state()->controller()->highlightOnly(std::vector<std::int64_t>(three.begin(), three.end())));
    screen->state()->onSelectionChanged(three.back());
    settle();
    ASSERT_EQ(screen->state()->selectedIds().size(), 3u);

    // Right-clicking the middle member must not shrink the selection to one part; the expansion
    // then gets all three ids.
    QMenu* menu = openMenu(*screen, three[1]);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(screen->state()->selectedIds().size(), 3u);
    action(menu, "context-expansion")->trigger();
    ASSERT_TRUE(waitUntil([&] { return !expansions.empty(); }));
    EXPECT_EQ(expansions.front(), QSet<SceneId>(three.begin(), three.end()));
}

TEST_F(ContextMenuTest, DismissingDoesNothingAndEmptySpaceOffersTheModelWideEntries) {
    auto screen = openedScreen();
    // A pick of zero is empty space, which leaves only the two model-wide entries.
    QMenu* menu = openMenu(*screen, 0);
    ASSERT_NE(menu, nullptr);
    QStringList keys;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) keys << a->objectName();
    EXPECT_EQ(keys, (QStringList{"context-show-all", "context-frame-all"}));
    // Taking the call count before hiding shows that dismissing the menu sends no call to the
    // viewport and opens nothing. The menu is also gone from the child tree afterwards, not only
    // hidden.
    const auto callsBefore = channel->calls.size();
    menu->hide();
    EXPECT_TRUE(
        waitUntil([&] { return !screen->findChild<QMenu*>(QStringLiteral("viewport-context-menu")); }));
    EXPECT_EQ(channel->calls.size(), callsBefore);
    EXPECT_TRUE(expansions.empty());
}

TEST_F(ContextMenuTest, DestroyingTheScreenWhileTheMenuIsOpenIsSafe) {
    auto screen = openedScreen();
    QMenu* menu = openMenu(*screen, drawable(*screen, 1).front());
    ASSERT_NE(menu, nullptr);
    // The screen is destroyed while its menu is still open; two settles give deferred deletions
    // and queued signals time to run, and no hook may fire from the orphaned menu.
    screen.reset();
    settle();
    settle();
    EXPECT_TRUE(expansions.empty());
}

TEST_F(ContextMenuTest, PropertiesEntryOpensTheDialogOfThePart) {
    auto screen = openedScreen();
    const SceneId part = drawable(*screen, 1).front();
    QMenu* menu = openMenu(*screen, part);
    ASSERT_NE(menu, nullptr);
    action(menu, "context-properties")->trigger();
    PropertiesDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        dialog = screen->findChild<PropertiesDialog*>(QStringLiteral("properties-dialog"));
        return dialog && dialog->isVisible();
    }));
    // The dialog is checked against the selection that the right-click made, so its title and the
    // first line of the copied text are the part's display name.
    const ModelObject object = *screen->state()->selectedObject();
    EXPECT_EQ(dialog->windowTitle(), object.displayName());
    EXPECT_TRUE(dialog->copyText().startsWith(object.displayName() + "\n"));
    EXPECT_TRUE(dialog->copyText().contains("Nesne kimliği: " + object.objectId));
    dialog->findChild<QPushButton*>(QStringLiteral("properties-close"))->click();
    EXPECT_TRUE(waitUntil(
        [&] { return !screen->findChild<PropertiesDialog*>(QStringLiteral("properties-dialog")); }));
}

TEST_F(ContextMenuTest, PropertiesHoldTheLocationTheModelAndTheFirstThreeNotes) {
    auto screen = openedScreen();
    ViewerScreenState* state = screen->state();
    const std::shared_ptr<SceneModel> model = state->activeModel();
    const SceneId part = drawable(*screen, 1).front();
    const ModelObject object = *model->objectBySceneId(part);
    // A bow axis and a frame zone from 0 to 700 are needed before any location rows exist; without
    // them the expected list would not start with "Posta".
    awaitTask(state->chooseBow(BowAxis::plusX));
    ShipReference reference;
    reference.zones = {FrameZone{0, 700}};
    state->setReference(model, reference);
    ViewerNotes* notes = ViewerNotes::of(*screen);
    ASSERT_TRUE(notes && notes->book());
    // Five notes are created on the part so the test can show that the dialog keeps only the first
    // three.
    for (int i = 1; i <= 5; ++i)
        notes->book()->create(object.objectId.toStdString(), NoteKind::info, 0, NoteVisibility::firm, {},
                              "not " + std::to_string(i));

    const PropertyRows rows = propertiesDialogRowsOf(*screen, object, model->package());
    PropertyRows expected;
    // The expected rows are built in the dialog's order: location rows, then the object's own rows
    // with the layer row replaced by the full path, then the model title, then up to three notes.
    for (const LocationRow& row : state->locationOf(model, object)) expected.push_back({row.label, row.text});
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(expected.front().label, "Posta");
    PropertyRows own = ObjectProperties::rowsOf(object, model->package()->layers());
    // The sample's parts lie on nested layers: the dialog names the whole path.
    const QStringList path = layerPathOf(object, model->package()->layers());
    ASSERT_GE(path.size(), 2);
    ASSERT_EQ(own.front().label, "Katman");
    // For a path such as two layers A and B, the value becomes "A › B".
    own.front().value = path.join(" › ");
    expected.insert(expected.end(), own.begin(), own.end());
    expected.push_back({"Model", ModelLibrary::modelTitle(model->package()->fileName())});
    const std::vector<Note> partNotes = notes->notesOf(object);
    ASSERT_EQ(partNotes.size(), 5u);
    for (int i = 0; i < 3; ++i) expected.push_back({"Not", QString::fromStdString(partNotes[i].text)});
    EXPECT_EQ(rows, expected);

    // A package no placed model holds: no location rows.
    const PropertyRows alone = propertiesDialogRowsOf(*screen, object, ModelPackage::load(ship));
    ASSERT_FALSE(alone.empty());
    EXPECT_NE(alone.front().label, "Posta");
}

TEST_F(ContextMenuTest, SelectionBoxShowsThePartWithItsLocationAndActsOnTheSelection) {
    auto screen = openedScreen();
    screen->resize(1200, 900);
    ViewerScreenState* state = screen->state();
    const std::shared_ptr<SceneModel> model = state->activeModel();
    awaitTask(state->chooseBow(BowAxis::plusX));
    ShipReference reference;
    reference.zones = {FrameZone{0, 700}};
    state->setReference(model, reference);
    QWidget* slot = screen->modelPanel()->propertiesSlot();
    // Before anything is selected the panel's properties slot holds no view.
    EXPECT_EQ(slot->findChild<ObjectPropertiesView*>(), nullptr);

    const SceneId part = drawable(*screen, 1).front();
    QMenu* menu = openMenu(*screen, part);
    ASSERT_NE(menu, nullptr);
    // The menu is hidden at once, because the right-click's selection alone should fill the box.
    menu->hide();
    ObjectPropertiesView* view = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (view = slot->findChild<ObjectPropertiesView*>()) && view->isVisible(); }));
    const ModelObject object = *state->selectedObject();
    EXPECT_EQ(view->findChild<QLabel*>("selection-label")->text(), object.displayName());
    ASSERT_FALSE(view->rows().empty());
    EXPECT_EQ(view->rows().front().label, "Posta");
    EXPECT_EQ(view->rows().back(), (PropertyRow{"Nesne kimliği", object.objectId}));
    // The box takes the room its rows need, up to 40 % of the panel.
    auto* box = screen->modelPanel()->findChild<QScrollArea*>(QStringLiteral("selection-panel"));
    // For example, if the panel is 800 pixels high the cap is 320, so the box must grow to at
    // least the smaller of its view's size hint and 320.
    const int most = screen->modelPanel()->height() * 40 / 100;
    EXPECT_TRUE(waitUntil([&] { return box->height() >= std::min(view->sizeHint().height(), most); }))
        << box->height() << " of " << view->sizeHint().height() << ", at most " << most;

    // Its hide button hides the selected part.
    auto* hide = view->findChild<QPushButton*>("object-hide");
    ASSERT_NE(hide, nullptr);
    hide->click();
    EXPECT_TRUE(waitUntil([&] { return state->hiddenIds().contains(part); }));

    // Without a selection the box is empty again.
    awaitTask(state->showAllObjects());
    awaitTask(state->controller()->highlightOnly({}));
    state->onSelectionChanged(0);
    EXPECT_TRUE(waitUntil([&] { return slot->findChild<ObjectPropertiesView*>() == nullptr; }));
}

TEST(PropertiesDialogWidget, ShowsValuesAsPlainTextCopiesAndCloses) {
    // The title and row texts hold markup on purpose: each label must use plain text, so the tags
    // show as literal characters.
    PropertiesDialog dialog(QStringLiteral("P & <i>S</i>"),
                            {{"Tür", "<b>x</b>"}, {"<a href='y'>k</a>", "<img src='z'>"}});
    dialog.show();
    // The scroll area gets a fixed width of 520 once the dialog is shown.
    EXPECT_EQ(dialog.findChild<QScrollArea*>(QStringLiteral("properties-scroll"))->width(), 520);
    for (QLabel* label : dialog.findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);
    auto* value = dialog.findChild<QLabel*>(QStringLiteral("properties-value-0"));
    EXPECT_EQ(value->text(), "<b>x</b>");
    EXPECT_TRUE(value->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("properties-label-1"))->text(), "<a href='y'>k</a>");

    dialog.findChild<QPushButton*>(QStringLiteral("properties-copy"))->click();
    // The copied text is the title, then one "label: value" line for each row, joined by newlines,
    // with the markup kept verbatim.
    EXPECT_EQ(QApplication::clipboard()->text(),
              "P & <i>S</i>\nTür: <b>x</b>\n<a href='y'>k</a>: <img src='z'>");
    EXPECT_TRUE(dialog.isVisible());
    dialog.findChild<QPushButton*>(QStringLiteral("properties-close"))->click();
    EXPECT_FALSE(dialog.isVisible());
}

TEST(ContextMenuWidget, TitleIsElidedEscapedAndDisabled) {
    ModelObject object;
    // A label of over 200 characters starting with an ampersand tests escaping and elision
    // together.
    object.label = QStringLiteral("P & S ") + QString(200, QLatin1Char('x'));
    object.hasMesh = false;
    QWidget parent;
    QMenu* menu = buildContextMenu(contextEntries(&object, false, 0, {}), &parent);
    QAction* title = menu->findChild<QAction*>(QStringLiteral("context-title"));
    ASSERT_NE(title, nullptr);
    EXPECT_FALSE(title->isEnabled());
    // QMenu treats a single ampersand as a mnemonic marker, so the title must double it; the text
    // ends in an ellipsis character and is shorter than the label.
    EXPECT_TRUE(title->text().startsWith("P && S x"));
    EXPECT_TRUE(title->text().endsWith(QChar(0x2026)));
    EXPECT_LT(title->text().size(), object.label.size());
}

}  // namespace
}  // namespace qv::testing

int main(int argc, char** argv) {
    // The QApplication must exist before any widget, clipboard or QTest call, so it is built
    // before Google Test starts and runs the tests.
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
