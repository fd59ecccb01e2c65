#pragma once

#include <model_orientation/bow_axis.h>
#include <scene/model_scene.h>
#include <ship_reference/ship_reference.h>

#include <QColor>
#include <QDialog>
#include <QString>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace qv {

// The two theme colours the dialog paints with (the app passes its theme's; tests keep the defaults).
struct ShipReferenceDialogColors {
    QColor muted{0x9a, 0xa0, 0xa6};
    QColor error{0xf2, 0xb8, 0xb5};
};

// The ship reference dialog [reference-dialog]: the frame spacing in zones, where frame 0 lies, the
// direction of the frame numbers, the centre line, the base line and the longitudinal spacing of one
// model, 460 pixels wide with its content scrolling. With a selected part's box it offers to work out
// frame 0 from the part's known frame number; with the scene's box it fills the centre line and the
// base line from the model. Every control carries its key as objectName ("reference-zones",
// "reference-save", ...). It writes no file: savedReference() is what the user saved. UI thread.
class ShipReferenceDialog : public QDialog {
    Q_OBJECT
public:
    // `boundsMm`: the scene's box, or none; `bow`: the model's bow; `reference`: the current one, or
    // none (the defaults show); `partBoxMm`: the selected part's box, or none.
    ShipReferenceDialog(std::optional<BoundsMm> boundsMm, BowAxis bow, std::optional<ShipReference> reference,
                        std::optional<BoundsMm> partBoxMm, ShipReferenceDialogColors colors = {},
                        QWidget* parent = nullptr);
    ~ShipReferenceDialog() override;

    // The reference saved with "Kaydet", or none (not saved yet, or cancelled).
    const std::optional<ShipReference>& savedReference() const { return result_; }
    // The error shown (Turkish), or none.
    const std::optional<QString>& errorText() const { return error_; }

    // A number as a field shows it: whole without decimals, any other in its shortest decimal form.
    static QString _number(double value);
    // A number typed into a field: trimmed, "," read as "."; none unless it is a finite number.
    static std::optional<double> _parse(const QString& text);
    // Reads the fields into a reference, or sets the error and gives none.
    std::optional<ShipReference> _read();
    // Works frame 0 out from the selected part and its known frame number ("Hesapla").
    void _calibrate();

protected:
    void changeEvent(QEvent* event) override;

private:
    void save();
    void fillCentre();
    void fillBase();
    void setError(std::optional<QString> error);
    void retranslate();

    std::optional<BoundsMm> bounds_;
    BowAxis bow_;
    std::optional<BoundsMm> partBox_;
    ShipReferenceDialogColors colors_;
    std::optional<ShipReference> result_;
    std::optional<QString> error_;

    QLineEdit* zones_ = nullptr;
    QLineEdit* frame0_ = nullptr;
    QLineEdit* centre_ = nullptr;
    QLineEdit* base_ = nullptr;
    QLineEdit* longitudinal_ = nullptr;
    QLineEdit* known_ = nullptr;
    QCheckBox* towardStern_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    // The Turkish texts of the labels and buttons, shown translated (again after a language switch).
    std::vector<std::pair<QWidget*, QString>> texts_;
};

}  // namespace qv
