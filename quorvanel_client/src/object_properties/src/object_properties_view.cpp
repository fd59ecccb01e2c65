#include <l10n/tr.h>
#include <object_properties/object_properties_view.h>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

ObjectPropertiesView::ObjectPropertiesView(ModelObject object, const std::vector<ModelLayer>& layers,
                                           PropertyRows locationRows, Actions actions, QWidget* parent)
    : QWidget(parent), object_(std::move(object)), rows_(std::move(locationRows)) {
    setObjectName(QStringLiteral("object-properties"));
    const PropertyRows own = ObjectProperties::rowsOf(object_, layers);
    rows_.insert(rows_.end(), own.begin(), own.end());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    name_ = new QLabel(this);
    name_->setObjectName(QStringLiteral("selection-label"));
    name_->setTextFormat(Qt::PlainText);
    name_->setWordWrap(true);
    QFont large = name_->font();
    large.setPointSizeF(large.pointSizeF() * 1.15);
    name_->setFont(large);
    column->addWidget(name_);

    if (object_.hasMesh) {
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(4);
        auto makeButton = [&](const char* key, std::function<void()> run) {
            auto* button = new QPushButton(this);
            button->setObjectName(QLatin1String(key));
            button->setFlat(true);
            connect(button, &QPushButton::clicked, this, [run = std::move(run)] {
                if (run) run();
            });
            buttons->addWidget(button);
            return button;
        };
        zoom_ = makeButton("object-zoom", std::move(actions.zoom));
        hide_ = makeButton("object-hide", std::move(actions.hide));
        isolate_ = makeButton("object-isolate", std::move(actions.isolate));
        buttons->addStretch(1);
        column->addLayout(buttons);
    }
    column->addSpacing(6);

    auto* list = new QVBoxLayout;
    list->setSpacing(3);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        auto* line = new QLabel(this);
        line->setObjectName(QStringLiteral("object-row-%1").arg(i));
        line->setTextFormat(Qt::PlainText);
        line->setWordWrap(true);
        QFont small = line->font();
        small.setPointSizeF(small.pointSizeF() * 0.9);
        line->setFont(small);
        list->addWidget(line);
        rowLabels_.push_back(line);
    }
    column->addLayout(list);
    retranslate();
}

void ObjectPropertiesView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}

void ObjectPropertiesView::retranslate() {
    name_->setText(qv::tr(object_.displayName()));
    if (zoom_) {
        zoom_->setText(qv::tr("Yakınlaş"));
        hide_->setText(qv::tr("Gizle"));
        isolate_->setText(qv::tr("Yalnız bunu göster"));
    }
    for (std::size_t i = 0; i < rowLabels_.size(); ++i) {
        rowLabels_[i]->setText(qv::tr(rows_[i].label) + QStringLiteral(": ") + qv::tr(rows_[i].value));
    }
}

}  // namespace qv
