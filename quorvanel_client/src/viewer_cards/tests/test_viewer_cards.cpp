// The rail's button and column and the snack bar on their own: texts translated when shown, the
// narrow label, the active look, the badge, groups that take no room when empty, and one message at
// a time.
#include <gtest/gtest.h>
#include <l10n/app_locale.h>
#include <viewer_cards/rail_button.h>
#include <viewer_cards/rail_scroll.h>
#include <viewer_cards/snack_bar.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

namespace qv {
namespace {

RailColours colours() {
    RailColours c;
    c.tonal = QColor(40, 50, 60);
    c.onTonal = Qt::white;
    c.filled = QColor(120, 160, 255);
    c.onFilled = Qt::black;
    c.attention = QColor(240, 180, 90);
    c.onAttention = Qt::black;
    c.badge = Qt::red;
    c.onBadge = Qt::white;
    return c;
}

bool waitUntil(const std::function<bool()>& done, int ms = 3000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

TEST(RailButton, ShowsItsLabelUnderTheIconOnlyWhenNarrowAndTranslatesWhenShown) {
    RailButton button(QStringLiteral("frame-all"), QStringLiteral("fit_screen"), colours());
    button.setTexts(QStringLiteral("Tümünü göster"), QStringLiteral("Sığdır"));
    EXPECT_EQ(button.objectName(), QStringLiteral("frame-all"));
    EXPECT_EQ(button.toolTip(), QStringLiteral("Tümünü göster"));
    EXPECT_EQ(button.toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(button.size(), QSize(48, 44));
    button.setNarrow(true);
    EXPECT_EQ(button.toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_EQ(button.text(), QStringLiteral("Sığdır"));
    EXPECT_GT(button.height(), 44);

    AppLocale::instance().setLanguage(AppLanguage::en);
    QCoreApplication::processEvents();
    EXPECT_EQ(button.toolTip(), QStringLiteral("Fit all"));
    EXPECT_EQ(button.text(), QStringLiteral("Fit"));
    // The Turkish texts are kept, so switching back restores them.
    AppLocale::instance().setLanguage(AppLanguage::tr);
    QCoreApplication::processEvents();
    EXPECT_EQ(button.toolTip(), QStringLiteral("Tümünü göster"));
    EXPECT_EQ(button.toolTipText(), QStringLiteral("Tümünü göster"));
}

// The width of what is drawn on `background` in the rows [top, bottom) and the columns [left, right).
int inkWidth(const QImage& image, int top, int bottom, int left, int right, QColor background) {
    int first = -1, last = -1;
    for (int x = left; x < right; ++x)
        for (int y = top; y < bottom; ++y) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - background.red()) + std::abs(pixel.green() - background.green()) +
                    std::abs(pixel.blue() - background.blue()) >
                120) {
                if (first < 0) first = x;
                last = x;
                break;
            }
        }
    return first < 0 ? 0 : last - first + 1;
}

TEST(RailButton, TheNarrowLabelIsTenAndAHalfPixelsHigh) {
    const QString label = QStringLiteral("Hepsini göster, şimdi hepsini");
    RailButton button(QStringLiteral("show-all-objects"), QStringLiteral("visibility"), colours());
    button.setTexts(QStringLiteral("Hepsini göster"), label);
    button.setNarrow(true);
    button.setNarrowWidth(button.narrowWidthHint());
    button.show();
    QCoreApplication::processEvents();
    ASSERT_GT(button.width(), 100);
    // The label's line lies under the 22-pixel icon, centred with it in the 52-pixel height.
    const QImage drawn = button.grab().toImage();
    const int drawnWidth = inkWidth(drawn, 31, 47, 4, drawn.width() - 4, colours().tonal);

    // The same words in the same face at 11 pixels, the nearest whole size.
    QFont eleven = button.font();
    eleven.setPixelSize(11);
    eleven.setWeight(QFont::DemiBold);
    QImage reference(400, 30, QImage::Format_ARGB32);
    reference.fill(colours().tonal);
    {
        QPainter painter(&reference);
        painter.setFont(eleven);
        painter.setPen(Qt::white);
        painter.drawText(QPointF(10, 20), label);
    }
    const int elevenWidth = inkWidth(reference, 0, 30, 0, 400, colours().tonal);
    ASSERT_GT(elevenWidth, 100);
    EXPECT_NEAR(double(drawnWidth) / elevenWidth, 10.5 / 11, 0.012)
        << drawnWidth << " pixels drawn, " << elevenWidth << " at 11 pixels";
}

TEST(RailButton, ActiveFillsTheButtonAndTheBadgeShowsAPositiveCount) {
    RailButton button(QStringLiteral("notes"), QStringLiteral("sticky_note_2"), colours());
    button.resize(44, 44);
    const QImage tonal = button.grab().toImage();
    button.setActive(true);
    EXPECT_TRUE(button.active());
    const QImage filled = button.grab().toImage();
    // The corner of the button's face takes the filled colour.
    EXPECT_NE(tonal.pixelColor(22, 4), filled.pixelColor(22, 4));
    EXPECT_EQ(filled.pixelColor(22, 4).rgb(), colours().filled.rgb());

    button.show();
    EXPECT_FALSE(button.badge()->isVisible());
    EXPECT_EQ(button.badge()->objectName(), QStringLiteral("notes-badge"));
    button.setBadge(3);
    EXPECT_TRUE(button.badge()->isVisible());
    EXPECT_EQ(button.badge()->text(), QStringLiteral("3"));
    button.setBadge(0);
    EXPECT_FALSE(button.badge()->isVisible());
}

TEST(RailButton, AWideTextShowsBesideTheIconOnAWideScreenAndTheShortLabelWhenNarrow) {
    RailButton button(QStringLiteral("orientation-prompt"), QStringLiteral("explore"), colours());
    button.setTexts(QStringLiteral("Geminin başı hangi tarafta?"), QStringLiteral("Baş?"));
    button.setWideText(QStringLiteral("Geminin başı hangi tarafta?"));
    EXPECT_EQ(button.toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    EXPECT_EQ(button.text(), QStringLiteral("Geminin başı hangi tarafta?"));
    button.setNarrow(true);
    EXPECT_EQ(button.size(), QSize(60, 52));
    EXPECT_EQ(button.text(), QStringLiteral("Baş?"));
    EXPECT_EQ(button.toolTip(), QStringLiteral("Geminin başı hangi tarafta?"));
}

TEST(RailScroll, GroupsWithoutAShownButtonTakeNoRoomAndTheColumnScrollsWhenLow) {
    RailScroll rail;
    QWidget* first = rail.addGroup(QStringLiteral("a"));
    QWidget* second = rail.addGroup(QStringLiteral("b"));
    auto* one = new RailButton(QStringLiteral("one"), QStringLiteral("add"), colours());
    auto* two = new RailButton(QStringLiteral("two"), QStringLiteral("add"), colours());
    first->layout()->addWidget(one);
    second->layout()->addWidget(two);
    rail.updateGroups();
    // Two buttons of 44 with 8 between the groups.
    EXPECT_EQ(rail.sizeHint().height(), 44 + 8 + 44);
    two->hide();
    rail.updateGroups();
    EXPECT_TRUE(second->isHidden());
    EXPECT_EQ(rail.sizeHint().height(), 44);
    two->show();
    rail.updateGroups();
    EXPECT_FALSE(second->isHidden());

    // Too low for its column: the height it is given, widened by the scroll bar it then needs.
    const QSize low = rail.sizeFor(50);
    EXPECT_EQ(low.height(), 50);
    EXPECT_GT(low.width(), 48);
    EXPECT_EQ(rail.sizeFor(500), QSize(48, 96));
    rail.resize(low);
    rail.show();
    QCoreApplication::processEvents();
    EXPECT_GT(rail.widget()->height(), rail.viewport()->height());
    EXPECT_TRUE(rail.verticalScrollBar()->isVisible());
    rail.resize(rail.sizeFor(500));
    QCoreApplication::processEvents();
    EXPECT_FALSE(rail.verticalScrollBar()->isVisible());
}

TEST(RailButton, WithoutAnActionItIsDrawnDisabledAndStillExplainsItself) {
    RailButton button(QStringLiteral("frame-all"), QStringLiteral("fit_screen"), colours());
    button.setTexts(QStringLiteral("Tümünü göster"), QStringLiteral("Sığdır"));
    button.show();
    QCoreApplication::processEvents();
    const QImage enabled = button.grab().toImage();
    button.setEnabled(false);
    QCoreApplication::processEvents();
    const QImage disabled = button.grab().toImage();
    EXPECT_NE(enabled.pixelColor(24, 4), disabled.pixelColor(24, 4));
    EXPECT_EQ(button.toolTip(), QStringLiteral("Tümünü göster"));
    int clicks = 0;
    QObject::connect(&button, &QToolButton::clicked, [&] { ++clicks; });
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 0);
}

// A window with a widget filling it that counts the presses it gets, and a rail over its right part.
struct RailOverWidget {
    struct Beneath : QWidget {
        using QWidget::QWidget;
        void mousePressEvent(QMouseEvent* event) override {
            presses << event->position().toPoint();
            QWidget::mousePressEvent(event);
        }
        QList<QPoint> presses;
    };
    RailOverWidget() {
        window.resize(400, 300);
        beneath = new Beneath(&window);
        beneath->setGeometry(0, 0, 400, 300);
        rail = new RailScroll(&window);
        QWidget* group = rail->addGroup(QStringLiteral("tools"));
        button = new RailButton(QStringLiteral("one"), QStringLiteral("add"), colours());
        group->layout()->addWidget(button);
        card = new QLabel(QStringLiteral("kart"));
        card->setFixedSize(200, 60);
        rail->addCard(card);
        rail->updateGroups();
    }
    void place(int maxHeight) {
        const QSize size = rail->sizeFor(maxHeight);
        rail->setGeometry(400 - 16 - size.width(), 16, size.width(), size.height());
        window.show();
        waitUntil([&] { return window.isVisible(); });
        QCoreApplication::processEvents();
    }
    // A press at a point of the window, found by the window's own hit testing.
    void press(QPoint at) {
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        QCoreApplication::processEvents();
    }
    QWidget window;
    Beneath* beneath;
    RailScroll* rail;
    RailButton* button;
    QLabel* card;
};

TEST(RailScroll, PressesBesideItsItemsReachTheWidgetBeneath) {
    RailOverWidget scene;
    scene.place(500);
    int clicks = 0;
    QObject::connect(scene.button, &QToolButton::clicked, [&] { ++clicks; });
    // The column is as wide as the card; the button sits at its right edge.
    const QRect rail = scene.rail->geometry();
    ASSERT_EQ(rail.width(), 200);
    const QPoint besideButton = rail.topLeft() + QPoint(20, 20);
    scene.press(besideButton);
    EXPECT_EQ(scene.beneath->presses, QList<QPoint>{besideButton});
    const QPoint onButton = scene.button->mapTo(&scene.window, QPoint(24, 22));
    scene.press(onButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(scene.beneath->presses.size(), 1);
    // The card takes its own presses; a card that goes away gives its place back.
    const QPoint onCard = scene.card->mapTo(&scene.window, QPoint(10, 10));
    scene.press(onCard);
    EXPECT_EQ(scene.beneath->presses.size(), 1);
    scene.card->hide();
    scene.rail->updateGroups();
    QCoreApplication::processEvents();
    scene.press(onCard);
    EXPECT_EQ(scene.beneath->presses.size(), 2);
}

TEST(RailScroll, ALowRailScrollsAndItsScrollBarTakesThePointer) {
    RailOverWidget scene;
    for (const char* key : {"two", "three", "four"}) {
        auto* more = new RailButton(QLatin1String(key), QStringLiteral("add"), colours());
        scene.rail->widget()->findChild<QWidget*>(QStringLiteral("tools"))->layout()->addWidget(more);
    }
    scene.rail->updateGroups();
    // Four buttons and the card need 4 × 44 + 3 × 4 + 8 + 60 = 256; 120 is the least a rail gets.
    EXPECT_EQ(scene.rail->sizeHint().height(), 256);
    scene.place(120);
    ASSERT_EQ(scene.rail->height(), 120);
    QScrollBar* bar = scene.rail->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_TRUE(scene.rail->itemsRegion().contains(bar->geometry().center()));
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    // Scrolled to its end, the card shows and takes the pointer where it is now.
    const QPoint onCard = scene.card->mapTo(&scene.window, QPoint(10, 30));
    EXPECT_TRUE(scene.rail->geometry().contains(onCard));
    scene.press(onCard);
    EXPECT_TRUE(scene.beneath->presses.isEmpty());
}

TEST(SnackBar, ANewMessageReplacesTheShownOneAndItsOwnDurationEndsIt) {
    QWidget window;
    window.resize(400, 300);
    SnackBar bar(Qt::darkGray, Qt::white, 8, &window);
    window.show();
    int placed = 0;
    QObject::connect(&bar, &SnackBar::shownChanged, [&] { ++placed; });
    EXPECT_TRUE(bar.text().isEmpty());
    bar.showMessage(QStringLiteral("Kaydedildi"), std::chrono::milliseconds(60000));
    EXPECT_TRUE(bar.isVisible());
    EXPECT_EQ(bar.text(), QStringLiteral("Kaydedildi"));
    bar.showMessage(QStringLiteral("Silindi"), std::chrono::milliseconds(100));
    EXPECT_EQ(bar.text(), QStringLiteral("Silindi"));
    EXPECT_EQ(placed, 2);
    EXPECT_TRUE(waitUntil([&] { return !bar.isVisible(); }));
    EXPECT_EQ(placed, 3);
    EXPECT_TRUE(bar.text().isEmpty());
    // A dismissed bar stays hidden even after the old message's time.
    bar.showMessage(QStringLiteral("Bir"), std::chrono::milliseconds(100));
    bar.dismiss();
    QTest::qWait(150);
    EXPECT_FALSE(bar.isVisible());
}

// A queued message waits for the shown one (and one shown over it) to have its time, then shows for
// its own; with nothing shown it shows at once.
TEST(SnackBar, AQueuedMessageFollowsTheShownOne) {
    QWidget window;
    window.resize(400, 300);
    SnackBar bar(Qt::darkGray, Qt::white, 8, &window);
    window.show();
    bar.queueMessage(QStringLiteral("İlk"), std::chrono::milliseconds(60000));
    EXPECT_EQ(bar.text(), QStringLiteral("İlk"));
    bar.dismiss();

    bar.showMessage(QStringLiteral("Okundu"), std::chrono::milliseconds(60000));
    bar.queueMessage(QStringLiteral("Saklandı"), std::chrono::milliseconds(100));
    bar.showMessage(QStringLiteral("Kaydedildi"), std::chrono::milliseconds(100));
    EXPECT_EQ(bar.text(), QStringLiteral("Kaydedildi"));
    EXPECT_TRUE(waitUntil([&] { return bar.text() == QStringLiteral("Saklandı"); }));
    EXPECT_TRUE(waitUntil([&] { return !bar.isVisible(); }));

    // Dismissing drops what was queued.
    bar.showMessage(QStringLiteral("Bir"), std::chrono::milliseconds(100));
    bar.queueMessage(QStringLiteral("İki"), std::chrono::milliseconds(100));
    bar.dismiss();
    QTest::qWait(250);
    EXPECT_FALSE(bar.isVisible());
}

}  // namespace
}  // namespace qv

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
