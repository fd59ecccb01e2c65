// The viewer screen's measuring: the measure bar in its region, the layout's measuring fact, and the
// viewport's measuring callbacks while a tool is active.
#include <viewport/quorvanel_viewport.h>

#include <QLayout>

#include "detached_task.h"
#include "main/measure_bar.h"
#include "main/viewer_layout.h"
#include "main/viewer_screen.h"

namespace qv {

void ViewerScreen::installMeasuring() {
    measureBar_ = new MeasureBar;
    region(ViewerRegion::measureBar)->layout()->addWidget(measureBar_);
    addLayoutFacts([this](ViewerLayoutFacts& facts) {
        facts.measuringToolActive = state_->measureSession().tool().has_value();
    });
    // Undo, clear and finish change the bar's size without a change of the state.
    connect(&state_->measureSession(), &MeasureSession::changed, this, &ViewerScreen::requestRefresh);
    // At once, not with the queued refresh: a tap right after a tool was chosen already measures.
    connect(state_, &ViewerScreenState::changed, this, &ViewerScreen::refreshMeasuring);
}

void ViewerScreen::refreshMeasuring() {
    ViewerScreenState* state = state_;
    MeasureBar::Inputs inputs;
    inputs.session = &state->measureSession();
    inputs.snapping = state->snapping();
    inputs.lastSnap = state->lastSnapKind();
    inputs.partsPicked = state->objectTapFirst() ? 1 : 0;
    inputs.pickKind = state->pickKind();
    inputs.pickHint = state->measureHint();
    inputs.onPickKind = [state](EntityKind kind) { state->setPickKind(kind); };
    inputs.onTool = [state](MeasureTool tool) { state->selectMeasureTool(tool); };
    inputs.onSnapping = [state](bool on) { state->setSnapping(on); };
    inputs.centres = state->circleCentres();
    inputs.onCentres = [state](bool on) { state->setCircleCentres(on); };
    inputs.angleMode = state->angleMode();
    inputs.onAngleMode = [state](AngleMode mode) { state->setAngleMode(mode); };
    inputs.onFaceOn = [state](MeasurementPtr measurement) {
        detail::runDetached(state->viewAngleFaceOn(std::move(measurement)));
    };
    measureBar_->setInputs(std::move(inputs));

    // Taps measure instead of selecting only while a tool is active.
    const bool measuring = state->measureSession().tool().has_value();
    if (measuring == measuring_) return;
    measuring_ = measuring;
    if (measuring) {
        QPointer<ViewerScreenState> guarded(state);
        viewport_->setMeasureTap([guarded](int x, int y) -> QCoro::Task<> {
            if (guarded) co_await guarded->onMeasureTap(x, y);
        });
        viewport_->setHover([guarded](std::optional<QPointF> position) {
            if (guarded) guarded->onHover(position);
        });
    } else {
        viewport_->setMeasureTap(nullptr);
        viewport_->setHover(nullptr);
    }
}

}  // namespace qv
