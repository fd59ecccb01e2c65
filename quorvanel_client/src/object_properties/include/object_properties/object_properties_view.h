#pragma once

#include <object_properties/property_rows.h>

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qv {

// The selected part in the model panel's selection box: its name [selection-label], for a part with
// a mesh the zoom [object-zoom], hide [object-hide] and isolate [object-isolate] buttons, then the
// location rows and the part's property rows, one PropertyLine each (a muted "label: " and the value
// on one line), labels and values translated.
// Every text is shown as plain text (names and user strings come from model files).
class ObjectPropertiesView : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> zoom;
        std::function<void()> hide;
        std::function<void()> isolate;
    };

    ObjectPropertiesView(ModelObject object, const std::vector<ModelLayer>& layers, PropertyRows locationRows,
                         Actions actions, QWidget* parent = nullptr);

    const PropertyRows& rows() const { return rows_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    ModelObject object_;
    PropertyRows rows_;
    QLabel* name_ = nullptr;
    QPushButton* zoom_ = nullptr;
    QPushButton* hide_ = nullptr;
    QPushButton* isolate_ = nullptr;
};

}  // namespace qv
