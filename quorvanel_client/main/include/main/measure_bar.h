#pragma once

#include <measure/measure_session.h>
#include <viewport/viewport_types.h>

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "main/angle_mode.h"

class QAbstractButton;
class QButtonGroup;
class QFrame;
class QLabel;
class QPushButton;
class QToolButton;

namespace qv {

class FlowLayout;

// The measuring toolbar at the bottom of the viewer: a card with the newest measurement's rows, the
// active tool's mode buttons and a hint on what to tap next, over a row of tool buttons and measuring
// switches. It keeps no state of its own: the screen hands it the current values and callbacks, and it
// shows them again whenever they change or the session notifies. UI thread.
class MeasureBar : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        QPointer<MeasureSession> session;
        bool snapping = true;
        std::optional<SnapKind> lastSnap;
        int partsPicked = 0;  // 1 while the objects tool holds its first part
        EntityKind pickKind = EntityKind::point;
        std::optional<QString> pickHint;  // Turkish
        std::function<void(EntityKind)> onPickKind;
        std::function<void(MeasureTool)> onTool;
        std::function<void(bool)> onSnapping;
        bool centres = true;
        std::function<void(bool)> onCentres;
        AngleMode angleMode = AngleMode::faces;
        std::function<void(AngleMode)> onAngleMode;
        std::function<void(MeasurementPtr)> onFaceOn;
    };

    explicit MeasureBar(QWidget* parent = nullptr);

    // Shows these inputs and follows their session from now on.
    void setInputs(Inputs inputs);

    // The hint for the active tool, in Turkish (translated where shown).
    static QString hintText(MeasureTool tool, AngleMode angleMode, EntityKind pickKind, std::size_t pending,
                            int partsPicked, std::optional<SnapKind> lastSnap);
    // The tool's name as the hints use it, in Turkish.
    static QString toolName(MeasureTool tool);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void showDetailRows(const QStringList& rows);
    void placeCards();
    int resultWidth(int width) const;
    int resultHeight(int width) const;  // with the gap above the tool card; 0 while hidden

    Inputs inputs_;
    QMetaObject::Connection sessionConnection_;
    QFrame* resultCard_;
    QWidget* details_;
    FlowLayout* detailRows_;
    std::vector<QLabel*> rowLabels_;
    QWidget* toolScroll_;
    int toolWidth_ = 0;
    QPushButton* faceOn_;
    QWidget* angleModes_;
    QButtonGroup* angleGroup_;
    QWidget* pickKinds_;
    QButtonGroup* pickGroup_;
    QLabel* hint_;
    QLabel* pickHint_;
    std::vector<QToolButton*> toolButtons_;
    QToolButton* snap_;
    QToolButton* centre_;
    QToolButton* finish_;
    QToolButton* undo_;
    QToolButton* clear_;
    MeasurementPtr faceOnMeasurement_;
};

}  // namespace qv
