#pragma once

#include <model_import/clash_test_spec.h>
#include <model_package/model_layer.h>
#include <model_package/model_package.h>
#include <qcoro/qcorotask.h>

#include <QColor>
#include <QDialog>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace qv {

class LayerPicker;

// The path of a layer as the clash program expects it: the names from the root layer down to the
// layer, joined by "::" ("Boru::Balast"). The walk up stops after as many steps as there are layers,
// so a parent cycle in a damaged package cannot hang it. An index outside the list gives "".
QString layerPath(const std::vector<ModelLayer>& layers, int index);
QString layerPath(const ModelPackage& package, int index);

// A number as a dialog field shows it: whole numbers without decimals (25), others in their shortest
// exact decimal form with a point (2.5, 0.25).
QString clashDialogNumber(double value);
// A number typed into a dialog field: trimmed, "," read as ".", finite and not negative; else none.
std::optional<double> parseClashDialogNumber(const QString& text);

// The few theme colours the dialog paints with (the app passes its theme's; tests keep the defaults).
struct ClashTestDialogColors {
    QColor primary{0x8a, 0xb4, 0xf8};
    QColor muted{0x9a, 0xa0, 0xa6};
    QColor error{0xf2, 0xb8, 0xb5};
    QColor outline{0x44, 0x47, 0x4e};
    QColor text{0xe6, 0xeb, 0xf2};  // icons beside texts
};

// The clash test dialog: the layers of side A and side B (or of the first and the second model), the
// search kind (penetrations only, or also parts closer than a clearance), the clearance and the contact
// tolerance. Every control a user acts on carries its key as objectName ("clash-test-run",
// "clash-test-a-search", ...); the layer rows are items of a list view ("clash-test-a-list") whose
// kClashTestRowKeyRole holds "clash-test-a-" + the path. UI thread.
class ClashTestDialog : public QDialog {
    Q_OBJECT
public:
    // `titleA`/`titleB`: the model titles between models, empty inside one model ("A tarafı",
    // "B tarafı" are shown then). Layers are the packages' current layers.
    ClashTestDialog(std::vector<ModelLayer> layersA, std::vector<ModelLayer> layersB, bool betweenModels,
                    QString titleA, QString titleB, const ClashTestSpec& start,
                    ClashTestDialogColors colors = {}, QWidget* parent = nullptr);
    ~ClashTestDialog() override;

    // The test settings the fields describe now, or none while a number is invalid.
    std::optional<ClashTestSpec> spec() const;
    // The test settings confirmed with "Testi çalıştır"; none until then.
    const std::optional<ClashTestSpec>& confirmedSpec() const { return result_; }

private:
    void refresh();

    ClashTestDialogColors colors_;
    QSet<QString> a_;
    QSet<QString> b_;
    bool clearance_ = false;
    LayerPicker* pickerA_ = nullptr;
    LayerPicker* pickerB_ = nullptr;
    QPushButton* penetrationButton_ = nullptr;
    QPushButton* clearanceButton_ = nullptr;
    QLabel* modeHint_ = nullptr;
    QWidget* clearanceBox_ = nullptr;
    QLineEdit* clearanceField_ = nullptr;
    QLineEdit* contactField_ = nullptr;
    QLabel* invalid_ = nullptr;
    QPushButton* runButton_ = nullptr;
    std::optional<ClashTestSpec> result_;
};

// Item data role of a layer row's key.
inline constexpr int kClashTestRowKeyRole = Qt::UserRole + 1;
// Size of the icons on the mode buttons, the run button and in the search fields.
inline constexpr int kClashTestIconSize = 18;

// Shows the dialog modally over `parent` for a test of `first`'s layers against `second`'s (the same
// package object for a test inside one model), starting from `start`. Yields the confirmed test settings, or
// none when the dialog is cancelled, dismissed or its parent goes away. UI thread.
QCoro::Task<std::optional<ClashTestSpec>> showClashTestDialog(QWidget* parent,
                                                              std::shared_ptr<ModelPackage> first,
                                                              ClashTestSpec start,
                                                              std::shared_ptr<ModelPackage> second,
                                                              ClashTestDialogColors colors = {});

}  // namespace qv
