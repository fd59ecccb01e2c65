/*
 * Builds the selection box's widget for one part: a plain-text name, a wrapping row of three
 * action buttons for a part with a mesh, then one PropertyLine per row. The rows are the caller's
 * location rows followed by ObjectProperties::rowsOf and are fixed at construction; rows() exposes
 * them. The name and button texts are set in retranslate, which runs once in the constructor and
 * again on each LanguageChange, while each PropertyLine translates itself. WrapRow positions its
 * buttons by hand from their size hints instead of using a layout.
 */
#include <icons/font_icon.h>
#include <l10n/tr.h>
#include <object_properties/object_properties_view.h>
#include <object_properties/property_line.h>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

namespace {

// A row of buttons that wraps onto further lines when the width does not hold them all, `gap`
// pixels apart in both directions.
class WrapRow : public QWidget {
public:
    // Height-for-width makes the parent layout ask heightForWidth, so a wrapped row gets the
    // height of all its lines.
    WrapRow(int gap, QWidget* parent) : QWidget(parent), gap_(gap) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // Widgets are placed in the order added; updateGeometry makes the parent layout read the new
    // size hints.
    void add(QWidget* widget) {
        widget->setParent(this);
        widgets_.push_back(widget);
        updateGeometry();
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(width, false); }
    // All widgets on one line: widths plus a gap between each pair, height of the tallest. Buttons
    // 80, 60 and 100 wide with gap 4 give 248.
    QSize sizeHint() const override {
        int width = 0, height = 0;
        for (const QWidget* widget : widgets_) {
            width += (width > 0 ? gap_ : 0) + widget->sizeHint().width();
            height = std::max(height, widget->sizeHint().height());
        }
        return {width, height};
    }
    // The narrowest useful width is the widest button; at that width each button wraps to its own
    // line, so the height is their heights plus gaps.
    QSize minimumSizeHint() const override {
        int width = 0;
        for (const QWidget* widget : widgets_) width = std::max(width, widget->sizeHint().width());
        return {width, heightForWidth(width)};
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(width(), true); }
    bool event(QEvent* event) override {
        // A button's new text (another language) asks its parent for a new layout.
        if (event->type() == QEvent::LayoutRequest) {
            updateGeometry();
            // A text change does not resize the row, so resizeEvent alone would leave the buttons
            // at their old widths.
            place(width(), true);
        }
        return QWidget::event(event);
    }
    void changeEvent(QEvent* event) override {
        // A new language changes the buttons' widths.
        if (event->type() == QEvent::LanguageChange) updateGeometry();
        QWidget::changeEvent(event);
    }

private:
    // Lays the widgets out in lines of `width` (moving them when `apply`); the height they take.
    int place(int width, bool apply) const {
        int x = 0, y = 0, line = 0;
        for (QWidget* widget : widgets_) {
            const QSize hint = widget->sizeHint();
            if (x > 0 && x + hint.width() > width) {
                x = 0;
                y += line + gap_;
                line = 0;
            }
            if (apply) widget->setGeometry(QRect(QPoint(x, y), hint));
            x += hint.width() + gap_;
            line = std::max(line, hint.height());
        }
        return y + line;
    }

    int gap_;
    std::vector<QWidget*> widgets_;
};

}  // namespace

ObjectPropertiesView::ObjectPropertiesView(ModelObject object, const std::vector<ModelLayer>& layers,
                                           PropertyRows locationRows, Actions actions, QWidget* parent)
    : QWidget(parent), object_(std::move(object)), rows_(std::move(locationRows)) {
    setObjectName(QStringLiteral("object-properties"));
    // Location rows come first, then the part's own rows.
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
    // The name is drawn 15% larger than the panel font.
    large.setPointSizeF(large.pointSizeF() * 1.15);
    name_->setFont(large);
    column->addWidget(name_);

    // Without a mesh the three buttons are never made and their pointers stay null, which
    // retranslate checks.
    if (object_.hasMesh) {
        auto* buttons = new WrapRow(4, this);
        buttons->setObjectName(QStringLiteral("object-actions"));
        const QColor iconColour = palette().color(QPalette::ButtonText);
        // The callback is moved into the click handler; an empty std::function does nothing on
        // click, as the tests pass empty Actions.
        auto makeButton = [&](const char* key, const char* icon, std::function<void()> run) {
            auto* button = new QPushButton(buttons);
            button->setObjectName(QLatin1String(key));
            button->setFlat(true);
            button->setIcon(fontIcon(QLatin1String(icon), iconColour, 18));
            connect(button, &QPushButton::clicked, this, [run = std::move(run)] {
                if (run) run();
            });
            buttons->add(button);
            return button;
        };
        zoom_ = makeButton("object-zoom", "zoom_in", std::move(actions.zoom));
        hide_ = makeButton("object-hide", "visibility_off", std::move(actions.hide));
        isolate_ = makeButton("object-isolate", "filter_center_focus", std::move(actions.isolate));
        column->addWidget(buttons);
    }
    column->addSpacing(6);

    auto* list = new QVBoxLayout;
    list->setSpacing(3);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        auto* line = new PropertyLine(rows_[i], this);
        // The index in the name matches the row's index in rows(), which the tests use to find
        // each line.
        line->setObjectName(QStringLiteral("object-row-%1").arg(i));
        list->addWidget(line);
    }
    column->addLayout(list);
    // Sets the texts once before the widget is shown; later changes arrive through changeEvent.
    retranslate();
}

void ObjectPropertiesView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}

void ObjectPropertiesView::retranslate() {
    name_->setText(qv::tr(object_.displayName()));
    // The three buttons are created together, so checking zoom_ covers all of them.
    if (zoom_) {
        zoom_->setText(qv::tr("Yakınlaş"));
        hide_->setText(qv::tr("Gizle"));
        isolate_->setText(qv::tr("Yalnız bunu göster"));
    }
}

}  // namespace qv
