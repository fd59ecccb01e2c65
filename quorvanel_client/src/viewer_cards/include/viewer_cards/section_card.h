#pragma once

#include <model_orientation/bow_axis.h>
#include <section/section_cut.h>
#include <ship_reference/ship_reference.h>

#include <QFrame>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QScrollArea;
class QSlider;
class QToolButton;
class QVBoxLayout;

namespace qv {

// What the section card shows: the active model's bow and ship reference when known, the scene box
// in millimetres and the cuts in force.
struct SectionCardInputs {
    std::optional<BowAxis> bowAxis;
    std::optional<ShipReference> reference;
    SectionCut::Vec3 boxMinMm{};
    SectionCut::Vec3 boxMaxMm{};
    std::vector<SectionCut> cuts;
};

// What the card's controls run. Every edit hands the whole new cut list to `setSections`.
struct SectionCardActions {
    std::function<void(std::vector<SectionCut> cuts)> setSections;
    std::function<void()> add;
    // Opens the drawing of one cut; none: the card has no drawing buttons.
    std::function<void(int cutIndex)> openDrawing;
};

// The card that edits the viewer's section planes [section-card]: a column 280 wide that scrolls
// when the rail gives it less height than it needs. Per plane i, keyed "section-i-…": the axis
// switch (-axis-X/Y/Z), the position slider (-position), the turn and tilt sliders (-turn, -tilt)
// with their labels (-turn-label, -tilt-label), the caption of the hidden side (-label), the frame
// steps (-step-back, -step-forward; only when the plane has a ship-reference name), the drawing
// (-drawing), flip (-flip) and remove (-remove) buttons; then "section-add".
//
// The cuts live with the caller: the card only builds new lists from the inputs it holds. New inputs
// update the controls in place (a slider being dragged keeps the drag), and the plane blocks are
// built anew only when the number of planes changes. Texts go through qv::tr when shown; the
// reference's labels are the reference's. UI thread.
class SectionCard : public QFrame {
    Q_OBJECT
public:
    static constexpr int kMaxPlanes = 6;
    // The position slider's steps across the box.
    static constexpr int kPositionSteps = 10000;
    static constexpr int kMaxAngle = 75;

    SectionCard(SectionCardInputs inputs, SectionCardActions actions, QWidget* parent = nullptr);

    void setInputs(SectionCardInputs inputs);
    const SectionCardInputs& inputs() const { return inputs_; }
    bool hasDrawingButtons() const { return static_cast<bool>(actions_.openDrawing); }

    // --- What the controls do, on the inputs held ---
    // Hands the cut list with `cut` at `index` to setSections (an index outside the list: nothing).
    void replace(int index, const SectionCut& cut) const;
    // The ship-reference name of a straight plane ("FR 46+175"), when a reference and a bow are
    // known; else none.
    std::optional<QString> place(const SectionCut& cut) const;
    // The plane's caption (Turkish): which side it hides and where it lies.
    QString hidden(const SectionCut& cut) const;
    // The cut moved one frame, line or level forward (+1) or back (-1); unchanged without a
    // reference and a bow.
    SectionCut stepped(const SectionCut& cut, int direction) const;
    // The cut with a new turn or tilt (the other kept), pivoted at the box centre.
    SectionCut angled(const SectionCut& cut, std::optional<double> turnDeg,
                      std::optional<double> tiltDeg) const;
    // The cut through the box middle on `axis`, keeping the side it hides.
    SectionCut onAxis(const SectionCut& cut, int axis) const;
    // The position of a slider value, and the slider value of a position (clamped into the box);
    // none when the box is flat or not finite on the axis.
    std::optional<double> positionOfSlider(int axis, int value) const;
    std::optional<int> sliderOfPosition(int axis, double positionMm) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    struct PlaneBlock {
        QWidget* widget = nullptr;
        QToolButton* axes[3] = {};
        QSlider* position = nullptr;
        QLabel* turnLabel = nullptr;
        QSlider* turn = nullptr;
        QLabel* tiltLabel = nullptr;
        QSlider* tilt = nullptr;
        QLabel* caption = nullptr;
        QToolButton* stepBack = nullptr;
        QToolButton* stepForward = nullptr;
        QWidget* divider = nullptr;
    };

    void buildBlocks();
    PlaneBlock buildBlock(int index);
    void showBlock(int index);
    void showAdd();
    // The cut a control of plane `index` works on, from the inputs held now.
    const SectionCut* cutAt(int index) const;

    SectionCardInputs inputs_;
    SectionCardActions actions_;
    QScrollArea* scroll_ = nullptr;
    QWidget* column_ = nullptr;
    QVBoxLayout* blocksLayout_ = nullptr;
    std::vector<PlaneBlock> blocks_;
    QToolButton* add_ = nullptr;
};

}  // namespace qv
