// Snapping and the hover frame of the measuring tools on the synthesised midship cut (about 50,000
// segments) at 1920 × 1080. Prints per-query percentiles: `snapAt` with the hover radius at the
// fitted view (half the queries at line ends, where the snap work is densest, half anywhere), at an
// extreme zoom-out where every line is examined, and a whole hover frame (snap look-up, the cached
// lines image, the marks with a measure, a rubber line and a snap mark). Times are this thread's CPU
// time, so that other processes on a busy machine do not count; the wall-clock p99 is printed beside.

#include <section_drawing_page/drawing_painters.h>
#include <section_drawing_page/section_drawing_page_state.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>
#include <vector>

#include "midship_section.h"

namespace {

using qv::SharedDrawing;

constexpr QSize kScreen(1920, 1080);

qv::SectionDrawingCallbacks noCallbacks() {
    qv::SectionDrawingCallbacks c;
    c.nameOf = [](qv::PartId) { return std::optional<QString>(); };
    return c;
}

struct Figures {
    double p50 = 0, p99 = 0, max = 0;
    double wallP99 = 0;
};

// Milliseconds of CPU time this thread has used.
double threadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Times each call on the thread's CPU clock and on the wall clock.
class Timings {
public:
    void start() {
        cpu_ = threadMs();
        wall_.start();
    }
    void stop() {
        cpuMs_.push_back(threadMs() - cpu_);
        wallMs_.push_back(double(wall_.nsecsElapsed()) / 1e6);
    }
    Figures figures() const;

private:
    double cpu_ = 0;
    QElapsedTimer wall_;
    std::vector<double> cpuMs_, wallMs_;
};

double quantile(std::vector<double> ms, double q) {
    std::sort(ms.begin(), ms.end());
    return ms[std::min(ms.size() - 1, std::size_t(q * double(ms.size())))];
}

Figures Timings::figures() const {
    return {quantile(cpuMs_, 0.5), quantile(cpuMs_, 0.99), quantile(cpuMs_, 1), quantile(wallMs_, 0.99)};
}

void print(const char* name, const Figures& f, const char* goal, double limit, const char* extra = "") {
    std::printf(
        "%-46s CPU p50 %7.4f  p99 %7.4f  max %7.4f ms; wall p99 %7.4f ms  (goal p99 <= %s ms: %s)%s\n", name,
        f.p50, f.p99, f.max, f.wallP99, goal, f.p99 <= limit ? "met" : "MISSED", extra);
}

// Drawing points: half at line ends, half anywhere in the bounds.
std::vector<QPointF> queryPoints(const qv::SectionDrawing& d, int count) {
    std::mt19937 random(5);
    std::uniform_real_distribution<double> x(d.minX(), d.maxX()), y(d.minY(), d.maxY());
    std::uniform_int_distribution<std::size_t> line(0, d.lines().size() - 1);
    std::vector<QPointF> points;
    for (int i = 0; i < count; ++i) {
        if (i % 2) {
            const qv::DrawingLine& l = d.lines()[line(random)];
            points.emplace_back(l.x1 + 0.3, l.y1 - 0.2);
        } else {
            points.emplace_back(x(random), y(random));
        }
    }
    return points;
}

Figures timeSnaps(const qv::SectionDrawingPageState& state, const std::vector<QPointF>& points, double radius,
                  int& found) {
    Timings timings;
    found = 0;
    for (const QPointF& p : points) {
        timings.start();
        const std::optional<qv::DrawingSnap> s = state.snapAt(p.x(), p.y(), std::nullopt, radius);
        timings.stop();
        found += s.has_value();
    }
    return timings.figures();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const SharedDrawing drawing = std::make_shared<const qv::SectionDrawing>(
        qv::SectionDrawing::build(qv::bench::argsOf(qv::bench::midshipCut(440))));
    const qv::SectionDrawing& d = *drawing;
    std::printf("midship cut: %zu lines, %zu stored snaps, grid %d x %d\n", d.lines().size(),
                d.snaps().size(), d.grid().columns(), d.grid().rows());

    qv::SectionDrawingPageState state(drawing, std::nullopt, noCallbacks());
    state.layout(QSizeF(kScreen));
    const std::vector<QPointF> points = queryPoints(d, 20000);
    char extra[64];
    int found = 0;

    // Warm the per-thread stamps and caches once.
    timeSnaps(state, std::vector<QPointF>(points.begin(), points.begin() + 100), 12 / state.scale(), found);
    const Figures fit = timeSnaps(state, points, 12 / state.scale(), found);
    std::snprintf(extra, sizeof extra, "  found %.0f %%", 100.0 * found / double(points.size()));
    print("snapAt, fitted view, hover radius 12 px", fit, "0.3", 0.3, extra);
    const Figures tap = timeSnaps(state, points, 14 / state.scale(), found);
    print("snapAt, fitted view, tap radius 14 px", tap, "0.3", 0.3);

    // Zoomed out until the 12 px radius covers more than 4096 grid cells: every line is examined.
    const double outScale = state.scale() / 400;
    const double outRadius = 12 / outScale;
    const long cells = long(2 * outRadius / d.grid().cell() + 1) * long(2 * outRadius / d.grid().cell() + 1);
    const std::vector<QPointF> few(points.begin(), points.begin() + 2000);
    const Figures out = timeSnaps(state, few, outRadius, found);
    std::snprintf(extra, sizeof extra, "  (%ld+ cells > %ld)", std::min(cells, 40401L),
                  qv::SectionDrawing::kNearCellLimit);
    print("snapAt, extreme zoom-out, all lines", out, "5", 5, extra);

    // A hover frame while measuring: a finished distance, the first point of the next and the pointer
    // over a line end.
    QImage lines(kScreen, QImage::Format_RGB32);
    {
        qv::LinesPainter painter;
        QPainter p(&lines);
        painter.paint(p, drawing,
                      qv::DrawingView{state.scale(), state.centreX(), state.centreY(), QSizeF(kScreen)},
                      false);
    }
    state.setTool(qv::DrawingTool::distance);
    auto tapLineEnd = [&](std::size_t index) {
        const qv::DrawingLine& l = d.lines()[index];
        state.tapAt(state.toScreen(l.x1, l.y1));
    };
    tapLineEnd(10);
    tapLineEnd(d.lines().size() / 2);
    tapLineEnd(d.lines().size() / 3);
    std::printf("measures %zu, first point %s\n", state.measures().size(),
                state.firstSnap() ? "set" : "none");
    QImage frame(kScreen, QImage::Format_RGB32);
    std::mt19937 random(9);
    std::uniform_int_distribution<std::size_t> pick(0, d.lines().size() - 1);
    Timings timings;
    int snapped = 0;
    for (int i = 0; i < 1500; ++i) {
        const qv::DrawingLine& l = d.lines()[pick(random)];
        const QPointF at = state.toScreen(l.x2, l.y2) + QPointF(1, 1);
        timings.start();
        state.setHoverPosition(at);
        QPainter p(&frame);
        p.drawImage(QPointF(0, 0), lines);
        qv::paintMarks(p, state);
        p.end();
        timings.stop();
        snapped += state.hoverSnap().has_value();
    }
    std::snprintf(extra, sizeof extra, "  snapped %.0f %%", 100.0 * snapped / 1500.0);
    print("hover frame: measure + rubber line + snap mark", timings.figures(), "4", 4, extra);
    return 0;
}
