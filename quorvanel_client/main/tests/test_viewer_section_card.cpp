// The section card and the selection dock's actions on the real viewer screen over a scripted
// viewport: the card follows the section button in the rail, its controls put new planes in force
// (a drag keeps its slider), the ship reference names and steps the plane, the drawing button and
// the dock's section and properties buttons reach what the app installed; the rail's buttons switch
// their form at 700 pixels.
#include <embedding/texture_registrar.h>
#include <gtest/gtest.h>
#include <model_orientation/model_orientation.h>
#include <qcoro/qcorotask.h>
#include <viewer_cards/rail_button.h>
#include <viewport/quorvanel_viewport.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "fake_viewport_channel.h"
#include "main/viewer_screen.h"
#include "screen_fixture.h"

namespace qv::testing {
namespace {

// Unlike the views fixture, this one builds the screen in each test through openedScreen, so a
// test can set `bowAxis`, `reference` and the window size first.
class SectionCardScreen : public ::testing::Test {
protected:
    SectionCardScreen() {
        ship = writeSmallShip(temp.filePath(QStringLiteral("ship")), 40);
        channel->responder = [](const std::string& method, const EncodableMap& arguments) -> EncodableValue {
            if (method == "loadPackage") return loadPackageReply(40, 400, 3.0);
            return liveViewportReply(method, arguments);
        };
    }

    // The bow axis is written into the model folder before the screen opens. The reference is
    // applied to the active model after loading ends and a controller exists.
    std::unique_ptr<ViewerScreen> openedScreen(QSize size) {
        // The bow is the model folder's own; the reference is set on the open model as the dialog does.
        if (bowAxis) ModelOrientation::load(ship).setBow(*bowAxis);
        ViewerServices services = screenServices(channel, ship);
        auto screen = std::make_unique<ViewerScreen>(std::nullopt, std::move(services), &textures);
        screen->resize(size);
        screen->show();
        EXPECT_TRUE(waitUntil([&] { return !screen->state()->loading() && screen->state()->controller(); }));
        if (reference) screen->state()->setReference(screen->state()->activeModel(), *reference);
        settle();
        return screen;
    }
    void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    // Looks a child up by object name, as a QWidget unless a type is given. Returns null when no
    // child of that type has the name.
    template <typename T = QWidget>
    T* child(const ViewerScreen& screen, const QString& name) {
        return screen.findChild<T*>(name);
    }
    bool shown(const ViewerScreen& screen, const QString& name) {
        auto* found = screen.findChild<QWidget*>(name);
        return found && found->isVisible();
    }
    // Counts the "setSectionPlanes" calls recorded by the fake channel. Tests compare counts from
    // before and after an action to see that a change reached the viewport.
    std::size_t planeCalls() const {
        std::size_t count = 0;
        for (const auto& call : channel->calls) count += call.method == "setSectionPlanes";
        return count;
    }
    // Cuts the model with the rail's section button.
    void cut(ViewerScreen& screen) {
        QTest::mouseClick(child<RailButton>(screen, QStringLiteral("section-toggle")), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return screen.state()->sections().size() == 1; }));
        settle();
    }

    QTemporaryDir temp;
    QString ship;
    // Both optionals are set by a test before openedScreen; left empty, no bow axis and no
    // reference are applied.
    std::optional<BowAxis> bowAxis;
    std::optional<ShipReference> reference;
    std::shared_ptr<FakeViewportChannel> channel = std::make_shared<FakeViewportChannel>();
    embedding::TextureRegistrar textures;
};

