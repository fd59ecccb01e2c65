// The section card on its own, driven through its real controls: the plane captions with and without
// a bow and a ship reference, the frame steps, the axis switch, the position and angle sliders (one
// drag across many steps stays one drag), flip, remove, the drawing button and the six-plane limit.
#include <gtest/gtest.h>
#include <l10n/app_locale.h>
#include <viewer_cards/section_card.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <limits>

namespace qv {
namespace {

// A ship reference with a frame every 700 mm from frame 0 at x = 0.
ShipReference frames() {
    ShipReference reference;
    reference.zones = {FrameZone{0, 700}};
    reference.longitudinalMm = 600;
    return reference;
}

// A box 20 m long in X, 10 m across Y centred on 0, and 8 m high in Z. Its centre is (10000, 0,
// 4000) mm and its Z middle is 4000 mm.
SectionCardInputs box(std::vector<SectionCut> cuts) {
    SectionCardInputs inputs;
    inputs.boxMinMm = {0, -5000, 0};
    inputs.boxMaxMm = {20000, 5000, 8000};
    inputs.cuts = std::move(cuts);
    return inputs;
}

// The card as the viewer runs it: every list it hands out is put in force at once and comes back
// as the card's new inputs, the way the screen's state does.
struct Harness {
    // The lambdas capture this, so a Harness has to stay where it was built; every test keeps it
    // as a local.
    explicit Harness(SectionCardInputs inputs, bool drawing = true) {
        SectionCardActions actions;
        // Each list is logged in sent and then fed straight back through setInputs, so every later
        // check sees the card after that round trip.
        actions.setSections = [this](std::vector<SectionCut> cuts) {
            sent.push_back(cuts);
            SectionCardInputs next = card->inputs();
            next.cuts = std::move(cuts);
            card->setInputs(std::move(next));
        };
        actions.add = [this] { ++adds; };
        // Leaving openDrawing empty builds the card without drawing buttons, as the end of
        // RemoveDrawingAndTheSixPlaneLimit checks.
        if (drawing) actions.openDrawing = [this](int index) { drawings.push_back(index); };
        card = std::make_unique<SectionCard>(std::move(inputs), std::move(actions));
        // Sized to its hint and shown, since isVisible on a child stays false until its window is
        // shown.
        card->resize(card->sizeHint());
        card->show();
    }
    template <typename T = QWidget>
    T* child(const QString& name) const {
        return card->findChild<T*>(name);
    }
    QToolButton* button(const QString& name) const { return child<QToolButton>(name); }
    QString caption(int index) const {
        return child<QLabel>(QStringLiteral("section-%1-label").arg(index))->text();
    }
    // Reads the card's own inputs, which hold the state after the round trip; at() throws on a bad
    // index instead of reading past the end.
    const SectionCut& cut(int index) const { return card->inputs().cuts.at(std::size_t(index)); }

