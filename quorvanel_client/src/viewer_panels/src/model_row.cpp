#include "viewer_panels/model_row.h"

#include <elided_text/elided_label.h>
#include <icons/font_icon.h>
#include <l10n/tr.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>

namespace qv {

namespace {

// A check box that takes a press anywhere in its square, not only on its small indicator.
class RowCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    bool hitButton(const QPoint& position) const override { return rect().contains(position); }
};

}  // namespace

ModelRow::ModelRow(PanelColors colors, QWidget* parent) : QFrame(parent), colors_(std::move(colors)) {
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    shown_ = new RowCheckBox;
    shown_->setFixedSize(32, 32);
    row->addWidget(shown_);
    title_ = new ElidedLabel;
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(title_, 1);
    remove_ = new QToolButton;
    remove_->setAutoRaise(true);
    remove_->setFixedSize(28, 28);
    remove_->setIconSize(QSize(18, 18));
    remove_->setIcon(fontIcon(QStringLiteral("close"), colors_.text, 18));
    row->addWidget(remove_);
    // clicked, not toggled: only the user's change calls back, never setRow's.
    connect(shown_, &QCheckBox::clicked, this, [this](bool on) {
        if (actions_.setShown) actions_.setShown(on);
    });
    connect(remove_, &QToolButton::clicked, this, [this] {
        if (actions_.remove) actions_.remove();
    });
    retranslate();
}

void ModelRow::setRow(int index, const QString& title, bool shown, bool active, Actions actions) {
    actions_ = std::move(actions);
    const QString number = QString::number(index);
    setObjectName(QStringLiteral("model-") + number);
    shown_->setObjectName(QStringLiteral("model-visible-") + number);
    remove_->setObjectName(QStringLiteral("model-remove-") + number);
    shown_->setChecked(shown);
    QFont font = title_->font();
    font.setBold(active);
    title_->setFont(font);
    // The colour is set as a style sheet of the label: the application's style sheet repolishes
    // labels and would paint over a palette colour.
    const QColor titleColour = shown ? colors_.text : colors_.disabled;
    QPalette palette = title_->palette();
    palette.setColor(QPalette::WindowText, titleColour);
    title_->setPalette(palette);
    title_->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(titleColour.name(QColor::HexArgb)));
    // The title is cut with an ellipsis to the width it gets.
    title_->setFullText(title);
    setProperty("active", active);
    setStyleSheet(active ? QStringLiteral("qv--ModelRow { background: %1; border-radius: 6px; }")
                               .arg(colors_.selectedRow.name(QColor::HexArgb))
                         : QString());
}

void ModelRow::retranslate() {
    remove_->setToolTip(qv::tr("Sahneden çıkar (dosyası silinmez)"));
}

void ModelRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && actions_.activate) {
        actions_.activate();
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

}  // namespace qv
