#pragma once

#include <QColor>
#include <QString>
#include <QToolButton>

class QLabel;

namespace qv {

// The colours of the rail's buttons: tonal (the usual look), filled (an active tool) and attention
// (a question the user should answer).
struct RailColours {
    QColor tonal;
    QColor onTonal;
    QColor filled;
    QColor onFilled;
    QColor attention;
    QColor onAttention;
    QColor badge;
    QColor onBadge;
    int radius = 12;
};

// One button of the viewer's tool rail: an icon of the app's icon font, a tool tip, and a short label
// that shows under the icon on a narrow screen. Texts are given in Turkish and translated when shown
// (again after a language switch). Its object name is its control key. UI thread.
class RailButton : public QToolButton {
    Q_OBJECT
public:
    RailButton(const QString& key, const QString& icon, const RailColours& colours,
               QWidget* parent = nullptr);

    // Turkish tool tip and label; nothing happens when they are unchanged.
    void setTexts(const QString& toolTip, const QString& label);
    // A wide button shows its label beside the icon when not narrow (the bow question); empty: off.
    void setWideText(const QString& text);
    void setNarrow(bool narrow);
    // The width this button's narrow form needs for its label (at least 60), and the width it takes
    // when narrow, so that every button of the rail can share the widest one's.
    int narrowWidthHint() const;
    void setNarrowWidth(int width);
    // Filled instead of tonal.
    void setActive(bool active);
    // Drawn in the attention colour.
    void setAttention(bool attention);
    // The number on the corner badge (object name: key + "-badge"); 0 or less hides it.
    void setBadge(int count);

    bool narrow() const { return narrow_; }
    bool active() const { return active_; }
    QString toolTipText() const { return toolTip_; }
    QString labelText() const { return label_; }
    QLabel* badge() const { return badge_; }

protected:
    void changeEvent(QEvent* event) override;
    // Narrow: the icon with the label under it, drawn here at its 10.5-pixel size.
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void restyle();
    void retranslate();

    QString key_;
    QString icon_;
    RailColours colours_;
    QString toolTip_;
    QString label_;
    QString wideText_;
    bool narrow_ = false;
    int narrowWidth_ = 60;
    bool active_ = false;
    bool attention_ = false;
    QColor labelColour_;
    QLabel* badge_;
};

}  // namespace qv