TEST_F(SectionCardScreen, TheCardFollowsTheSectionButtonAndItsControlsPutPlanesInForce) {
    auto screen = openedScreen(QSize(1280, 720));
    EXPECT_EQ(child(*screen, QStringLiteral("section-card")), nullptr);
    cut(*screen);
    ASSERT_TRUE(shown(*screen, QStringLiteral("section-card")));
    auto* card = child(*screen, QStringLiteral("section-card"));
    auto* button = child(*screen, QStringLiteral("section-toggle"));
    // The card is placed below the section button: its top lies lower in the screen's coordinates.
    EXPECT_GT(card->mapTo(screen.get(), QPoint(0, 0)).y(), button->mapTo(screen.get(), QPoint(0, 0)).y());
    const SectionCut first = screen->state()->sections()[0];
    // The label gives the position in metres with two decimals. For example, 12345 mm is divided
    // by 1000 and shown as "12.35".
    EXPECT_EQ(child<QLabel>(*screen, QStringLiteral("section-0-label"))->text(),
              QStringLiteral("X > %1 m olan kısım gizli").arg(first.positionMm() / 1000, 0, 'f', 2));
    // The viewer's drawing page gives the card its drawing button.
    EXPECT_TRUE(shown(*screen, QStringLiteral("section-0-drawing")));

    // The slider moves the plane; the card keeps its controls.
    auto* slider = child<QSlider>(*screen, QStringLiteral("section-0-position"));
    const std::size_t before = planeCalls();
    // Moving the slider to 1000 must send new planes and lower the plane's position below where
    // the cut started.
    slider->setValue(1000);
    ASSERT_TRUE(waitUntil([&] { return planeCalls() > before; }));
    settle();
    EXPECT_LT(screen->state()->sections()[0].positionMm(), first.positionMm());
    // The same slider and card objects must still be in place: a change updates the card instead
    // of rebuilding it, which would cut a drag short.
    EXPECT_EQ(child<QSlider>(*screen, QStringLiteral("section-0-position")), slider);
    EXPECT_EQ(child(*screen, QStringLiteral("section-card")), card);

    // A drag across many steps: each step reaches the viewport and the drag goes on.
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    const QPoint handle =
        slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider).center();
    const auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(at), QPointF(slider->mapToGlobal(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(slider, &event);
    };
    const double beforeDragMm = screen->state()->sections()[0].positionMm();
    const std::size_t beforeDrag = planeCalls();
    mouse(QEvent::MouseButtonPress, handle, Qt::LeftButton);
    // Six moves of 15 px each, 90 px in all, with events settled after every move so each step can
    // reach the viewport while the drag goes on.
    for (int step = 1; step <= 6; ++step) {
        mouse(QEvent::MouseMove, handle + QPoint(step * 15, 0), Qt::LeftButton);
        settle();
    }
    // The slider is still held down after the steps, so no update replaced it in the middle of the
    // drag.
    EXPECT_TRUE(slider->isSliderDown());
    EXPECT_EQ(child<QSlider>(*screen, QStringLiteral("section-0-position")), slider);
    mouse(QEvent::MouseButtonRelease, handle + QPoint(90, 0), Qt::NoButton);
    // At least one plane call per move step must arrive, and the plane ends further along than
    // before the drag.
    ASSERT_TRUE(waitUntil([&] { return planeCalls() >= beforeDrag + 6; }));
    EXPECT_GT(screen->state()->sections()[0].positionMm(), beforeDragMm);

    // A second plane from the card, then the first one removed: the second one stays.
    QTest::mouseClick(child<QAbstractButton>(*screen, QStringLiteral("section-add")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen->state()->sections().size() == 2; }));
    settle();
    const SectionCut second = screen->state()->sections()[1];
    ASSERT_TRUE(child(*screen, QStringLiteral("section-1-block")));
    // After a second plane is added, the add button's label counts planes against six.
    EXPECT_EQ(child<QAbstractButton>(*screen, QStringLiteral("section-add"))->text(),
              QStringLiteral("Düzlem ekle (2/6)"));
    // A low window holds the card to its limit and the planes scroll inside it.
    screen->resize(1280, 500);
    settle();
    // At a height of 500 the card is held to at most 140 px, and a positive scroll range shows the
    // plane blocks overflow and scroll.
    ASSERT_TRUE(waitUntil([&] { return card->height() <= 140; }));
    auto* planes = child<QScrollArea>(*screen, QStringLiteral("section-card-scroll"));
    ASSERT_TRUE(planes);
    EXPECT_GT(planes->verticalScrollBar()->maximum(), 0);
    // The height is restored before the first plane is removed.
    screen->resize(1280, 720);
    settle();
    QTest::mouseClick(child<QAbstractButton>(*screen, QStringLiteral("section-0-remove")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen->state()->sections().size() == 1; }));
    settle();
    // After the first plane is removed, the second one remains unchanged at index 0, and no block
    // with index 1 is left.
    EXPECT_EQ(screen->state()->sections()[0], second);
    EXPECT_EQ(child(*screen, QStringLiteral("section-1-block")), nullptr);

    // The button closes the cut and the card goes.
    QTest::mouseClick(child<RailButton>(*screen, QStringLiteral("section-toggle")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen->state()->sections().empty(); }));
    settle();
    EXPECT_EQ(child(*screen, QStringLiteral("section-card")), nullptr);
    EXPECT_FALSE(shown(*screen, QStringLiteral("section-card-slot")));
}

