#include "main/accessible_names.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QTextDocumentFragment>
#include <QVariant>

namespace qv {

namespace {

// The property that remembers the name given here, so a name of the widget's own is never replaced.
constexpr char kGivenName[] = "qvGivenAccessibleName";

QString plainText(const QString& text) {
    return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

void give(QWidget* widget, const QString& name) {
    const QVariant given = widget->property(kGivenName);
    const bool ours = widget->accessibleName().isEmpty() || (given.isValid() && given.toString() == widget->accessibleName());
    if (!ours || widget->accessibleName() == name) return;
    widget->setAccessibleName(name);
    widget->setProperty(kGivenName, name);
}

class AccessibleNames : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::Show && type != QEvent::ToolTipChange && type != QEvent::Polish) return false;
        if (auto* button = qobject_cast<QAbstractButton*>(watched)) {
            if (button->text().isEmpty()) give(button, plainText(button->toolTip()));
        } else if (auto* field = qobject_cast<QLineEdit*>(watched)) {
            if (!field->placeholderText().isEmpty()) give(field, field->placeholderText());
        }
        return false;
    }
};

}  // namespace

void installAccessibleNames(QApplication& application) {
    static AccessibleNames* names = nullptr;
    if (names) return;
    names = new AccessibleNames(&application);
    application.installEventFilter(names);
}

}  // namespace qv
