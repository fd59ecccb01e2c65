// The view menu's saved views and the rail's screenshot button on the real screen over a scripted
// viewport: the save dialog, applying and deleting from the menu, and the captioned screenshot
// written where the scripted save dialog says.
#include <embedding/texture_registrar.h>
#include <file_dialog/scripted_file_dialogs.h>
#include <gtest/gtest.h>
#include <model_files/model_notes.h>
#include <shipgen/ship_model.h>
#include <viewer_cards/rail_button.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWidgetAction>

#include "fake_viewport_channel.h"
#include "main/naming_services.h"
#include "main/save_view_dialog.h"
#include "main/screenshot.h"
#include "main/viewer_screen.h"
#include "screen_fixture.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace qv::testing {
namespace {

using ScriptedDialogs = qv::testing::ScriptedFileDialogs;

QAction* menuItem(const QMenu& menu, const QString& key) {
    for (QAction* action : menu.actions())
        if (action->objectName() == key) return action;
    return nullptr;
}

std::int64_t integerArgument(const EncodableMap& arguments, const char* name) {
    return arguments.at(EncodableValue(std::string(name))).IntegerValue().value_or(-1);
}

SaveViewDialog* openSaveDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<SaveViewDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

class ViewsOnScreen : public ::testing::Test {
protected:
    ViewsOnScreen() {
        kv::shipgen::ShipOptions options;
        options.flavour = kv::shipgen::ShipOptions::Flavour::ebmx;
        // The source name's last extension is dropped where the name is reused: the screenshot
        // test expects "hull.rev" at the start of the suggested file name and in the caption.
        options.source_file_name = "hull.rev.3dm";
        ship = writeSmallShip(temp.filePath(QStringLiteral("ship")), 40, options);
        // Query kind 7 acts as a pose register. A call with six arguments stores them in `pose`
        // and returns an empty list, and a call with any other argument count reads `pose` back.
        // Applying a saved view therefore shows up as `pose` returning to the values captured when
        // the view was saved. Any other method, and any other query kind, goes to the live
        // viewport reply.
        channel->responder = [this](const std::string& method,
                                    const EncodableMap& arguments) -> EncodableValue {
            if (method == "loadPackage") return loadPackageReply(40, 400, 3.0);
            if (method == "query" && integerArgument(arguments, "kind") == 7) {
                const auto& args = std::get<std::vector<double>>(arguments.at(EncodableValue("args")));
                if (args.size() == 6) {
                    pose = args;
                    return EncodableValue(std::vector<double>());
                }
                return EncodableValue(pose);
            }
            return liveViewportReply(method, arguments);
        };
        ViewerServices services = screenServices(channel, ship);
        services.folderFiles = std::make_shared<PlaceholderModelFolderFiles>();
        services.fileDialogs = fileDialogs;
        // A fixed clock makes the timestamp in the suggested screenshot name and in its caption
        // predictable, so tests can compare them as literal strings.
        services.clock = [] { return QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)); };
        // Every snack-bar text is collected here, so tests can check what was reported and that a
        // cancelled screenshot reports nothing.
        services.showMessage = [this](const QString& text, std::chrono::milliseconds) { messages << text; };
        screen = std::make_unique<ViewerScreen>(ship, std::move(services), &textures);
        screen->resize(1000, 600);
        screen->show();
        // gtest forbids fatal assertions in a constructor, so a model that never loads is only
        // recorded as a failure and the test still runs.
        EXPECT_TRUE(waitUntil([&] { return screen->state()->activeModel() != nullptr; }));
        settle();
    }
    // The view menu is closed before the screen is destroyed, in case a test ended with it still
    // open.
    ~ViewsOnScreen() override {
        if (QMenu* menu = screen->viewMenu(); menu->isVisible()) menu->close();
        screen.reset();
    }

    // Pumps a few rounds of events, so events posted while earlier ones were handled also run
    // before the next check.
    void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    // Opens the view menu with a real click on the "view-menu" button. A menu left open from an
    // earlier step is closed first, so the click opens it anew. The menu is returned even if it
    // never became visible; that failure is only recorded.
    QMenu* openMenu() {
        QMenu* menu = screen->viewMenu();
        if (menu->isVisible()) menu->close();
        settle();
        auto* button = screen->findChild<QWidget*>(QStringLiteral("view-menu"));
        EXPECT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        EXPECT_TRUE(waitUntil([&] { return menu->isVisible(); }));
        return menu;
    }
    // Saves the current view through the menu's item and the real dialog, typing `name` (none: the
    // proposal) and pressing Enter.
    void saveThroughDialog(std::optional<QString> name) {
        QMenu* menu = openMenu();
        QAction* save = menuItem(*menu, QStringLiteral("view-save"));
        ASSERT_NE(save, nullptr);
        // Clicking the centre of the item's geometry triggers it the way a user does, rather than
        // calling trigger() directly.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(save).center());
        ASSERT_TRUE(waitUntil([] { return openSaveDialog() != nullptr; }));
        SaveViewDialog* dialog = openSaveDialog();
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("view-name"));
        ASSERT_NE(field, nullptr);
        // The wait checks that the dialog moves focus to the field by itself. QTest::keyClicks
        // would reach the field without focus.
        ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
        if (name) {
            // All of the proposal is selected: typing replaces it.
            QTest::keyClicks(field, *name);
        }
        // Enter accepts the dialog. The wait below confirms that it closed before the saved list
        // is read.
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([] { return openSaveDialog() == nullptr; }));
        settle();
    }
    // Returns the saved view names in the order the state keeps them, which is also the order the
    // menu lists them.
    std::vector<QString> names() const {
        std::vector<QString> result;
        for (const SavedView& v : screen->state()->views()) result.push_back(v.name);
        return result;
    }

    QTemporaryDir temp;
    QString ship;
    // The pose captured by each save in these tests. A later step changes it and expects applying
    // a saved view to bring these six values back.
    std::vector<double> pose{1, 2, 3, 40, 0.5, -0.25};
    std::shared_ptr<FakeViewportChannel> channel = std::make_shared<FakeViewportChannel>();
    std::shared_ptr<ScriptedDialogs> fileDialogs = std::make_shared<ScriptedDialogs>();
    QStringList messages;
    embedding::TextureRegistrar textures;
    std::unique_ptr<ViewerScreen> screen;
};

