// The measure overlay widget: which projection answers it takes, what it sends, when it listens
// anew, and its painting checked by sampled pixels on an offscreen image.
#include <gtest/gtest.h>
#include <l10n/app_locale.h>
#include <measure_overlay/measure_overlay.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <random>

#include "fake_viewport_channel.h"

namespace qv {
namespace {

using namespace qv::testing;
using measure_overlay::Item;
using measure_overlay::Tone;

class Overlay : public ::testing::Test {
protected:
    Overlay() {
        channel->responder = liveViewportReply;
        channel->held = {"query"};
        controller = awaitTask(QuorVanelViewportController::create(channel, 640, 480));
        overlay = std::make_unique<MeasureOverlay>(measure_overlay::PaintStyle{QFont(), QFont()});
        overlay->resize(320, 240);
    }

    // The projection queries sent so far.
    std::vector<std::size_t> projections() const { return channel->queriesOf(5); }
    void settle() { QCoreApplication::processEvents(); }

    std::shared_ptr<FakeViewportChannel> channel = std::make_shared<FakeViewportChannel>();
    std::unique_ptr<QuorVanelViewportController> controller;
    ModelScene scene;
    MeasureSession session;
    HoverPreviewValue hover;
    std::unique_ptr<MeasureOverlay> overlay;
};

TEST_F(Overlay, NothingToDrawSendsNoQueryAndClearsTheDrawing) {
    overlay->setInputs(controller.get(), &scene, &session, &hover);
    settle();
    EXPECT_TRUE(projections().empty());
    EXPECT_EQ(overlay->generation(), 1);
    EXPECT_TRUE(overlay->items().empty());
    EXPECT_TRUE(overlay->projections().empty());
}

TEST_F(Overlay, SendsAllLoopsInOneQueryAndDrawsOnlyTheNewestAnswer) {
    overlay->setInputs(controller.get(), &scene, &session, &hover);
    session.add(std::make_shared<const Measurement>(MeasureTool::distance,
                                                    std::vector<Vec3d>{{0, 0, 0}, {2000, 0, 0}}));
    ASSERT_EQ(projections().size(), 1u);
    // Four items (line, two markers, label with its anchor and the two points it names): five open
    // loops in scene metres.
    const auto& args = std::get<std::vector<double>>(channel->argument(projections()[0], "args"));
    EXPECT_EQ(std::vector<double>(args.begin(), args.begin() + 11),
              (std::vector<double>{5, 2, 0, 1, 0, 1, 0, 1, 0, 2, 0}));
    EXPECT_EQ(std::vector<double>(args.begin() + 11, args.begin() + 17),
              (std::vector<double>{0, 0, 0, 2, 0, 0}));

    // The camera moves while the first answer is pending: only the second answer is drawn.
    awaitTask(controller->orbit(0.1, 0));
    ASSERT_EQ(projections().size(), 2u);
    const std::vector<std::vector<ScreenPoint>> newest{
        {{10, 10}, {50, 10}}, {{10, 10}}, {{50, 10}}, {{30, 10}}, {{10, 10}, {50, 10}}};
    channel->answer(projections()[1], projectedLoopsReply(newest));
    settle();
    ASSERT_EQ(overlay->projections().size(), 4u);
    EXPECT_EQ(overlay->projections()[0][0], newest[0]);
    EXPECT_EQ(overlay->projections()[3][0], newest[3]);
    channel->answer(projections()[0],
                    projectedLoopsReply({{{1, 1}, {2, 2}}, {{1, 1}}, {{2, 2}}, {{3, 3}}, {{1, 1}, {2, 2}}}));
    settle();
    EXPECT_EQ(overlay->projections()[0][0], newest[0]);

    // A hover preview adds its items; an answer with a wrong loop count keeps the last drawing.
    auto preview = std::make_shared<HoverPreview>();
    preview->kind = SnapKind::vertex;
    preview->pointMm = Vec3d{0, 0, 0};
    preview->outlineMm = {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}};
    hover.set(preview);
    ASSERT_EQ(projections().size(), 3u);
    const auto& hoverArgs = std::get<std::vector<double>>(channel->argument(projections()[2], "args"));
    EXPECT_EQ(hoverArgs[0], 7);
    EXPECT_EQ(hoverArgs[11], 3);  // the fill's loop ...
    EXPECT_EQ(hoverArgs[12], 1);  // ... is closed
    channel->answer(projections()[2], projectedLoopsReply(newest));
    settle();
    EXPECT_EQ(overlay->items().size(), 4u);
    EXPECT_EQ(overlay->projections()[0][0], newest[0]);
}

TEST_F(Overlay, ListensAnewOnlyWhenAnInputObjectChanges) {
    overlay->setInputs(controller.get(), &scene, &session, &hover);
    session.add(
        std::make_shared<const Measurement>(MeasureTool::distance, std::vector<Vec3d>{{0, 0, 0}, {1, 0, 0}}));
    const std::size_t before = projections().size();
    ModelScene otherScene;
    overlay->setInputs(controller.get(), &otherScene, &session, &hover);
    EXPECT_EQ(projections().size(), before);  // a new scene alone does not project

    HoverPreviewValue otherHover;
    overlay->setInputs(controller.get(), &otherScene, &session, &otherHover);
    EXPECT_EQ(projections().size(), before + 1);
    hover.set(std::make_shared<HoverPreview>());  // the old value no longer reaches the overlay
    EXPECT_EQ(projections().size(), before + 1);
    otherHover.set(std::make_shared<HoverPreview>());
    EXPECT_EQ(projections().size(), before + 2);
}

TEST_F(Overlay, ManyItemsAreDrawnOnTheWidgetAsOnePainterDrawsThem) {
    // Enough measurements for the widget to paint them on its layer, in bands of rows at once.
    std::vector<MeasurementPtr> measurements;
    for (int i = 0; i < 24; ++i)
        measurements.push_back(std::make_shared<const Measurement>(
            MeasureTool::distance, std::vector<Vec3d>{{0, 0, double(i)}, {1000, 0, double(i)}}));
    session.restore(measurements);
    overlay->setInputs(controller.get(), &scene, &session, &hover);
    ASSERT_FALSE(projections().empty());
    const auto& args = std::get<std::vector<double>>(channel->argument(projections().back(), "args"));
    std::mt19937 random(5);
    std::uniform_real_distribution<double> x(-10, 330), y(-10, 250);
    std::vector<std::vector<ScreenPoint>> loops(static_cast<std::size_t>(args[0]));
    for (std::size_t i = 0; i < loops.size(); ++i)
        for (int k = 0; k < int(args[1 + 2 * i]); ++k) loops[i].push_back({x(random), y(random)});
    channel->answer(projections().back(), projectedLoopsReply(loops));
    settle();
    ASSERT_GE(overlay->items().size(), measure_overlay::kBandsFrom);

    const QImage shown = overlay->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage expected(overlay->size(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::transparent);
    QPainter painter(&expected);
    painter.setClipRect(expected.rect());  // keeps the painting on this one painter
    measure_overlay::paint(painter, overlay->size(), overlay->items(), overlay->projections(), 1,
                           measure_overlay::PaintStyle{QFont(), QFont()});
    painter.end();
    int drawn = 0;
    for (int py = 0; py < expected.height(); ++py)
        for (int px = 0; px < expected.width(); ++px) drawn += qAlpha(expected.pixel(px, py)) != 0;
    EXPECT_GT(drawn, expected.width() * expected.height() / 10);
    EXPECT_TRUE(shown == expected);
}

TEST_F(Overlay, LabelsPiledOnOnePlaceAreKeptApartAndTiedToTheirPoints) {
    std::vector<MeasurementPtr> measurements;
    for (int i = 0; i < 20; ++i)
        measurements.push_back(std::make_shared<const Measurement>(
            i % 2 ? MeasureTool::distance : MeasureTool::angle,
            i % 2 ? std::vector<Vec3d>{{0, 0, double(i)}, {1000 + 10.0 * i, 0, 0}}
                  : std::vector<Vec3d>{{1000, 0, double(i)}, {0, 0, 0}, {0, 800 + 10.0 * i, 0}}));
    session.restore(measurements);
    overlay->resize(640, 480);
    overlay->setInputs(controller.get(), &scene, &session, &hover);
    ASSERT_FALSE(projections().empty());
    // Every point lands within 3 px of (300, 240): an overview from far away.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> jitter(-3, 3);
    const auto& args = std::get<std::vector<double>>(channel->argument(projections().back(), "args"));
    std::vector<std::vector<ScreenPoint>> loops(static_cast<std::size_t>(args[0]));
    for (std::size_t i = 0; i < loops.size(); ++i)
        for (int k = 0; k < int(args[1 + 2 * i]); ++k) loops[i].push_back({300 + jitter(random), 240 + jitter(random)});
    channel->answer(projections().back(), projectedLoopsReply(loops));
    settle();
    ASSERT_EQ(overlay->items().size(), overlay->projections().size());

    const measure_overlay::PaintStyle style{QFont(), QFont()};
    const auto placed =
        measure_overlay::placeLabels(overlay->size(), overlay->items(), overlay->projections(), 1, style);
    std::vector<QRectF> boxes;
    int leaders = 0;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        if (!placed[i]) continue;
        ASSERT_EQ(overlay->items()[i].kind, measure_overlay::Kind::label);
        const QRectF box = placed[i]->box;
        EXPECT_TRUE(QRectF(overlay->rect()).contains(box));
        for (const QRectF& other : boxes) EXPECT_FALSE(box.intersects(other)) << i;
        if (placed[i]->leader) {
            ++leaders;
            // The leader runs from the box's edge to the label's own point.
            const ScreenPoint& anchor = overlay->projections()[i][0][0];
            EXPECT_NEAR(placed[i]->leader->p2().x(), anchor[0], 1e-9);
            EXPECT_NEAR(placed[i]->leader->p2().y(), anchor[1], 1e-9);
            EXPECT_LE(std::abs(placed[i]->leader->p1().x() - box.center().x()), box.width() / 2 + 1e-9);
            EXPECT_LE(std::abs(placed[i]->leader->p1().y() - box.center().y()), box.height() / 2 + 1e-9);
        }
        boxes.push_back(box);
    }
    EXPECT_EQ(boxes.size(), 20u);  // room for all of them on this canvas
    EXPECT_GE(leaders, 19);        // all but the first were moved aside
    // The first label keeps its own place: it met nothing.
    const auto first = std::find_if(placed.begin(), placed.end(), [](const auto& p) { return p.has_value(); });
    EXPECT_FALSE((*first)->leader);
}

TEST_F(Overlay, ALabelIsDrawnOnlyWhileSomethingItNamesIsOnScreen) {
    session.add(std::make_shared<const Measurement>(MeasureTool::distance,
                                                    std::vector<Vec3d>{{0, 0, 0}, {2000, 0, 0}}));
    overlay->resize(320, 240);
    overlay->setInputs(controller.get(), &scene, &session, &hover);
    const measure_overlay::PaintStyle style{QFont(), QFont()};
    struct Row {
        const char* name;
        ScreenPoint anchor, firstEnd, secondEnd;
        bool drawn;
    };
    const Row rows[] = {
        {"all off screen, to the left", {-300, 100}, {-500, 100}, {-100, 100}, false},
        {"all off screen, above", {100, -400}, {50, -900}, {150, 100 - 200}, false},
        {"anchor off, one end shown", {-300, 100}, {-500, 100}, {60, 100}, true},
        {"all shown", {100, 100}, {50, 100}, {150, 100}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        awaitTask(controller->orbit(0.01, 0));  // a new projection
        const std::vector<std::vector<ScreenPoint>> loops{{row.firstEnd, row.secondEnd},
                                                          {row.firstEnd},
                                                          {row.secondEnd},
                                                          {row.anchor},
                                                          {row.firstEnd, row.secondEnd}};
        channel->answer(projections().back(), projectedLoopsReply(loops));
        settle();
        ASSERT_EQ(overlay->projections().size(), 4u);
        const auto placed =
            measure_overlay::placeLabels(overlay->size(), overlay->items(), overlay->projections(), 1, style);
        ASSERT_EQ(placed.size(), 4u);
        EXPECT_EQ(placed[3].has_value(), row.drawn);
        if (row.drawn && (row.anchor[0] < 0 || row.anchor[1] < 0)) {
            // Clamped to the border, with a leader towards its point off screen.
            ASSERT_TRUE(placed[3]->leader);
            EXPECT_EQ(placed[3]->box.left(), 4);
            EXPECT_EQ(placed[3]->leader->p2(), QPointF(row.anchor[0], row.anchor[1]));
        }
        // Nothing of the label is painted when it is left out: with every point off screen the
        // overlay stays empty.
        if (!row.drawn) {
            const QImage image = overlay->grab().toImage();
            int painted = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) painted += qAlpha(image.pixel(x, y)) != 0;
            EXPECT_EQ(painted, 0);
        }
    }
}

// --- Painting ---

constexpr QRgb kBackground = 0xFFFFFFFF;

class Painting : public ::testing::Test {
protected:
    QImage paint(const std::vector<Item>& items, const measure_overlay::ItemProjections& projected,
                 double ratio = 1, QSize size = QSize(400, 200)) {
        QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(kBackground);
        QPainter painter(&image);
        measure_overlay::paint(painter, size, items, projected, ratio, style);
        return image;
    }
    static bool isColour(const QImage& image, int x, int y, QRgb colour, int tolerance = 24) {
        const QColor c = image.pixelColor(x, y);
        const QColor want = QColor::fromRgba(colour);
        return std::abs(c.red() - want.red()) <= tolerance &&
               std::abs(c.green() - want.green()) <= tolerance &&
               std::abs(c.blue() - want.blue()) <= tolerance;
    }
    static bool isDark(const QImage& image, int x, int y) { return image.pixelColor(x, y).lightness() < 60; }
    static Item label(const QString& text, bool away) {
        return Item::label({0, 0, 0}, text, away ? std::optional<Vec3d>(Vec3d{1, 0, 0}) : std::nullopt);
    }

