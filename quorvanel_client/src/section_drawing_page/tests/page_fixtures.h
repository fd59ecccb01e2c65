/*
 * Helpers for the drawing page tests: builders for lines, frames, polygons and whole drawings, a
 * Gate whose open() releases callbacks waiting on its opened signal, and runUntil, which pumps the
 * Qt event loop until a condition holds or time runs out.
 */
#pragma once

// Small drawings and a hand-opened answer for the drawing page's tests.

#include <qcoro/qcorosignal.h>
#include <section_drawing_page/section_drawing_page_state.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <cmath>
#include <numbers>

namespace qv::test {

// Every line gets the same fixed colour; id, cut and far are left as given.
inline DrawingLine line(double x1, double y1, double x2, double y2, PartId id = 1, bool cut = true,
                        bool far = false) {
    DrawingLine l;
    l.x1 = x1;
    l.y1 = y1;
    l.x2 = x2;
    l.y2 = y2;
    l.id = id;
    l.cut = cut;
    l.far = far;
    l.color = 0x3366CC;
    return l;
}

inline DrawingFrame frame(QString hName = QStringLiteral("SANCAK"), QString vName = QStringLiteral("ÜST")) {
    DrawingFrame f;
    f.hName = std::move(hName);
    f.vName = std::move(vName);
    return f;
}

// A negative total or shown stands for the number of lines given.
inline SharedDrawing drawingOf(std::vector<DrawingLine> lines, std::int64_t total = -1,
                               std::int64_t shown = -1, std::set<PartId> hollow = {}) {
    const auto count = std::int64_t(lines.size());
    return std::make_shared<const SectionDrawing>(QStringLiteral("Kesit çizimi · X = 1.000 m"), frame(),
                                                  std::move(lines), total < 0 ? count : total,
                                                  shown < 0 ? count : shown, std::move(hollow));
}

// The lines of a polygon with `steps` sides on a circle (closed), or of `steps` sides over `sweepDeg`.
inline std::vector<DrawingLine> arcLines(double cx, double cy, double r, double sweepDeg, int steps,
                                         PartId id) {
    std::vector<DrawingLine> out;
    // When closed, the last side's end angle is set to exactly 0, so the polygon ends on its first
    // point. Example: steps 4 with a 360° sweep put vertices at 0°, 90°, 180° and 270°, and the
    // last side goes back to 0°.
    const bool closed = sweepDeg >= 360;
    for (int i = 0; i < steps; ++i) {
        const double a = sweepDeg * i / steps * std::numbers::pi / 180;
        const double b = closed && i + 1 == steps ? 0 : sweepDeg * (i + 1) / steps * std::numbers::pi / 180;
        out.push_back(
            line(cx + r * std::cos(a), cy + r * std::sin(a), cx + r * std::cos(b), cy + r * std::sin(b), id));
    }
    return out;
}

inline std::vector<DrawingLine> rectangle(double x0, double y0, double w, double h, PartId id) {
    return {line(x0, y0, x0 + w, y0, id), line(x0 + w, y0, x0 + w, y0 + h, id),
            line(x0 + w, y0 + h, x0, y0 + h, id), line(x0, y0 + h, x0, y0, id)};
}

// An answer the test hands over when it wants: callbacks await open().
class Gate : public QObject {
    Q_OBJECT
public:
    void open() { emit opened(); }
signals:
    void opened();
};

// Events are processed in slices of up to 5 ms; done() is asked once more at the end, so a timeout
// reports false.
inline bool runUntil(const std::function<bool()>& done, int milliseconds = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

}  // namespace qv::test
