#pragma once

#include <QFrame>
#include <functional>

class QCheckBox;
class QLabel;
class QToolButton;

namespace qv {

class ElidedLabel;

// The colours the panel's widgets draw with, from the app's theme.
struct PanelColors {
    QColor text;
    QColor disabled;  // a hidden model's title
    QColor error;     // the load error
    QColor warning;   // the warning icon (the theme's tertiary colour)
    QColor errorContainer;
    QColor onErrorContainer;
    QColor card;
    QColor outline;
    QColor selectedRow;  // the active model's row
};

// One row of the model panel's list of open models [model-N]: the shown check box
// [model-visible-N], the model's title (bold for the active model, greyed while hidden) and the
// remove button [model-remove-N]. A press on the row activates the model. Stateless: setRow
// re-fills it in place. UI thread.
class ModelRow : public QFrame {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> activate;
        std::function<void(bool shown)> setShown;
        std::function<void()> remove;
    };

    explicit ModelRow(PanelColors colors, QWidget* parent = nullptr);

    // `title` is already the display title (no extension).
    void setRow(int index, const QString& title, bool shown, bool active, Actions actions);
    // Re-reads the translated tool tip.
    void retranslate();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    PanelColors colors_;
    Actions actions_;
    QCheckBox* shown_;
    ElidedLabel* title_;
    QToolButton* remove_;
};

}  // namespace qv
