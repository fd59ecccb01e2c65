// The drawing page's painting and hit testing on the synthesised midship cut (about 50,000
// segments) at 1920 × 1080: the lines layer at the fitted view and zoomed 8 times, a hover frame
// (the cached lines image plus the marks), and the line under the pointer.

#include <benchmark/benchmark.h>
#include <section_drawing_page/drawing_painters.h>
#include <section_drawing_page/section_drawing_page_state.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <random>

#include "midship_section.h"

namespace {

using qv::SharedDrawing;

const SharedDrawing& midship() {
    static const SharedDrawing drawing = std::make_shared<const qv::SectionDrawing>(
        qv::SectionDrawing::build(qv::bench::argsOf(qv::bench::midshipCut(440))));
    return drawing;
}

qv::SectionDrawingCallbacks noCallbacks() {
    qv::SectionDrawingCallbacks c;
    c.nameOf = [](qv::PartId) { return std::optional<QString>(); };
    return c;
}

constexpr QSize kScreen(1920, 1080);

// The fitted view, zoomed by `zoom` about the canvas centre.
qv::DrawingView viewAt(double zoom) {
    qv::SectionDrawingPageState state(midship(), std::nullopt, noCallbacks());
    state.layout(QSizeF(kScreen));
    state.zoomAt(QPointF(kScreen.width() / 2.0, kScreen.height() / 2.0), zoom);
    return qv::DrawingView{state.scale(), state.centreX(), state.centreY(), QSizeF(kScreen)};
}

void paintLinesLayer(benchmark::State& run, double zoom) {
    QImage image(kScreen, QImage::Format_RGB32);
    qv::LinesPainter painter;
    qv::DrawingView view = viewAt(zoom);
    {
        QPainter warm(&image);
        painter.paint(warm, midship(), view, false);  // prepares the per-drawing caches once
    }
    int step = 0;
    for (auto _ : run) {
        // A pan of one pixel each frame, as while dragging.
        view.centreX += ((step++ & 1) ? 1 : -1) / view.scale;
        QPainter p(&image);
        painter.paint(p, midship(), view, false);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    run.counters["lines"] = double(midship()->lines().size());
    run.counters["drawn"] = double(painter.stats().lines);
    run.counters["dashes"] = double(painter.stats().dashes);
}

void BM_LinesLayerAtFit(benchmark::State& run) {
    paintLinesLayer(run, 1);
}
BENCHMARK(BM_LinesLayerAtFit)->Unit(benchmark::kMillisecond);

void BM_LinesLayerZoom8(benchmark::State& run) {
    paintLinesLayer(run, 8);
}
BENCHMARK(BM_LinesLayerZoom8)->Unit(benchmark::kMillisecond);

// What a pointer move costs: the hover look-up, the cached lines image and the marks over it.
void BM_HoverFrame(benchmark::State& run) {
    qv::SectionDrawingPageState state(midship(), std::nullopt, noCallbacks());
    state.layout(QSizeF(kScreen));
    QImage lines(kScreen, QImage::Format_RGB32);
    {
        qv::LinesPainter painter;
        QPainter p(&lines);
        painter.paint(p, midship(),
                      qv::DrawingView{state.scale(), state.centreX(), state.centreY(), QSizeF(kScreen)},
                      false);
    }
    QImage frame(kScreen, QImage::Format_RGB32);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> x(0, kScreen.width()), y(0, kScreen.height());
    int hovered = 0, frames = 0;
    for (auto _ : run) {
        state.setHoverPosition(QPointF(x(random), y(random)));
        hovered += state.hoverLine().has_value();
        ++frames;
        QPainter p(&frame);
        p.drawImage(QPointF(0, 0), lines);
        qv::paintMarks(p, state);
        p.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
    run.counters["hovered"] = frames ? double(hovered) / frames : 0;
}
BENCHMARK(BM_HoverFrame)->Unit(benchmark::kMillisecond);

// The line under the pointer with the hover radius (12 px) at the fitted and the zoomed view.
void BM_LineAt(benchmark::State& run) {
    const qv::SectionDrawing& d = *midship();
    const double scale = viewAt(double(run.range(0))).scale;
    std::mt19937 random(11);
    std::uniform_real_distribution<double> x(d.minX(), d.maxX()), y(d.minY(), d.maxY());
    int found = 0, asked = 0;
    for (auto _ : run) {
        found += d.lineAt(x(random), y(random), 12 / scale).has_value();
        ++asked;
    }
    run.counters["found"] = asked ? double(found) / asked : 0;
}
BENCHMARK(BM_LineAt)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
