#pragma once

#include <QWidget>
#include <optional>

#include "main/viewer_screen_state.h"

class QKeyEvent;
class QLabel;
class QPushButton;
class QToolButton;

namespace embedding {
class TextureRegistrar;
}

namespace qv {

class QuorVanelViewport;

// The main screen: the 3D viewport filling the window, a status line over its top left (loading,
// the one-line error, the status message, the active model with the frame rate) and an open button.
// All state lives in its ViewerScreenState; this widget shows it and forwards the user's intents.
// The side panel, cards and rail are not built yet. UI thread.
class ViewerScreen : public QWidget {
    Q_OBJECT
public:
    ViewerScreen(std::optional<QString> initialPath, ViewerServices services,
                 embedding::TextureRegistrar* textures, QWidget* parent = nullptr);
    ~ViewerScreen() override;

    ViewerScreenState* state() const { return state_; }
    QuorVanelViewport* viewport() const { return viewport_; }

    // Shows the about box over the screen and completes when it closes.
    QCoro::Task<> showAbout();

    // The status line's text for a state, translated: what the screen shows over the viewport.
    static QString statusText(const ViewerScreenState& state);

protected:
    void changeEvent(QEvent* event) override;
    // The screen is the shortcuts' focus element: keys that the focused child leaves unhandled
    // (the viewport's, or Escape and F1 out of a line edit) end here.
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    // Wires the viewport's selection callback's focus request and the application-wide handler of
    // keys pressed while no widget holds the focus.
    void installShortcuts();
    // The handler of a key that no widget receives: acts only while nothing has the focus, no modal
    // dialog or popup is open and this screen's window is the active one.
    bool onUnfocusedKey(QObject* receiver, QKeyEvent* event);
    friend class UnfocusedKeyFilter;
    // Until the model panel holds them: the guide and about buttons beside the open button.
    void addHelpButtons();
    // On a start whose guide is still unseen: opens the guide once the first frame is painted.
    void openGuideAfterFirstFrame();

    ViewerScreenState* state_;
    QuorVanelViewport* viewport_;
    QLabel* status_;
    QPushButton* openButton_;
    QToolButton* guideButton_ = nullptr;
    QToolButton* aboutButton_ = nullptr;
    bool shownOnce_ = false;
};

}  // namespace qv
