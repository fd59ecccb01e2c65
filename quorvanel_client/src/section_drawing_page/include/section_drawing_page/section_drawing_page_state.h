#pragma once

// The state of the section drawing page, apart from its widgets: the drawing shown, the view (scale
// and centre), the pointer's hover and the picked line with its info rows, the busy gate of requests
// for new drawings, and the texts the page shows. Every change emits changed(); the page repaints
// from it. UI thread.

#include <measure/mm_text.h>
#include <qcoro/qcorotask.h>
#include <section_drawing/section_drawing.h>

#include "section_drawing_page/drawing_measures.h"

#include <QMargins>
#include <QRectF>
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

using SharedDrawing = std::shared_ptr<const SectionDrawing>;

// One row of a picked part's info card: a Turkish label (translated when shown) and its value
// (shown as it is).
struct DrawingInfoRow {
    QString label;
    QString value;
    bool operator==(const DrawingInfoRow&) const = default;
};

// What the page asks of its owner. `nameOf` and `infoOf` are always given; every other callback may
// be empty, which hides the control that uses it. A callback answering a drawing may answer none
// (nothing changes). The owner reports its own failures; a callback that throws is treated as none.
struct SectionDrawingCallbacks {
    // Display name of a part by scene id, or none.
    std::function<std::optional<QString>(PartId id)> nameOf;
    // Info rows of a part; `planeParts` are the parts lying in the plane (the face fills' parts).
    std::function<QCoro::Task<std::vector<DrawingInfoRow>>(PartId id, std::vector<PartId> planeParts)> infoOf;
    // The ship-reference name of the current plane; the step bar shows only while it gives text.
    std::function<std::optional<QString>()> planeLabel;
    // The drawing of the previous (−1) or next (+1) frame or line.
    std::function<QCoro::Task<SharedDrawing>(int direction, double depthMm, bool farOnly)> stepPlane;
    // The drawing of the local section along the line from `start` to `end` (model mm), at right angles
    // to the drawing whose plane has the unit `normal`; `depthMm` as currentDepth().
    std::function<QCoro::Task<SharedDrawing>(std::array<double, 3> start, std::array<double, 3> end,
                                             std::array<double, 3> normal, double depthMm)>
        localSection;
    // View options and position numbers (drawing_view_options.cpp).
    // The same plane drawn again with another view depth (−1: the attached mode).
    std::function<QCoro::Task<SharedDrawing>(double depthMm, bool farOnly)> redraw;
    // The position-number rule of a part (none counts as seen).
    std::function<std::optional<PozMode>(PartId id)> pozModeOf;
    // The part kinds of the model with their rules, and a change of one kind's rule.
    std::function<std::vector<std::pair<QString, PozMode>>()> pozKinds;
    std::function<void(const QString& kind, PozMode mode)> setPozKind;
    // A section through a part, and back to the drawing before the last such section.
    std::function<QCoro::Task<SharedDrawing>(PartId id, double depthMm)> sectionAtPart;
    std::function<QCoro::Task<SharedDrawing>(double depthMm)> sectionBack;
};

class SectionDrawingPageState : public QObject {
    Q_OBJECT
public:
    static constexpr double kMinScale = 0.000001;
    static constexpr double kMaxScale = 10000;
    static constexpr double kPickPixels = 14;   // tap radius
    static constexpr double kHoverPixels = 12;  // hover radius

    SectionDrawingPageState(SharedDrawing drawing, std::optional<PartId> sourceId,
                            SectionDrawingCallbacks callbacks, QObject* parent = nullptr);

    const SharedDrawing& drawing() const { return drawing_; }
    const std::optional<PartId>& sourceId() const { return sourceId_; }
    const SectionDrawingCallbacks& callbacks() const { return callbacks_; }
    bool busy() const { return busy_; }
    bool open() const { return open_; }

