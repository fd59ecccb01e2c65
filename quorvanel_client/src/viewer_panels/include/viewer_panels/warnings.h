#pragma once

#include <QColor>
#include <QStringList>
#include <QWidget>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace qv {

// A collapsible list of warning sentences (Turkish; translated when shown). None: nothing; one: its
// row alone; two or more: a header [warnings-toggle] "{} uyarı" with an arrow, whose press shows or
// hides the rows. The expanded flag starts false and survives new lists (setWarnings). UI thread.
class Warnings : public QWidget {
    Q_OBJECT
public:
    explicit Warnings(QColor iconColour, QWidget* parent = nullptr);

    void setWarnings(const QStringList& warnings);
    const QStringList& warnings() const { return warnings_; }
    bool expanded() const { return expanded_; }
    void setExpanded(bool expanded);
    void retranslate() { rebuild(); }

private:
    void rebuild();

    QColor iconColour_;
    QStringList warnings_;
    bool expanded_ = false;
    QToolButton* header_;
    QWidget* rows_;
    QVBoxLayout* rowsLayout_;
};

}  // namespace qv
