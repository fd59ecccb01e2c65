// The viewer's keys on the real screen widget over a scripted viewport: which keys act, which are
// left alone (auto-repeats, keypad digits, typing in a text field, a modal dialog open), and the
// standard views turned with the model's bow.
#include <embedding/texture_registrar.h>
#include <gtest/gtest.h>
#include <shipgen/ship_model.h>
#include <viewport/quorvanel_viewport.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <numbers>

#include "call_text.h"
#include "main/page_stack.h"
#include "main/viewer_screen.h"

namespace qv::testing {
namespace {

// Counts the pages shown and closes each at once, so the guide's wait ends.
class CountingNavigator : public ViewerNavigator {
public:
    explicit CountingNavigator(int* shown) : shown_(shown) {}
    QCoro::Task<> showPage(std::unique_ptr<QWidget> page) override {
        ++*shown_;
        page.reset();
        co_return;
    }

private:
    int* shown_;
};

constexpr double kPi = std::numbers::pi;

class Keys : public ::testing::Test {
protected:
    Keys() {
        kv::shipgen::ShipOptions options;
        options.target_objects = 30;
        options.detail = 1;
        ship = temp.filePath(QStringLiteral("ship"));
        kv::shipgen::writeShipPackage(ship.toStdString(), options);
        channel->responder = [this](const std::string& method,
                                    const EncodableMap& arguments) -> EncodableValue {
            if (method == "loadPackage") return loadPackageReply(30, 300, 3.0);
            if (method == "pick") return EncodableValue(pickReply);
            return liveViewportReply(method, arguments);
        };
    }

    void makeScreen() {
        ViewerServices services;
        services.makeController = [this](int w, int h) {
            return QuorVanelViewportController::create(channel, w, h);
        };
        services.extractSample = [this]() -> QCoro::Task<QString> {
            QString folder = ship;
            co_return folder;
        };
        services.statsInterval = std::chrono::hours(1);
        // The model's bow direction is kept in its folder, where the viewer reads it.
        if (bow) {
            ModelOrientation orientation = ModelOrientation::load(ship);
            orientation.setBow(*bow);
        }
        // F1 shows the guide page through the navigator; the page is closed at once.
        services.navigator = std::make_shared<CountingNavigator>(&guidesOpened);
        // The screen sits inside the app's root widget, as in the program.
        host = std::make_unique<QWidget>();
        screen = new ViewerScreen(std::nullopt, std::move(services), &textures);
        auto* layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(screen);
        host->resize(800, 500);
        host->show();
        host->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
        ASSERT_TRUE(waitUntil([&] { return !screen->state()->loading(); }));
        ASSERT_TRUE(screen->state()->activeModel());
        screen->setFocus();
        mark();
    }

    bool waitUntil(const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    }
    void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }

    void mark() { marked = channel->calls.size(); }
    Calls since() {
        settle();
        return describeFrom(*channel, marked);
    }

    // A key press and release as the window system delivers them: to the focused widget, or to the
    // window while nothing has the focus.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, QWindow* window = nullptr) {
        QTest::keyClick(window ? window : host->windowHandle(), Qt::Key(key), modifiers);
    }
    // A held key's repeated press.
    void repeat(int key) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : host.get();
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(target, &down);
    }

    // Selects a drawable part by a tap in the viewport, as a user would.
    void tapPart() {
        const std::int64_t id = screen->state()->activeModel()->visibleIds().front();
        pickReply = id;
        QTest::mouseClick(screen->viewport(), Qt::LeftButton, {}, QPoint(200, 200));
        ASSERT_TRUE(waitUntil([&] { return screen->state()->selectedObject().has_value(); }));
    }

    QTemporaryDir temp;
    QString ship;
    std::shared_ptr<FakeViewportChannel> channel = std::make_shared<FakeViewportChannel>();
    embedding::TextureRegistrar textures;
    std::unique_ptr<QWidget> host;
    ViewerScreen* screen = nullptr;
    std::optional<BowAxis> bow;
    int guidesOpened = 0;
    std::int64_t pickReply = 0;
    std::size_t marked = 0;
};

