// The view menu's part-name and part-tree items on the real screen over a scripted viewport, with the
// real part naming and scripted dialogs: their texts follow the active model, choosing them opens the
// dialogs and applies the answer, and a tree that cannot be built shows the snack bar.
#include <embedding/texture_registrar.h>
#include <gtest/gtest.h>
#include <shipgen/ship_model.h>

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include "fake_viewport_channel.h"
#include "main/naming_services.h"
#include "main/viewer_screen.h"
#include "screen_fixture.h"

// Defining PrintTo inside Qt's namespace lets gtest find it through argument-dependent lookup, so
// a failed QString comparison prints the quoted text instead of raw bytes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace qv::testing {
namespace {

// Stands in for the part-naming dialogs. Each call counts itself and returns whatever answer the
// test stored beforehand, so the screen is driven without user input.
class ScriptedDialogs : public PartNamingDialogs {
public:
    QCoro::Task<std::optional<QStringList>> chooseTree(QStringList, UserStrings) override {
        ++treeAsked;
        // The answer is read only when the dialog is asked, so the test must set it before
        // choosing the menu item.
        std::optional<QStringList> answer = treeAnswer;
        co_return answer;
    }
    // The outer optional separates cancelled from answered. An empty inner value is a real answer,
    // distinct from cancel.
    QCoro::Task<std::optional<std::optional<QString>>> choosePartName(std::optional<QString>, QString,
                                                                      UserStrings) override {
        ++nameAsked;
        std::optional<std::optional<QString>> answer = nameAnswer;
        co_return answer;
    }

    std::optional<QStringList> treeAnswer;
    std::optional<std::optional<QString>> nameAnswer;
    int treeAsked = 0;
    int nameAsked = 0;
};

// The item of the open menu with this key; items of earlier openings may still await deletion.
QAction* menuItem(const QMenu& menu, const QString& key) {
    // Returns the first item whose object name matches, or null when none does.
    for (QAction* action : menu.actions())
        if (action->objectName() == key) return action;
    return nullptr;
}

class NamingMenu : public ::testing::Test {
protected:
    NamingMenu() {
        kv::shipgen::ShipOptions options;
        // The expected default item texts depend on this flavour and source file name.
        options.flavour = kv::shipgen::ShipOptions::Flavour::ebmx;
        options.source_file_name = "blok.ebmx";
        ship = writeSmallShip(temp.filePath(QStringLiteral("ship")), 40, options);
        channel->responder = [](const std::string& method, const EncodableMap& arguments) -> EncodableValue {
            if (method == "loadPackage") return loadPackageReply(40, 400, 3.0);
            return liveViewportReply(method, arguments);
        };
        ViewerServices services = screenServices(channel, ship);
        services.folderFiles = std::make_shared<PlaceholderModelFolderFiles>();
        // The fixture keeps its own pointer to the dialogs, so tests can still set answers and
        // read counters after the screen holds them.
        services.namingDialogs = dialogs;
        screen = std::make_unique<ViewerScreen>(ship, std::move(services), &textures);
        screen->addNamingMenuItems();
        screen->resize(1000, 600);
        screen->show();
        // A constructor cannot use ASSERT_*, so a model that never loads is only recorded as a
        // failure and the test body still runs.
        EXPECT_TRUE(waitUntil([&] { return screen->state()->activeModel() != nullptr; }));
        settle();
    }

