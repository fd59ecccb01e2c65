#include "main/accessible_names.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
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

// A text field and the icon buttons of its own actions (a search glass, the clear button) without
// tool tips, by its placeholder.
void nameField(QLineEdit* field) {
    const QString placeholder = field->placeholderText();
    if (placeholder.isEmpty()) return;
    give(field, placeholder);
    for (QAbstractButton* button : field->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
        if (button->text().isEmpty() && button->toolTip().isEmpty()) give(button, placeholder);
}

class AccessibleNames : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        // A text field's placeholder may come after it is shown, and Qt sends no event for it: a
        // field is looked at again when it paints.
        if (type == QEvent::Paint) {
            if (auto* field = qobject_cast<QLineEdit*>(watched)) nameField(field);
            return false;
        }
        if (type != QEvent::Show && type != QEvent::ToolTipChange && type != QEvent::Polish) return false;
        if (auto* button = qobject_cast<QAbstractButton*>(watched)) {
            if (!button->text().isEmpty()) return false;
            QString name = plainText(button->toolTip());
            // The icon of a text field's own action (a search glass) is named after the field.
            if (auto* field = qobject_cast<QLineEdit*>(button->parentWidget()); field && name.isEmpty())
                name = field->placeholderText();
            if (!name.isEmpty()) give(button, name);
        } else if (auto* field = qobject_cast<QLineEdit*>(watched)) {
            nameField(field);
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(watched)) {
            if (!plain->placeholderText().isEmpty()) give(plain, plain->placeholderText());
        } else if (auto* rich = qobject_cast<QTextEdit*>(watched)) {
            if (!rich->placeholderText().isEmpty()) give(rich, rich->placeholderText());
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