TEST_F(SectionCardScreen, WithAShipReferenceThePlaneIsNamedAndSteppedFrameByFrame) {
    bowAxis = BowAxis::plusX;
    ShipReference frames;
    // The test treats frames as 700 mm apart, so every frame number below is derived from 700.
    frames.zones = {FrameZone{0, 700}};
    reference = frames;
    auto screen = openedScreen(QSize(1280, 720));
    cut(*screen);
    // Put the plane on a frame, then step.
    const SectionCut& start = screen->state()->sections()[0];
    // The cut is snapped to the nearest frame. For example, 20350 mm gives round(29.07) = 29, so
    // the plane sits at 20300 mm and the label reads "FR 29".
    const double onFrame = std::round(start.positionMm() / 700) * 700;
    awaitTask(screen->state()->setSections({SectionCut(0, onFrame)}));
    settle();
    const QString frame = QStringLiteral("FR %1").arg(std::lround(onFrame / 700));
    EXPECT_EQ(child<QLabel>(*screen, QStringLiteral("section-0-label"))->text(),
              QStringLiteral("BAŞ tarafı gizli · ") + frame);
    auto* forward = child<QAbstractButton>(*screen, QStringLiteral("section-0-step-forward"));
    ASSERT_TRUE(forward && forward->isVisible());
    QTest::mouseClick(forward, Qt::LeftButton);
    // Stepping forward adds exactly one frame spacing: 20300 becomes 21000 mm, which is FR 30.
    ASSERT_TRUE(waitUntil([&] { return screen->state()->sections()[0].positionMm() == onFrame + 700; }));
    settle();
    EXPECT_EQ(child<QLabel>(*screen, QStringLiteral("section-0-label"))->text(),
              QStringLiteral("BAŞ tarafı gizli · FR %1").arg(std::lround(onFrame / 700) + 1));
    // Flipping the plane changes which side is hidden, and the label's leading word changes from
    // "BAŞ" to "KIÇ".
    QTest::mouseClick(child<QAbstractButton>(*screen, QStringLiteral("section-0-flip")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen->state()->sections()[0].flipped(); }));
    settle();
    EXPECT_TRUE(
        child<QLabel>(*screen, QStringLiteral("section-0-label"))->text().startsWith(QStringLiteral("KIÇ")));
}

TEST_F(SectionCardScreen, DrawingButtonsAndTheDocksSectionButtonReachTheInstalledPages) {
    auto screen = openedScreen(QSize(800, 600));
    cut(*screen);
    // The hooks record their arguments, so the test sees exactly what each button passed.
    std::vector<std::tuple<int, double, std::optional<SceneId>>> drawings;
    std::vector<std::pair<std::shared_ptr<SceneModel>, QString>> partSections;
    SectionDrawingHooks hooks;
    hooks.openSectionDrawing = [&](int index, double depth, std::optional<SceneId> source) -> QCoro::Task<> {
        drawings.emplace_back(index, depth, source);
        co_return;
    };
    hooks.openPartSection = [&](std::shared_ptr<SceneModel> model, ModelObject object) -> QCoro::Task<> {
        partSections.emplace_back(model, object.displayName());
        co_return;
    };
    screen->setSectionDrawingHooks(hooks);
    settle();
    auto* drawing = child<QAbstractButton>(*screen, QStringLiteral("section-0-drawing"));
    ASSERT_TRUE(drawing);
    QTest::mouseClick(drawing, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !drawings.empty(); }));
    // The card's drawing button for plane 0 passes index 0, a depth of -1.0 and no source id.
    EXPECT_EQ(drawings.front(), std::make_tuple(0, -1.0, std::optional<SceneId>()));

    // Below 900 a selected part shows the dock, with its section and properties buttons.
    const SceneId id = screen->state()->activeModel()->visibleIds().front();
    awaitTask(screen->state()->selectPart(int(id)));
    settle();
    ASSERT_TRUE(shown(*screen, QStringLiteral("selection-dock")));
    const ModelObject object = *screen->state()->selectedObject();
    ASSERT_TRUE(object.hasMesh);
    auto* section = child<QAbstractButton>(*screen, QStringLiteral("dock-section"));
    ASSERT_TRUE(section);
    QTest::mouseClick(section, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !partSections.empty(); }));
    EXPECT_EQ(partSections.front().first, screen->state()->activeModel());
    EXPECT_EQ(partSections.front().second, object.displayName());
    // The note button comes with the viewer's notes.
    EXPECT_NE(child(*screen, QStringLiteral("dock-note")), nullptr);

    // Without the pages the buttons go.
    screen->setSectionDrawingHooks({});
    settle();
    EXPECT_EQ(child(*screen, QStringLiteral("dock-section")), nullptr);
    EXPECT_EQ(child(*screen, QStringLiteral("section-0-drawing")), nullptr);
    EXPECT_TRUE(shown(*screen, QStringLiteral("section-0-flip")));
}