    void settle() {
        // Several passes let work posted by earlier events run in turn, which a single pass may
        // leave pending.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }

    // Opens the view menu with its button; the items of the active model are made as it opens.
    QMenu* openMenu() {
        QMenu* menu = screen->viewMenu();
        // Closes a menu that is still open, so the click opens a fresh one whose items match the
        // current active model.
        if (menu->isVisible()) menu->close();
        auto* button = screen->findChild<QWidget*>(QStringLiteral("view-menu"));
        EXPECT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        EXPECT_TRUE(waitUntil([&] { return menu->isVisible(); }));
        return menu;
    }
    QString itemText(const char* key) {
        QMenu* menu = openMenu();
        QAction* item = menuItem(*menu, QLatin1String(key));
        // A missing item yields "(none)", so the comparison fails with a readable value instead of
        // dereferencing null.
        const QString text = item ? item->text() : QStringLiteral("(none)");
        // Closing and settling after each read means the next openMenu starts from a closed menu.
        menu->close();
        settle();
        return text;
    }
    void choose(const char* key) {
        QMenu* menu = openMenu();
        QAction* item = menuItem(*menu, QLatin1String(key));
        ASSERT_NE(item, nullptr) << key;
        // Clicks the centre of the item's geometry, going through the menu as a user would rather
        // than triggering the action directly.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        waitUntil([&] { return !menu->isVisible(); });
        settle();
    }

    QTemporaryDir temp;
    QString ship;
    std::shared_ptr<FakeViewportChannel> channel = std::make_shared<FakeViewportChannel>();
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    embedding::TextureRegistrar textures;
    std::unique_ptr<ViewerScreen> screen;
};

TEST_F(NamingMenu, ItemsFollowTheActiveModelAndRunTheirDialogs) {
    // Before any choice, both items show the defaults of the loaded ship.
    EXPECT_EQ(itemText("view-part-name"), QStringLiteral("Parça adı: NCG_Part"));
    EXPECT_EQ(itemText("view-tree"), QStringLiteral("Parça ağacı: dosyadaki katmanlar"));

    dialogs->treeAnswer = QStringList{QStringLiteral("block"), QStringLiteral("panel")};
    choose("view-tree");
    // The tree is applied asynchronously, so the test waits for the package grouping before
    // checking the count and the text, which joins the chosen levels with " > ".
    ASSERT_TRUE(waitUntil([&] { return screen->state()->activeModel()->package()->grouping() != nullptr; }));
    EXPECT_EQ(dialogs->treeAsked, 1);
    EXPECT_EQ(itemText("view-tree"), QStringLiteral("Parça ağacı: block > panel"));

    // An engaged outer optional holding an empty inner one counts as an answer, so the name item
    // changes.
    dialogs->nameAnswer = std::optional<QString>();
    choose("view-part-name");
    ASSERT_TRUE(waitUntil([&] { return dialogs->nameAsked == 1; }));
    settle();
    EXPECT_EQ(itemText("view-part-name"), QStringLiteral("Parça adı: dosyadaki ad"));

    // Cancelled: nothing changes.
    dialogs->nameAnswer.reset();
    choose("view-part-name");
    ASSERT_TRUE(waitUntil([&] { return dialogs->nameAsked == 2; }));
    EXPECT_EQ(itemText("view-part-name"), QStringLiteral("Parça adı: dosyadaki ad"));
}

TEST_F(NamingMenu, ATreeThatCannotBeBuiltShowsTheSnackBar) {
    // Deleting objects.jsonl from the ship folder makes building the tree fail, so the screen
    // keeps the file's layers and says so in the snack bar.
    QFile::remove(ship + QStringLiteral("/objects.jsonl"));
    dialogs->treeAnswer = QStringList{QStringLiteral("block")};
    choose("view-tree");
    auto* snack = screen->findChild<QWidget*>(QStringLiteral("snack-bar"));
    ASSERT_NE(snack, nullptr);
    ASSERT_TRUE(waitUntil([&] { return snack->isVisible(); }));
    auto* text = screen->findChild<QWidget*>(QStringLiteral("snack-bar-text"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->property("text").toString(),
              QStringLiteral("Ağaç kurulamadı; dosyadaki katmanlar kullanılıyor."));
    EXPECT_EQ(itemText("view-tree"), QStringLiteral("Parça ağacı: dosyadaki katmanlar"));
}

}  // namespace
}  // namespace qv::testing

int main(int argc, char** argv) {
    // A QApplication must exist before any widget is created, so it is made before gtest runs the
    // tests.
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