    std::unique_ptr<SectionCard> card;
    std::vector<std::vector<SectionCut>> sent;
    int adds = 0;
    std::vector<int> drawings;
};

TEST(SectionCard, CaptionsNameTheHiddenSideAndWhereThePlaneLies) {
    struct Case {
        const char* name;
        std::optional<BowAxis> bow;
        std::optional<ShipReference> reference;
        SectionCut cut;
        QString caption;
    };
    // With a frame every 700 mm, 1400 mm is 1400 / 700 = frame 2 exactly, and 1575 mm is frame 2
    // plus 175 mm. A plane at -1 mm rounds to 0.00 m. An unflipped plane shows ">" and a flipped
    // one shows "<".
    const Case cases[] = {
        {"no bow", std::nullopt, frames(), SectionCut(0, 12500),
         QStringLiteral("X > 12.50 m olan kısım gizli")},
        {"no bow, flipped", std::nullopt, std::nullopt, SectionCut(1, -250, true),
         QStringLiteral("Y < -0.25 m olan kısım gizli")},
        {"bow, no reference", BowAxis::plusX, std::nullopt, SectionCut(0, 12500),
         QStringLiteral("BAŞ tarafı gizli · X = 12.50 m")},
        {"bow and reference on a frame", BowAxis::plusX, frames(), SectionCut(0, 1400),
         QStringLiteral("BAŞ tarafı gizli · FR 2")},
        {"between frames", BowAxis::plusX, frames(), SectionCut(0, 1575),
         QStringLiteral("BAŞ tarafı gizli · FR 2+175")},
        // With the bow on +X starboard lies on −Y: the +Y side is port.
        {"side plane", BowAxis::plusX, std::nullopt, SectionCut(1, 3000),
         QStringLiteral("İSKELE tarafı gizli · Y = 3.00 m")},
        {"bow on -X", BowAxis::minusX, std::nullopt, SectionCut(0, 3000),
         QStringLiteral("KIÇ tarafı gizli · X = 3.00 m")},
        {"level, flipped", BowAxis::plusY, std::nullopt, SectionCut(2, 4000, true),
         QStringLiteral("ALT tarafı gizli · Z = 4.00 m")},
        // A sloped plane keeps the dominant direction, is named by metres and ends with its slope,
        // written as the drawing's title writes it (one decimal, a whole angle without).
        {"turned with a reference", BowAxis::plusX, frames(), SectionCut(0, 1400, false, 10, 0, {1400, 0, 0}),
         QStringLiteral("BAŞ tarafı gizli · X = 1.40 m · eğik 10° / 0°")},
        {"tilted without a bow", std::nullopt, std::nullopt, SectionCut(0, 500, false, 0, -12.6),
         QStringLiteral("X > 0.50 m olan kısım gizli · eğik 0° / -12,6°")},
        {"tiny negative", std::nullopt, std::nullopt, SectionCut(2, -1),
         QStringLiteral("Z > 0.00 m olan kısım gizli")},
    };
    // Each case builds a fresh card with a single plane at index 0 and checks its caption both
    // from hidden() and from the label on screen.
    for (const Case& c : cases) {
        SectionCardInputs inputs = box({c.cut});
        inputs.bowAxis = c.bow;
        inputs.reference = c.reference;
        Harness harness(inputs);
        EXPECT_EQ(harness.card->hidden(c.cut), c.caption) << c.name;
        EXPECT_EQ(harness.caption(0), c.caption) << c.name;
        // Steps only where the plane has a reference name.
        const bool named = c.bow && c.reference && !c.cut.oblique();
        EXPECT_EQ(harness.card->place(c.cut).has_value(), named) << c.name;
        EXPECT_EQ(harness.button(QStringLiteral("section-0-step-back"))->isVisible(), named) << c.name;
        EXPECT_EQ(harness.button(QStringLiteral("section-0-step-forward"))->isVisible(), named) << c.name;
    }
    // The English screen writes the slope with a decimal point.
    Harness tilted(box({SectionCut(0, 500, false, 2.2, 0)}));
    // The English caption is read and the language switched back to Turkish before checking, so
    // later tests start with the Turkish texts they expect.
    AppLocale::instance().setLanguage(AppLanguage::en);
    QCoreApplication::processEvents();
    const QString english = tilted.caption(0);
    AppLocale::instance().setLanguage(AppLanguage::tr);
    EXPECT_EQ(english, QStringLiteral("Region where X > 0.50 m is hidden · oblique 2.2° / 0°"));
}

TEST(SectionCard, ChevronsStepThePlaneFrameByFrameAndATurnedPlaneLosesThem) {
    SectionCardInputs inputs = box({SectionCut(0, 1400), SectionCut(1, 0)});
    inputs.bowAxis = BowAxis::plusX;
    inputs.reference = frames();
    Harness harness(inputs);
    // One step forward moves 1400 mm to 2100 mm, one 700 mm frame, and the caption names frame 3;
    // two steps back then land on 700 mm.
    QTest::mouseClick(harness.button(QStringLiteral("section-0-step-forward")), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(harness.cut(0).positionMm(), 2100);
    EXPECT_EQ(harness.caption(0), QStringLiteral("BAŞ tarafı gizli · FR 3"));
    QTest::mouseClick(harness.button(QStringLiteral("section-0-step-back")), Qt::LeftButton);
    QTest::mouseClick(harness.button(QStringLiteral("section-0-step-back")), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(harness.cut(0).positionMm(), 700);
    // The other plane is handed on untouched.
    ASSERT_EQ(harness.sent.back().size(), 2u);
    EXPECT_EQ(harness.sent.back()[1], SectionCut(1, 0));
    // Plane 1 lies on the centre line.
    EXPECT_EQ(harness.caption(1), QStringLiteral("İSKELE tarafı gizli · CL"));

    // Turning the plane 10° names it by metres and removes its chevrons.
    harness.child<QSlider>(QStringLiteral("section-0-turn"))->setValue(10);
    EXPECT_DOUBLE_EQ(harness.cut(0).turnDeg(), 10);
    EXPECT_FALSE(harness.button(QStringLiteral("section-0-step-forward"))->isVisible());
    // The turned plane stays at 700 mm and is now named in metres, 0.70 m, with its slope at the
    // end.
    EXPECT_EQ(harness.caption(0), QStringLiteral("BAŞ tarafı gizli · X = 0.70 m · eğik 10° / 0°"));
    EXPECT_EQ(harness.child<QLabel>(QStringLiteral("section-0-turn-label"))->text(),
              QStringLiteral("Eğim Y: 10°"));
    EXPECT_EQ(harness.child<QLabel>(QStringLiteral("section-0-tilt-label"))->text(),
              QStringLiteral("Eğim Z: 0°"));
    // The angle labels name a different axis for each plane axis: Y and Z for the X plane, and X
    // for the turn of the Y plane.
    EXPECT_EQ(harness.child<QLabel>(QStringLiteral("section-1-turn-label"))->text(),
              QStringLiteral("Eğim X: 0°"));
}

TEST(SectionCard, FlipSwitchesBowAndSternAndTheAxisSwitchKeepsTheFlipAtTheBoxMiddle) {
    // The plane starts oblique, tilted 20° about a pivot at (1, 2, 3) mm.
    SectionCardInputs inputs = box({SectionCut(0, 6000, false, 0, 20, {1, 2, 3})});
    inputs.bowAxis = BowAxis::plusX;
    Harness harness(inputs);
    EXPECT_TRUE(harness.caption(0).startsWith(QStringLiteral("BAŞ tarafı gizli")));
    QTest::mouseClick(harness.button(QStringLiteral("section-0-flip")), Qt::LeftButton);
    EXPECT_TRUE(harness.cut(0).flipped());
    EXPECT_TRUE(harness.caption(0).startsWith(QStringLiteral("KIÇ tarafı gizli")))
        << harness.caption(0).toStdString();
    QTest::mouseClick(harness.button(QStringLiteral("section-0-flip")), Qt::LeftButton);
    EXPECT_FALSE(harness.cut(0).flipped());
    // Three clicks leave the plane flipped, so the axis switch below starts from a flipped plane.
    QTest::mouseClick(harness.button(QStringLiteral("section-0-flip")), Qt::LeftButton);

    // Switching to Z keeps the flip, drops both angles, and moves the plane to the box's Z middle,
    // (0 + 8000) / 2 = 4000 mm.
    QTest::mouseClick(harness.button(QStringLiteral("section-0-axis-Z")), Qt::LeftButton);
    const SectionCut& moved = harness.cut(0);
    EXPECT_EQ(moved.axis(), 2);
    EXPECT_TRUE(moved.flipped());
    EXPECT_DOUBLE_EQ(moved.positionMm(), 4000);
    EXPECT_FALSE(moved.oblique());
    EXPECT_TRUE(harness.button(QStringLiteral("section-0-axis-Z"))->isChecked());
    EXPECT_FALSE(harness.button(QStringLiteral("section-0-axis-X"))->isChecked());
    EXPECT_EQ(harness.caption(0), QStringLiteral("ALT tarafı gizli · Z = 4.00 m"));
    // The selected segment again changes nothing.
    const std::size_t sent = harness.sent.size();
    QTest::mouseClick(harness.button(QStringLiteral("section-0-axis-Z")), Qt::LeftButton);
    EXPECT_EQ(harness.sent.size(), sent);
    EXPECT_TRUE(harness.button(QStringLiteral("section-0-axis-Z"))->isChecked());
}

TEST(SectionCard, AnglesMoveThePivotToTheBoxCentreAndKeepTheOtherAngle) {
    // A Y plane turned 30° with its pivot at (7, 8, 9) mm.
    Harness harness(box({SectionCut(1, 1000, false, 30, 0, {7, 8, 9})}));
    auto* tilt = harness.child<QSlider>(QStringLiteral("section-0-tilt"));
    EXPECT_EQ(tilt->minimum(), -75);
    EXPECT_EQ(tilt->maximum(), 75);
    EXPECT_EQ(harness.child<QSlider>(QStringLiteral("section-0-turn"))->value(), 30);
    // Changing one angle keeps the other angle and the position, and moves the pivot from (7, 8,
    // 9) to the box centre.
    tilt->setValue(-20);
    const SectionCut& cut = harness.cut(0);
    EXPECT_DOUBLE_EQ(cut.tiltDeg(), -20);
    EXPECT_DOUBLE_EQ(cut.turnDeg(), 30);
    EXPECT_DOUBLE_EQ(cut.positionMm(), 1000);
    const SectionCut::Vec3 centre{10000, 0, 4000};
    EXPECT_EQ(cut.pivotMm(), centre);
}

TEST(SectionCard, ThePositionSliderSpansTheBoxAndAFlatOrBrokenBoxDisablesIt) {
    Harness harness(box({SectionCut(0, 25000), SectionCut(2, 2000)}));
    auto* along = harness.child<QSlider>(QStringLiteral("section-0-position"));
    EXPECT_EQ(along->maximum(), SectionCard::kPositionSteps);
    // Beyond the box the handle rests at its end.
    EXPECT_EQ(along->value(), SectionCard::kPositionSteps);
    // The Z plane at 2000 mm in a 0..8000 box sits a quarter of the way up, and its handle at 2500
    // puts kPositionSteps at 10000. The X slider at 2500 then maps to 2500 / 10000 × 20000 = 5000
    // mm.
    EXPECT_EQ(harness.child<QSlider>(QStringLiteral("section-1-position"))->value(), 2500);
    along->setValue(2500);
    EXPECT_DOUBLE_EQ(harness.cut(0).positionMm(), 5000);
    EXPECT_TRUE(along->isEnabled());

    // A box with no height in Z and no finite end in X leaves both position sliders without a span
    // to map onto.
    SectionCardInputs flat = box({SectionCut(2, 10), SectionCut(0, 10)});
    flat.boxMaxMm[2] = flat.boxMinMm[2];
    flat.boxMaxMm[0] = std::numeric_limits<double>::infinity();
    Harness flatHarness(flat);
    EXPECT_FALSE(flatHarness.child<QSlider>(QStringLiteral("section-0-position"))->isEnabled());
    EXPECT_FALSE(flatHarness.child<QSlider>(QStringLiteral("section-1-position"))->isEnabled());
    // positionOfSlider returns an empty optional for an axis without a usable span.
    EXPECT_FALSE(flatHarness.card->positionOfSlider(2, 5000));
    // The other controls still work.
    QTest::mouseClick(flatHarness.button(QStringLiteral("section-0-flip")), Qt::LeftButton);
    EXPECT_TRUE(flatHarness.cut(0).flipped());
}

// The centre of a slider's handle.
QPoint handleCentre(QSlider* slider) {
    // Copies the slider's state into a style option so the style reports where the handle is
    // drawn. Pressing there grabs the handle instead of paging the slider.
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.upsideDown = slider->invertedAppearance();
    return slider->style()
        ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider)
        .center();
}

void sendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    // Move events carry no button of their own, only the held ones, while press and release name
    // the left button.
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

TEST(SectionCard, ADragAcrossManyStepsStaysOneDragWhileTheCutsComeBack) {
    Harness harness(box({SectionCut(0, 2000), SectionCut(1, 0)}));
    auto* slider = harness.child<QSlider>(QStringLiteral("section-0-position"));
    QWidget* block = harness.child(QStringLiteral("section-0-block"));
    const QPoint start = handleCentre(slider);
    // The press lands on the handle, so the slider reports it is down and the moves below drag it.
    sendMouse(slider, QEvent::MouseButtonPress, start, Qt::LeftButton);
    ASSERT_TRUE(slider->isSliderDown());
    // Eight moves of 12 px each, 96 px in all. Events are processed after each move, so every
    // round trip through setInputs finishes before the next one.
    for (int step = 1; step <= 8; ++step) {
        sendMouse(slider, QEvent::MouseMove, start + QPoint(step * 12, 0), Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    // Every move reached the screen, and the same slider still holds the drag.
    EXPECT_GE(harness.sent.size(), 5u);
    // The same slider and block objects show the card updated them in place; rebuilding them would
    // have ended the drag.
    EXPECT_EQ(harness.child<QSlider>(QStringLiteral("section-0-position")), slider);
    EXPECT_EQ(harness.child(QStringLiteral("section-0-block")), block);
    EXPECT_TRUE(slider->isSliderDown());
    // Starting from 2000 mm, each sent position has to exceed the one before, since the drag only
    // moves forward.
    double last = 2000;
    for (const auto& cuts : harness.sent) {
        EXPECT_GT(cuts[0].positionMm(), last);
        last = cuts[0].positionMm();
    }
    sendMouse(slider, QEvent::MouseButtonRelease, start + QPoint(96, 0), Qt::NoButton);
    EXPECT_FALSE(slider->isSliderDown());
    // After the release, the stored cut matches what the slider's final value maps to.
    EXPECT_DOUBLE_EQ(harness.cut(0).positionMm(), *harness.card->positionOfSlider(0, slider->value()));
}

TEST(SectionCard, RemoveDrawingAndTheSixPlaneLimit) {
    std::vector<SectionCut> five;
    // Five X planes at 1000, 2000, …, 5000 mm, counted against the limit of six.
    for (int i = 0; i < 5; ++i) five.emplace_back(0, 1000.0 * (i + 1));
    Harness harness(box(five));
    auto* add = harness.button(QStringLiteral("section-add"));
    EXPECT_EQ(add->text(), QStringLiteral("Düzlem ekle (5/6)"));
    EXPECT_TRUE(add->isEnabled());
    // Add only calls the add action, which the harness counts; no plane is added.
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(harness.adds, 1);

    // The drawing button passes its own plane index to openDrawing.
    QTest::mouseClick(harness.button(QStringLiteral("section-3-drawing")), Qt::LeftButton);
    EXPECT_EQ(harness.drawings, std::vector<int>{3});

    // Removing index 1 drops the 2000 mm plane, so the 3000 mm plane moves up to index 1 and block
    // 4 no longer exists.
    QTest::mouseClick(harness.button(QStringLiteral("section-1-remove")), Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(harness.card->inputs().cuts.size(), 4u);
    EXPECT_DOUBLE_EQ(harness.cut(1).positionMm(), 3000);
    EXPECT_EQ(harness.child(QStringLiteral("section-4-block")), nullptr);
    EXPECT_EQ(add->text(), QStringLiteral("Düzlem ekle (4/6)"));

    SectionCardInputs six = box(five);
    six.cuts.emplace_back(2, 100);
    // Six planes reach the limit: the button turns into a notice and is disabled, so neither a
    // click nor click() reaches add.
    harness.card->setInputs(six);
    QCoreApplication::processEvents();
    EXPECT_EQ(add->text(), QStringLiteral("En çok 6 düzlem"));
    EXPECT_FALSE(add->isEnabled());
    add->click();
    EXPECT_EQ(harness.adds, 1);
    EXPECT_NE(harness.child(QStringLiteral("section-5-block")), nullptr);

    // Without a drawing page the card has no drawing buttons.
    Harness plain(box(five), false);
    // Without openDrawing, no drawing button is made, but the other per-plane controls still are.
    EXPECT_EQ(plain.button(QStringLiteral("section-0-drawing")), nullptr);
    EXPECT_NE(plain.button(QStringLiteral("section-0-flip")), nullptr);
}

TEST(SectionCard, TextsFollowTheLanguage) {
    SectionCardInputs inputs = box({SectionCut(0, 12500)});
    Harness harness(inputs);
    AppLocale::instance().setLanguage(AppLanguage::en);
    QCoreApplication::processEvents();
    EXPECT_EQ(harness.button(QStringLiteral("section-add"))->text(), QStringLiteral("Add plane (1/6)"));
    EXPECT_EQ(harness.button(QStringLiteral("section-0-flip"))->toolTip(),
              QStringLiteral("Show the other side"));
    EXPECT_FALSE(harness.caption(0).contains(QStringLiteral("gizli"))) << harness.caption(0).toStdString();
    // Six planes in English show the English limit text, and switching back to Turkish
    // retranslates the same button.
    std::vector<SectionCut> six(6, SectionCut(0, 1));
    harness.card->setInputs(box(six));
    EXPECT_EQ(harness.button(QStringLiteral("section-add"))->text(), QStringLiteral("At most 6 planes"));
    AppLocale::instance().setLanguage(AppLanguage::tr);
    QCoreApplication::processEvents();
    EXPECT_EQ(harness.button(QStringLiteral("section-add"))->text(), QStringLiteral("En çok 6 düzlem"));
}

}  // namespace
}  // namespace qv

int main(int argc, char** argv) {
    // The QApplication has to exist before the cards are built, so it is made before the tests are
    // set up.
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