TEST_F(SectionCardScreen, TheDocksPropertiesButtonOpensThePartsProperties) {
    auto screen = openedScreen(QSize(800, 600));
    const SceneId id = screen->state()->activeModel()->visibleIds().front();
    awaitTask(screen->state()->selectPart(int(id)));
    settle();
    const QString name = screen->state()->selectedObject()->displayName();
    auto* properties = child<QAbstractButton>(*screen, QStringLiteral("dock-properties"));
    ASSERT_TRUE(properties && properties->isVisible());
    QTest::mouseClick(properties, Qt::LeftButton);
    // The properties dialog is created on demand, so the test waits for it to exist before
    // checking that it is shown.
    ASSERT_TRUE(waitUntil([&] { return child(*screen, QStringLiteral("properties-dialog")) != nullptr; }));
    auto* dialog = child<QDialog>(*screen, QStringLiteral("properties-dialog"));
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    // The selected part's properties, by its name.
    EXPECT_EQ(dialog->windowTitle(), name);
    QTest::mouseClick(child<QAbstractButton>(*screen, QStringLiteral("properties-close")), Qt::LeftButton);
    // Closing either hides the dialog or removes it; the wait accepts both outcomes.
    EXPECT_TRUE(waitUntil([&] {
        auto* open = child<QDialog>(*screen, QStringLiteral("properties-dialog"));
        return !open || !open->isVisible();
    }));
}

// At exactly 700 px wide the rail stays in its wide form: icon-only buttons of 48×44, except the
// orientation prompt.
TEST_F(SectionCardScreen, RailButtonsShowTheirLabelsBelowSevenHundredPixels) {
    auto screen = openedScreen(QSize(700, 600));
    const auto shownButtons = [&] {
        std::vector<RailButton*> buttons;
        for (RailButton* button : screen->findChildren<RailButton*>())
            if (button->isVisible()) buttons.push_back(button);
        return buttons;
    };
    ASSERT_GE(shownButtons().size(), 3u);
    for (RailButton* button : shownButtons()) {
        EXPECT_FALSE(button->narrow()) << button->objectName().toStdString();
        // The bow prompt is the one wide button that carries its question beside the icon.
        if (button->objectName() == QStringLiteral("orientation-prompt")) continue;
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly) << button->objectName().toStdString();
        EXPECT_EQ(button->size(), QSize(48, 44)) << button->objectName().toStdString();
    }
    // At 699 px every shown button switches to its narrow form, with text under the icon, at least
    // 60 px wide and 52 px tall.
    screen->resize(699, 600);
    settle();
    for (RailButton* button : shownButtons()) {
        EXPECT_TRUE(button->narrow()) << button->objectName().toStdString();
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        EXPECT_GE(button->width(), 60);
        EXPECT_EQ(button->height(), 52);
        EXPECT_FALSE(button->text().isEmpty());
    }
    // A low window keeps 120 pixels of rail, which then scrolls.
    screen->resize(699, 150);
    settle();
    auto* rail = child(*screen, QStringLiteral("rail"));
    ASSERT_TRUE(rail && rail->isVisible());
    EXPECT_EQ(rail->height(), 120);
}

}  // namespace
}  // namespace qv::testing

// The QApplication must outlive every test, because each test creates and shows widgets.
int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