// Before anything is saved, the menu has its save item but no "saved-view-0" item.
TEST_F(ViewsOnScreen, TheDialogProposesANameSelectedAndFocusedAndCancelSavesNothing) {
    QMenu* menu = openMenu();
    QAction* save = menuItem(*menu, QStringLiteral("view-save"));
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->text(), QStringLiteral("Bu görünümü kaydet…"));
    EXPECT_EQ(menuItem(*menu, QStringLiteral("saved-view-0")), nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(save).center());
    ASSERT_TRUE(waitUntil([] { return openSaveDialog() != nullptr; }));
    SaveViewDialog* dialog = openSaveDialog();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Görünümü kaydet"));
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("view-name"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("Görünüm 1"));
    // The whole proposal is selected, so typed text replaces it instead of being appended.
    EXPECT_EQ(field->selectedText(), field->text());
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
    auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("view-name-cancel"));
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] { return openSaveDialog() == nullptr; }));
    settle();
    // Cancelling leaves the state empty and writes no views.json into the ship folder.
    EXPECT_TRUE(screen->state()->views().empty());
    EXPECT_FALSE(QFile::exists(ship + QStringLiteral("/views.json")));
}

TEST_F(ViewsOnScreen, SavedViewsAreSavedAppliedAndDeletedFromTheMenu) {
    saveThroughDialog(std::nullopt);
    saveThroughDialog(QStringLiteral("Pruva"));
    ASSERT_EQ(names(), (std::vector<QString>{QStringLiteral("Görünüm 1"), QStringLiteral("Pruva")}));
    // The save button of the dialog works like Enter.
    {
        QMenu* menu = openMenu();
        QTest::mouseClick(menu, Qt::LeftButton, {},
                          menu->actionGeometry(menuItem(*menu, QStringLiteral("view-save"))).center());
        ASSERT_TRUE(waitUntil([] { return openSaveDialog() != nullptr; }));
        auto* field = openSaveDialog()->findChild<QLineEdit*>(QStringLiteral("view-name"));
        // The proposal is numbered from the count of saved views, not from the count of default
        // names. After "Görünüm 1" and "Pruva", two views exist, so the third proposal is "Görünüm
        // 3".
        EXPECT_EQ(field->text(), QStringLiteral("Görünüm 3"));
        QTest::mouseClick(openSaveDialog()->findChild<QPushButton*>(QStringLiteral("view-name-save")),
                          Qt::LeftButton);
        ASSERT_TRUE(waitUntil([] { return openSaveDialog() == nullptr; }));
        settle();
    }
    ASSERT_EQ(names().size(), 3u);

    // The menu lists them in order; a press on one applies it.
    pose = {7, 7, 7, 5, 0, 0};
    QMenu* menu = openMenu();
    for (int i = 0; i < 3; ++i) {
        // Saved views are widget actions keyed "saved-view-<index>" in list order, and each label
        // must match the state's name at that index.
        auto* item = qobject_cast<QWidgetAction*>(menuItem(*menu, QStringLiteral("saved-view-%1").arg(i)));
        ASSERT_NE(item, nullptr) << i;
        EXPECT_EQ(item->text(), names()[std::size_t(i)]);
    }
    auto* second = qobject_cast<QWidgetAction*>(menuItem(*menu, QStringLiteral("saved-view-1")));
    QWidget* row = second->defaultWidget();
    // The click lands on the row widget near its left edge instead of triggering the action, which
    // is how a user applies a view.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, row->height() / 2));
    // All three views were saved with the same pose, so the saved values coming back proves the
    // six-argument query was sent.
    ASSERT_TRUE(waitUntil([&] { return pose == std::vector<double>{1, 2, 3, 40, 0.5, -0.25}; }));
    EXPECT_FALSE(menu->isVisible());

    // The delete button at an item removes that view, and the file follows.
    menu = openMenu();
    // Deleting index 0 removes "Görünüm 1". The remaining names are not renumbered, so "Görünüm 3"
    // keeps its number.
    auto* remove = menu->findChild<QToolButton*>(QStringLiteral("saved-view-delete-0"));
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->toolTip(), QStringLiteral("Görünümü sil"));
    QTest::mouseClick(remove, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return names().size() == 2; }));
    EXPECT_EQ(names(), (std::vector<QString>{QStringLiteral("Pruva"), QStringLiteral("Görünüm 3")}));
    // The views file on disk is read back and must equal the state's list after the delete.
    EXPECT_EQ(ModelNotes::loadViews(ship), screen->state()->views());
}