    measure_overlay::PaintStyle style{[] {
                                          QFont f;
                                          f.setPixelSize(22);
                                          return f;
                                      }(),
                                      [] {
                                          QFont f;
                                          f.setPixelSize(14);
                                          return f;
                                      }()};
};

TEST_F(Painting, ALabelNearTheRightEdgeStaysFourPixelsInside) {
    const QImage image = paint({label(QStringLiteral("12345 mm"), false)}, {{{{395, 100}}}});
    // The small box would start at 403; it is pulled left so its right edge is at 396.
    EXPECT_TRUE(isDark(image, 394, 90));
    EXPECT_TRUE(isColour(image, 398, 90, kBackground, 2));
    EXPECT_TRUE(isColour(image, 399, 90, kBackground, 2));
}

TEST_F(Painting, LargeLabelFarFromItsAwayPointSmallBelowThat) {
    const QString text = QStringLiteral("90°");
    QFont bold = style.largeTitle;
    bold.setWeight(QFont::Bold);
    const double largeHeight = QFontMetricsF(bold).boundingRect(QRectF(), Qt::AlignLeft, text).height() + 12;
    const double smallHeight =
        QFontMetricsF(style.largeLabel).boundingRect(QRectF(), Qt::AlignLeft, text).height() + 6;
    struct Row {
        const char* name;
        double gap;  // |P - A|, A straight below P at (200, 100 + gap)
        bool large;
    };
    for (const Row& row : {Row{"30 px away: large", 30, true}, Row{"26 px away: large", 26, true},
                           Row{"20 px away: small", 20, false}}) {
        SCOPED_TRACE(row.name);
        const QImage image = paint({label(text, true)}, {{{{200, 100}}, {{200, 100 + row.gap}}}});
        if (row.large) {
            // Pushed up, away from A: the box ends 10 px above P and is centred on x = 200.
            EXPECT_TRUE(isColour(image, 200, 92, kBackground, 2));
            EXPECT_TRUE(isColour(image, 200, 89, 0xFFFFD54F, 60));  // the border
            EXPECT_TRUE(isDark(image, 200, int(90 - largeHeight + 4)));
            EXPECT_TRUE(isColour(image, 200, int(90 - largeHeight - 3), kBackground, 2));
        } else {
            // Right of P and above it: the box spans x from 208 and ends 4 px above P.
            EXPECT_TRUE(isColour(image, 205, 93, kBackground, 2));
            EXPECT_TRUE(isDark(image, 220, 95));  // in the padding below the text, clear of the corners
            EXPECT_TRUE(isDark(image, 220, int(96 - smallHeight + 1)));
            EXPECT_TRUE(isColour(image, 220, int(96 - smallHeight - 3), kBackground, 2));
        }
    }
}

TEST_F(Painting, EachSnapKindHasItsMarkerShape) {
    const QRgb colour = measure_overlay::toneColour(Tone::result);
    struct Row {
        const char* name;
        std::optional<SnapKind> snap;
        std::vector<QPoint> inColour;   // offsets from the point drawn in the tone's colour
        std::vector<QPoint> untouched;  // offsets left as the background
    };
    const Row rows[] = {
        {"dot", std::nullopt, {{0, 0}, {2, 0}}, {{7, 0}, {0, 7}}},
        {"face dot", SnapKind::face, {{0, 0}, {1, 0}}, {{6, 0}, {0, 6}}},
        {"vertex square", SnapKind::vertex, {{7, 0}, {-8, 0}, {0, 7}, {7, 7}}, {{0, 0}, {11, 0}}},
        {"edge circle", SnapKind::edge, {{6, 0}, {-6, 0}, {0, 6}}, {{0, 0}, {6, 6}, {10, 0}}},
        {"midpoint triangle", SnapKind::midpoint, {{0, -10}, {0, 6}, {5, 6}}, {{0, 0}, {0, -15}, {10, -8}}},
        {"centre circle and cross",
         SnapKind::center,
         {{0, 0}, {8, 0}, {11, 0}, {0, -11}},
         {{3, 3}, {15, 0}, {-9, -9}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QImage image = paint({Item::marker({0, 0, 0}, Tone::result, row.snap)}, {{{{100, 100}}}});
        for (const QPoint& d : row.inColour)
            EXPECT_TRUE(isColour(image, 100 + d.x(), 100 + d.y(), colour)) << d.x() << "," << d.y();
        for (const QPoint& d : row.untouched)
            EXPECT_TRUE(isColour(image, 100 + d.x(), 100 + d.y(), kBackground, 2)) << d.x() << "," << d.y();
    }
}

TEST_F(Painting, LinesHaveADarkRimAndFillsTheirWash) {
    const QRgb colour = measure_overlay::toneColour(Tone::first);
    const QImage image =
        paint({Item::line({}, Tone::first, 5), Item::fill({{}}, Tone::hover, true)},
              {{{{20, 50.5}, {200, 50.5}}}, {{{250, 20}, {350, 20}, {350, 120}, {250, 120}}}});
    EXPECT_TRUE(isColour(image, 100, 50, colour, 8));
    // The line covers rows 48 to 52; the under-stroke one pixel more on each side.
    EXPECT_TRUE(isDark(image, 100, 53));
    EXPECT_TRUE(isDark(image, 100, 47));
    EXPECT_TRUE(isColour(image, 100, 55, kBackground, 2));
    // Inside the fill: the hover colour at 22 % over white; its edge in the full colour.
    const QColor hover = QColor::fromRgba(measure_overlay::toneColour(Tone::hover));
    const QColor inside = image.pixelColor(300, 70);
    EXPECT_NEAR(inside.red(), 255 - 0.22 * (255 - hover.red()), 2);
    EXPECT_TRUE(isColour(image, 250, 70, measure_overlay::toneColour(Tone::hover), 8));
}

TEST_F(Painting, DenseLoopsKeepTheirShapeAndTheirEnds) {
    const QRgb colour = measure_overlay::toneColour(Tone::second);
    // A line of 2000 points, most of them closer than a pixel, ending 0.3 px past the one before.
    std::vector<ScreenPoint> dense;
    for (int i = 0; i <= 1999; ++i) dense.push_back({20 + i * 0.09, 50.5});
    dense.push_back({dense.back()[0] + 0.3, 50.5});
    // A circle of 400 points and 30 px radius.
    std::vector<ScreenPoint> circle;
    for (int i = 0; i < 400; ++i)
        circle.push_back({300 + 30 * std::cos(i * 2 * M_PI / 400), 100 + 30 * std::sin(i * 2 * M_PI / 400)});
    const QImage image =
        paint({Item::line({}, Tone::second, 3), Item::fill({{}}, Tone::second, true)}, {{dense}, {circle}});
    EXPECT_TRUE(isColour(image, 30, 50, colour, 8));
    EXPECT_TRUE(isColour(image, 199, 50, colour, 30));       // the line reaches its last point (200.2)
    EXPECT_FALSE(isColour(image, 202, 50, kBackground, 2));  // its round end cap
    EXPECT_TRUE(isColour(image, 206, 50, kBackground, 2));
    EXPECT_TRUE(isColour(image, 330, 100, colour, 30));  // the circle's edge
    EXPECT_TRUE(isColour(image, 300, 135, kBackground, 2));
    EXPECT_FALSE(isColour(image, 300, 100, kBackground, 2));  // washed inside
}

TEST_F(Painting, LongLinesAndGentleCurvesStayWholeAndRound) {
    const QRgb colour = measure_overlay::toneColour(Tone::result);
    // A long diagonal segment, drawn in pieces, and a wide shallow arc of many points, drawn through
    // fewer: both without gaps along their middle, the segment with its round ends.
    const std::vector<ScreenPoint> diagonal{{10.3, 190.2}, {390.7, 10.9}};
    std::vector<ScreenPoint> arc;
    for (int i = 0; i <= 200; ++i) {
        const double a = M_PI * (0.3 + 0.4 * i / 200.0);
        arc.push_back({200 + 300 * std::cos(a), 330 - 300 * std::sin(a)});
    }
    const QImage image = paint({Item::line({}, Tone::result, 3)}, {{diagonal}});
    const QImage curve = paint({Item::line({}, Tone::result, 3)}, {{arc}});
    for (double t = 0.02; t < 1; t += 0.01) {
        const QPointF p = QPointF(10.3, 190.2) + t * QPointF(380.4, -179.3);
        EXPECT_TRUE(isColour(image, int(std::floor(p.x())), int(std::floor(p.y())), colour, 40))
            << t << " "
            << image.pixelColor(int(std::floor(p.x())), int(std::floor(p.y()))).name().toStdString() << " at "
            << p.x() << "," << p.y();
    }
    for (int i = 5; i <= 195; i += 5) {
        const double a = M_PI * (0.3 + 0.4 * i / 200.0);
        const int x = int(std::floor(200 + 300 * std::cos(a))), y = int(std::floor(330 - 300 * std::sin(a)));
        EXPECT_TRUE(isColour(curve, x, y, colour, 40)) << i;
    }
    // The round start cap of the diagonal reaches past its first point, against the line's direction.
    EXPECT_FALSE(isColour(image, 9, 191, kBackground, 2));
    EXPECT_TRUE(isColour(image, 4, 194, kBackground, 2));
}

TEST_F(Painting, PhysicalPointsAreDividedByTheDevicePixelRatio) {
    const QRgb colour = measure_overlay::toneColour(Tone::result);
    const QImage image = paint({Item::marker({0, 0, 0}, Tone::result, SnapKind::edge)}, {{{{200, 100}}}}, 2);
    // Logical (100, 50): the circle of radius 6 logical is 12 physical pixels out.
    EXPECT_TRUE(isColour(image, 200 + 12, 100, colour));
    EXPECT_TRUE(isColour(image, 200, 100, kBackground, 2));
    EXPECT_TRUE(isColour(image, 400 + 12, 200, kBackground, 2));
}

TEST_F(Painting, ManyItemsPaintedInBandsAtOnceGiveTheSamePixelsAsOnePainter) {
    // Enough items of every kind, spread over the canvas, to be painted in bands of rows by several
    // painters; lines, fills, markers and labels cross the bands' edges.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> x(-20, 420), y(-20, 320);
    std::vector<Item> items;
    measure_overlay::ItemProjections projected;
    const SnapKind kinds[] = {SnapKind::face, SnapKind::vertex, SnapKind::edge, SnapKind::midpoint,
                              SnapKind::center};
    for (int i = 0; i < 40; ++i) {
        std::vector<ScreenPoint> polyline;
        for (int k = 0; k < 2 + i % 5; ++k) polyline.push_back({x(random), y(random)});
        items.push_back(Item::line({}, i % 2 ? Tone::result : Tone::first, 2.5 + i % 3));
        projected.push_back({polyline});
        std::vector<ScreenPoint> loop;
        const ScreenPoint centre{x(random), y(random)};
        for (int k = 0; k < 60; ++k)
            loop.push_back(
                {centre[0] + 25 * std::cos(k * M_PI / 30), centre[1] + 15 * std::sin(k * M_PI / 30)});
        items.push_back(Item::fill({{}}, i % 3 ? Tone::second : Tone::hover, i % 2 == 0));
        projected.push_back({loop});
        items.push_back(Item::marker({0, 0, 0}, Tone::result,
                                     i % 6 == 5 ? std::nullopt : std::optional<SnapKind>(kinds[i % 5])));
        projected.push_back({{{x(random), y(random)}}});
        items.push_back(
            label((i % 2 ? QStringLiteral("R %1.5 mm") : QStringLiteral("%1.5°")).arg(i * 37), i % 2 == 0));
        projected.push_back({{{x(random), y(random)}}, {{x(random), y(random)}}});
    }
    ASSERT_GE(items.size(), measure_overlay::kBandsFrom);
    const QSize size(400, 300);
    QImage inBands(size, QImage::Format_ARGB32_Premultiplied);
    QImage inOne(size, QImage::Format_ARGB32_Premultiplied);
    inBands.fill(kBackground);
    inOne.fill(kBackground);
    {
        QPainter painter(&inBands);
        measure_overlay::paint(painter, size, items, projected, 1, style);
    }
    {
        // A clip already set keeps the painting on this one painter.
        QPainter painter(&inOne);
        painter.setClipRect(QRect(QPoint(0, 0), size));
        measure_overlay::paint(painter, size, items, projected, 1, style);
    }
    int drawn = 0;
    for (int py = 0; py < size.height(); ++py)
        for (int px = 0; px < size.width(); ++px)
            drawn += inOne.pixel(px, py) != QColor::fromRgba(kBackground).rgba();
    EXPECT_GT(drawn, size.width() * size.height() / 4);
    EXPECT_TRUE(inBands == inOne);
}

// A label is painted in the screen's language: on the English screen "kesişiyor" is painted as
// "intersecting" is, and the Turkish screen keeps it.
TEST_F(Painting, LabelsArePaintedInTheCurrentLanguage) {
    const measure_overlay::ItemProjections at = {{{{120, 100}}}};
    const QImage turkish = paint({label(QStringLiteral("kesişiyor"), false)}, at);
    const QImage english = paint({label(QStringLiteral("intersecting"), false)}, at);
    EXPECT_FALSE(turkish == english);
    AppLocale::instance().setLanguage(AppLanguage::en);
    const QImage translated = paint({label(QStringLiteral("kesişiyor"), false)}, at);
    AppLocale::instance().setLanguage(AppLanguage::tr);
    EXPECT_TRUE(translated == english);
    EXPECT_TRUE(paint({label(QStringLiteral("kesişiyor"), false)}, at) == turkish);
}

}  // namespace
}  // namespace qv

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