TEST_F(Keys, DigitRowKeysTurnToTheStandardViewsAndKeypadDigitsDoNot) {
    makeScreen();
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        Calls calls;
    };
    const Case cases[] = {
        {"5: top", Qt::Key_5, Qt::NoModifier, {"setView " + num(-kPi / 2) + " " + num(kPi / 2)}},
        {"keypad 5", Qt::Key_5, Qt::KeypadModifier, {}},
        {"1: bow", Qt::Key_1, Qt::NoModifier, {"setView 0 0"}},
        {"2: stern", Qt::Key_2, Qt::NoModifier, {"setView " + num(kPi) + " 0"}},
        {"7: isometric", Qt::Key_7, Qt::NoModifier, {"setView " + num(-kPi / 4) + " 0.6155"}},
        {"8", Qt::Key_8, Qt::NoModifier, {}},
        {"auto-repeated F", Qt::Key_F, Qt::NoModifier, {}},
        {"F without selection", Qt::Key_F, Qt::NoModifier, {"frameAll"}},
        {"P", Qt::Key_P, Qt::NoModifier, {"setParallel 1"}},
        {"P again", Qt::Key_P, Qt::NoModifier, {"setParallel 0"}},
        {"H without selection", Qt::Key_H, Qt::NoModifier, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mark();
        if (std::string(c.name).starts_with("auto")) {
            repeat(c.key);
        } else {
            press(c.key, c.modifiers);
        }
        EXPECT_EQ(since(), c.calls);
    }
    EXPECT_FALSE(screen->state()->parallel());
    press(Qt::Key_F1);
    EXPECT_EQ(guidesOpened, 1);
}

TEST_F(Keys, ViewsFollowTheBowDirection) {
    bow = BowAxis::plusY;
    makeScreen();
    press(Qt::Key_1);
    press(Qt::Key_4);
    EXPECT_EQ(since(), (Calls{"setView " + num(kPi / 2) + " 0", "setView 0 0"}));
}

TEST_F(Keys, ATappedPartIsHiddenByHAndCtrlAShowsItAgain) {
    makeScreen();
    tapPart();
    // The tap gave the shortcuts the focus.
    EXPECT_TRUE(screen->hasFocus());
    const SceneId id = screen->state()->selectedSceneIds().front();
    mark();
    press(Qt::Key_H);
    ASSERT_TRUE(waitUntil([&] { return screen->state()->hiddenIds().contains(id); }));
    EXPECT_EQ(since(), (Calls{"highlight " + num(double(id)) + " off", "setVisible off " + num(double(id))}));
    mark();
    press(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(since(), (Calls{"setVisible on " + num(double(id))}));
    EXPECT_TRUE(screen->state()->hiddenIds().isEmpty());
}

TEST_F(Keys, TypingInATextFieldTriggersNothing) {
    makeScreen();
    auto* field = new QLineEdit(screen);
    field->setObjectName(QStringLiteral("search"));
    field->show();
    tapPart();
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    mark();
    QTest::keyClicks(field, QStringLiteral("h5f"));
    press(Qt::Key_Escape);  // the line edit leaves Escape to its parent, the screen
    EXPECT_EQ(field->text(), QStringLiteral("h5f"));
    EXPECT_EQ(since(), Calls{});
    EXPECT_TRUE(screen->state()->selectedObject());
    EXPECT_TRUE(screen->state()->hiddenIds().isEmpty());

    // A read-only field is no text field: the keys act.
    field->setReadOnly(true);
    press(Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !screen->state()->selectedObject(); }));
}

TEST_F(Keys, WithNothingFocusedKeysActUnlessADialogIsOpen) {
    makeScreen();
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    ASSERT_EQ(QApplication::focusWidget(), nullptr);
    mark();
    press(Qt::Key_5);
    EXPECT_EQ(since(), (Calls{"setView " + num(-kPi / 2) + " " + num(kPi / 2)}));

    QDialog dialog(host.get());
    dialog.setModal(true);
    dialog.show();
    ASSERT_TRUE(waitUntil([] { return QApplication::activeModalWidget() != nullptr; }));
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    mark();
    press(Qt::Key_5, Qt::NoModifier, dialog.windowHandle());
    press(Qt::Key_5);
    press(Qt::Key_P, Qt::NoModifier, dialog.windowHandle());
    EXPECT_EQ(since(), Calls{});
    EXPECT_FALSE(screen->state()->parallel());
    dialog.close();
}

}  // namespace
}  // namespace qv::testing

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