TEST_F(ViewsOnScreen, TheScreenshotButtonWritesACaptionedImageWhereTheDialogSays) {
    QWidget* button = screen->railButton(QStringLiteral("screenshot"));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(waitUntil([&] { return button->isVisible(); }));
    const QString chosen = temp.filePath(QStringLiteral("görüntü"));
    // The scripted dialog answers with a path that has no extension. The screen appends ".png",
    // giving the path `written` below.
    fileDialogs->answers = {chosen};
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    const QString written = chosen + QStringLiteral(".png");
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(written); }));
    ASSERT_EQ(fileDialogs->requests.size(), 1u);
    // The suggested name is the source stem plus the clock's date and time, with dots in place of
    // colons in the time.
    EXPECT_EQ(fileDialogs->requests[0].suggestedName, QStringLiteral("hull.rev 2026-01-02 03.04.05.png"));
    EXPECT_EQ(fileDialogs->requests[0].typeGroups,
              (std::vector<FileTypeGroup>{{QStringLiteral("PNG görüntüsü"), {QStringLiteral("png")}}}));
    ASSERT_TRUE(waitUntil([&] { return !messages.isEmpty(); }));
    EXPECT_EQ(messages.back(), QStringLiteral("Görüntü kaydedildi: ") + written);

    QImage image;
    ASSERT_TRUE(image.load(written, "PNG"));
    QWidget* stack = screen->captureArea();
    // The image is captured in device pixels: the capture area's logical size times its pixel
    // ratio.
    EXPECT_EQ(image.size(), stack->size() * stack->devicePixelRatio());
    // The caption's box darkens the bottom-left corner.
    const QRect box = screenshotCaptionBox(
        screenshotCaption(QStringLiteral("hull.rev"), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))),
        image.height(), stack->devicePixelRatio());
    EXPECT_NE(image.pixel(box.left() + 8, box.center().y()), image.pixel(box.right() + 8, box.center().y()));

    // Cancelled: no file and no message.
    messages.clear();
    // An empty answer means the dialog was cancelled. With no file to wait for, the test waits for
    // the second dialog request instead.
    fileDialogs->answers = {std::nullopt};
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    ASSERT_TRUE(waitUntil([&] { return fileDialogs->requests.size() == 2; }));
    settle();
    EXPECT_TRUE(messages.isEmpty());
}

// The folder "yok" is never created inside the temporary directory, so writing the screenshot
// fails. The state is called directly, bypassing the dialog.
TEST_F(ViewsOnScreen, AWriteErrorShowsTheSnackBarAndWritesNothing) {
    const QString target = temp.filePath(QStringLiteral("yok/görüntü.png"));
    const std::optional<QString> path = awaitTask(screen->state()->saveScreenshot(target));
    EXPECT_FALSE(path);
    EXPECT_FALSE(QFile::exists(target));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front().startsWith(QStringLiteral("Görüntü kaydedilemedi: ")))
        << messages.front().toStdString();
    auto* snackText = screen->findChild<QWidget*>(QStringLiteral("snack-bar-text"));
    ASSERT_NE(snackText, nullptr);
    // The snack bar shows exactly the text passed to showMessage.
    EXPECT_EQ(snackText->property("text").toString(), messages.front());
}

}  // namespace
}  // namespace qv::testing

// QApplication must exist before any widget is created. It is built before gtest reads the
// arguments, and it takes the options Qt recognises out of argc and argv.
int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