    // --- View ---
    double scale() const { return scale_; }
    double centreX() const { return centreX_; }
    double centreY() const { return centreY_; }
    QSizeF canvasSize() const { return canvasSize_; }
    bool fitted() const { return fitted_; }
    // Canvas point (logical px) of a drawing point, and back.
    QPointF toScreen(double x, double y) const;
    QPointF toDrawing(QPointF canvasPoint) const;
    // Zooms by `factor` about a canvas point, which keeps showing the same drawing point; the scale
    // stays within kMinScale … kMaxScale.
    void zoomAt(QPointF canvasPoint, double factor);
    // Centres the drawing's bounds and scales them to fill the canvas with a margin: the part of the
    // canvas inside the fit margins, which the page sets to what its bars and rows cover.
    void fit();
    // The strips along the canvas's edges that the page's overlays cover (logical px); fitting keeps
    // the drawing out of them. A canvas left with no free area fits into the whole canvas. New
    // margins fit again a view that nothing has moved or tapped since it was fitted.
    void setFitMargins(QMarginsF margins);
    QMarginsF fitMargins() const { return fitMargins_; }
    // Records the canvas size; fits the first time both sides are above 0 after a new drawing.
    void layout(QSizeF size);
    // Moves the drawing by a canvas distance (a drag).
    void panBy(QPointF delta);
    // A pinch or drag: begin, then updates with the total scale factor since the beginning, its focal
    // point and the focal point's movement since the last update.
    void beginGesture();
    void updateGesture(QPointF focal, double totalScale, QPointF delta);

    // --- Drawings ---
    // Shows a new drawing (keeping the look options chosen), dropping every line-valued field; unless
    // `keepView`, the next layout fits it.
    void show(SharedDrawing drawing, bool keepView = false);
    // `drawing` with the shown drawing's touching, single and sight options (rebuilt from its inputs
    // when they differ and it can be rebuilt).
    SharedDrawing sameLook(SharedDrawing drawing) const;
    // The depth argument of requests: −1 in the attached mode, else the drawing's depth.
    double currentDepth() const;
    // Whether stepping is offered now (callbacks given and a plane label).
    bool canStep() const;
    std::optional<QString> planeLabel() const;
    // Asks for the previous or next plane; nothing while busy or when stepping is not offered.
    QCoro::Task<> stepPlane(int direction);

    // --- Pointer ---
    const std::optional<QPointF>& hoverPosition() const { return hoverPosition_; }
    const std::optional<int>& hoverLine() const { return hoverLine_; }
    const std::optional<int>& pickedLine() const { return pickedLine_; }
    // The pointer moved over the canvas (or left it: none).
    void setHoverPosition(std::optional<QPointF> position);
    void refreshHover();
    // A tap: picks the line within kPickPixels and loads its info.
    void tapAt(QPointF canvasPoint);
    QCoro::Task<> loadInfo();
    const std::vector<DrawingInfoRow>& info() const { return info_; }
    const std::optional<int>& infoLine() const { return infoLine_; }
    // Indices of the source part's lines, in line order (cached per drawing and source).
    const std::vector<int>& sourceLines() const;

    // --- Options ---
    bool partColours() const { return partColours_; }
    void setPartColours(bool on);
    const std::optional<QString>& notice() const { return notice_; }
    void setNotice(std::optional<QString> notice);

    // --- Texts (Turkish; the page translates them when it shows them) ---
    // "<name> · <size>" of the picked, else the hovered line; none without either.
    std::optional<QString> partText() const;
    // The info card's rows of the picked line: its info rows, then one row per bend of its part.
    std::vector<DrawingInfoRow> cardRows() const;
    // The status line: the notice, else the prompt of the layout.
    QString statusText(bool phone) const;
    // The size notice when the drawing shows fewer segments than existed.
    std::optional<QString> sizeNotice() const;

    // The page was closed: answers arriving later are dropped.
    void close();

