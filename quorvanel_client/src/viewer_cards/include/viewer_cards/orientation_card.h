#pragma once

#include <model_orientation/bow_axis.h>

#include <QFrame>
#include <functional>
#include <optional>

class QToolButton;

namespace qv {

// The card of bow-direction mode [orientation-card]: the question "Geminin başı hangi tarafta?" with
// its explanation and a "Sonra" button [orientation-cancel] on the left, and on the right four arrow
// buttons laid out as a cross [bow-plusY] on top, [bow-minusX] and [bow-plusX] in one row, [bow-minusY]
// below, for the model seen from the top. The button of `current` is shown selected (none with no
// bow yet). Built from its inputs; holds no state. UI thread.
class OrientationCard : public QFrame {
public:
    OrientationCard(std::optional<BowAxis> current, std::function<void(BowAxis axis)> chooseBow,
                    std::function<void()> cancel, QWidget* parent = nullptr);

    // The arrow button of an axis.
    QToolButton* arrow(BowAxis axis) const;
};

}  // namespace qv