    // --- Tools and measures (drawing_tools.cpp) ---
    static constexpr double kSectionMinMm = 20;      // shortest local-section line
    static constexpr double kStraightenShare = 0.052; // rise (of the length) below which it is made level
    DrawingTool tool() const { return tool_; }
    // Selects the tool, or deselects it when it is the active one; drops pending input and the notice,
    // keeps the measures.
    void setTool(DrawingTool tool);
    const std::vector<DrawingMeasure>& measures() const { return measures_; }
    const std::optional<DrawingSnap>& firstSnap() const { return firstSnap_; }
    const std::optional<int>& firstLine() const { return firstLine_; }
    const std::optional<DrawingPoint>& sectionStart() const { return sectionStart_; }
    const std::optional<DrawingSnap>& hoverSnap() const { return hoverSnap_; }
    // Measures or pending input to clear.
    bool canClear() const;
    // Empties the measures and the pending distance and angle input and the notice.
    void clearMeasures();
    // Drops the pending local-section start (the clear buttons' second step).
    void clearSectionStart();
    // Escape: drops pending input when there is some, else deselects the tool.
    void escape();
    // The drawing's snap, with the reference guides as a fallback for a plain line point or nothing.
    std::optional<DrawingSnap> snapAt(double x, double y, std::optional<DrawingPoint> from, double r) const;
    // Whether the page offers local sections (its owner can make them).
    bool canSection() const { return bool(callbacks_.localSection); }
    // Asks for the local section along the drawn line (drawing mm); nothing while busy or without
    // the callback, a notice when the line is too short or no section comes back.
    QCoro::Task<> sectionAlong(DrawingPoint start, DrawingPoint end);
    // The newest measure's result line, none without measures (Turkish pieces translated).
    std::optional<QString> resultText() const;
    // The prompt of the active tool (Turkish), none for `none`.
    std::optional<QString> toolPrompt() const;
    // Sections taken inside the page that can be gone back over, and the sources before them.
    int backCount() const { return backCount_; }
    const std::vector<std::optional<PartId>>& sourceHistory() const { return sourceHistory_; }
    // --- View options and position numbers (drawing_view_options.cpp) ---
    static constexpr double kBalloonMinPixels = 16;
    static constexpr int kBalloonsTried = 1500;
    static constexpr int kBalloonsPlaced = 120;
    static constexpr double kBalloonHeight = 15;
    static constexpr double kBalloonGuard = 1.5;
    bool showPoz() const { return showPoz_; }
    void setShowPoz(bool on);
    // The balloons to draw now, in placement order: longest parts first, none partly off the canvas
    // or over another; empty while position numbers are hidden or the canvas has no size.
    std::vector<DrawingBalloon> balloons() const;
    // Asks for the same plane at another depth (far-only: the drawing's unless given); the answer
    // keeps the look, the measures and the view and drops the pick. Nothing without `redraw` or
    // while busy.
    QCoro::Task<> setDepth(double depthMm, std::optional<bool> farOnly = std::nullopt);
    // Rebuilds the drawing at once with other look options (the drawing's own for those not given);
    // no request. Nothing when the drawing cannot be rebuilt.
    void setLook(std::optional<bool> touching, std::optional<bool> single = std::nullopt,
                 std::optional<bool> sight = std::nullopt);
    // Whether the section buttons' column shows (sectionAtPart given, and a pick or a way back).
    bool sectionButtonsShown() const;
    // A section through the picked line's part, then shown with that part highlighted.
    QCoro::Task<> sectionAtPicked();
    // Back to the drawing before the last section at a part.
    QCoro::Task<> sectionBack();

signals:
    void changed();

private:
    void clearLines();
    void clearToolInput();
    void toolTap(DrawingPoint at);

    SharedDrawing drawing_;
    std::optional<PartId> sourceId_;
    SectionDrawingCallbacks callbacks_;
    bool busy_ = false;
    bool open_ = true;

    double scale_ = 1;
    double centreX_ = 0;
    double centreY_ = 0;
    QSizeF canvasSize_;
    QMarginsF fitMargins_;
    bool fitted_ = false;
    bool viewAsFitted_ = false;  // fitted, and not panned, zoomed, tapped or stepped since
    double gestureScale_ = 1;

    std::optional<QPointF> hoverPosition_;
    std::optional<int> hoverLine_;
    std::optional<int> pickedLine_;
    std::vector<DrawingInfoRow> info_;
    std::optional<int> infoLine_;
    std::optional<QString> notice_;
    bool partColours_ = false;
    DrawingTool tool_ = DrawingTool::none;
    std::vector<DrawingMeasure> measures_;
    std::optional<DrawingSnap> firstSnap_;
    std::optional<int> firstLine_;
    std::optional<DrawingPoint> sectionStart_;
    std::optional<DrawingSnap> hoverSnap_;
    int backCount_ = 0;
    std::vector<std::optional<PartId>> sourceHistory_;
    bool showPoz_ = true;
    std::optional<PartId> ownSourceId_;

    struct SourceCache {
        const SectionDrawing* drawing = nullptr;
        std::optional<PartId> sourceId;
        std::vector<int> lines;
        bool valid = false;
    };
    mutable SourceCache sourceCache_;
};

}  // namespace qv
