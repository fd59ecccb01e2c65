/*
 * Builds a 460-pixel-wide dialog whose fields are seeded from the given reference or the defaults.
 * Its save button turns the fields into a ShipReference and keeps it. _read parses every field; on
 * success, save stores the result and accepts the dialog, and otherwise the error label under the
 * scroll area shows why. _calibrate, fillCentre and fillBase write computed values into the frame
 * 0, centre and base fields. Every visible text is recorded untranslated in texts_ and set through
 * qv::tr by retranslate, both after construction and on each language change. error_ also keeps
 * its untranslated text so it can be shown again in the new language.
 */
#include "ship_reference_dialog/ship_reference_dialog.h"

#include <l10n/tr.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

namespace qv {

namespace {

// Messages are kept untranslated. setError stores them that way, and qv::tr runs when they are
// shown.
const char* const kZonesError = "Posta aralığı okunamadı. Örnek: 600   ya da   600; 25:700; 180:600";
const char* const kNumbersError = "Sayılar okunamadı.";
const char* const kCalibrationError = "Posta numarasını (tam sayı) ve posta aralığını yazın.";

// Word-wrapped, at 90% of the label's point size, in the given colour.
void makeSmall(QLabel* label, const QColor& colour) {
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.9);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

}  // namespace

// Whole values print without a decimal point: 600.0 gives "600" and -0.0 gives "0". The 1e15 bound
// keeps the qint64 cast in range. Fractions, NaN and larger values take the shortest fixed form,
// so 612.5 stays "612.5".
QString ShipReferenceDialog::_number(double value) {
    if (std::isfinite(value) && value == std::trunc(value) && std::abs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    // Shortest digits that read back as the same double, never with an exponent.
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

// "612,5" reads as 612.5. A comma used as a thousands separator fails, since "1,234.5" becomes
// "1.234.5".
std::optional<double> ShipReferenceDialog::_parse(const QString& text) {
    QString plain = text.trimmed();
    plain.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = plain.toDouble(&ok);
    // toDouble reads "nan" and "inf" too; neither is a length.
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

ShipReferenceDialog::ShipReferenceDialog(std::optional<BoundsMm> boundsMm, BowAxis bow,
                                         std::optional<ShipReference> reference,
                                         std::optional<BoundsMm> partBoxMm, ShipReferenceDialogColors colors,
                                         QWidget* parent)
    : QDialog(parent), bounds_(boundsMm), bow_(bow), partBox_(partBoxMm), colors_(colors) {
    setObjectName(QStringLiteral("reference-dialog"));
    setFixedWidth(460);
    // Used only for the numeric fields and the check box. The zones field has its own default
    // below.
    const ShipReference start = reference.value_or(ShipReference{});

    auto* outer = new QVBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("reference-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 8, 0);
    // Resizable content follows the scroll area's width. With the horizontal bar off, word-wrapped
    // labels wrap at the dialog width.
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    // Only records the widget and its text. Nothing appears until retranslate runs at the end of
    // the constructor.
    const auto text = [this](QWidget* widget, const char* turkish) {
        texts_.emplace_back(widget, QString::fromUtf8(turkish));
    };
    const auto small = [&](const char* turkish) {
        auto* label = new QLabel(content);
        makeSmall(label, colors_.muted);
        text(label, turkish);
        column->addWidget(label);
    };
    // The label becomes the edit's buddy, so the label's mnemonic moves focus to the field.
    const auto field = [&](const char* key, const char* labelText, const QString& value) {
        auto* label = new QLabel(content);
        label->setWordWrap(true);
        text(label, labelText);
        column->addWidget(label);
        auto* edit = new QLineEdit(value, content);
        edit->setObjectName(QString::fromUtf8(key));
        label->setBuddy(edit);
        column->addWidget(edit);
        return edit;
    };
    // Without autoDefault, Enter in a field still triggers the default save button rather than a
    // focused helper button.
    const auto button = [&](const char* key, const char* turkish) {
        auto* pressed = new QPushButton(content);
        pressed->setObjectName(QString::fromUtf8(key));
        pressed->setAutoDefault(false);
        text(pressed, turkish);
        return pressed;
    };

    small(
        "Bir kez tanıtın: parçaların yeri posta, merkez hattı ve tabana göre yazılır; kesitler posta posta "
        "ilerler. Ölçüler mm.");
    zones_ = field("reference-zones", "Posta aralığı (ör. 600 ya da 600; 25:700)",
                   reference ? reference->zonesText() : QStringLiteral("600"));
    frame0_ = field("reference-frame0", "0. postanın yeri (baş yönünde, mm)", _number(start.frame0Mm));
    small(
        "0. posta nerede olursa olsun yazılır: öncesindeki postalar eksi numaralıdır (FR -1, FR -2). 0. "
        "postası "
        "ortada olan gemide (feribot) ortanın yerini yazın. Eksi postaların aralığı farklıysa: -10:500; "
        "0:600");
    towardStern_ = new QCheckBox(content);
    towardStern_->setObjectName(QStringLiteral("reference-toward-stern"));
    towardStern_->setChecked(start.towardStern);
    text(towardStern_, "Posta numaraları kıça doğru artıyor");
    column->addWidget(towardStern_);

    // The calibration row exists only with a part box. Otherwise known_ stays null, which
    // _calibrate and retranslate check.
    if (partBox_) {
        auto* row = new QHBoxLayout;
        auto* label = new QLabel(content);
        text(label, "Seçili parça hangi postada?");
        row->addWidget(label, 1);
        known_ = new QLineEdit(content);
        known_->setObjectName(QStringLiteral("reference-known"));
        known_->setFixedWidth(84);
        // Only an input hint. _calibrate still checks that the text is a whole number.
        known_->setInputMethodHints(Qt::ImhDigitsOnly);
        row->addWidget(known_);
        QPushButton* calibrate = button("reference-calibrate", "Hesapla");
        connect(calibrate, &QPushButton::clicked, this, &ShipReferenceDialog::_calibrate);
        row->addWidget(calibrate);
        column->addLayout(row);
    }

    centre_ = field("reference-centre", "Merkez hattının yeri (sancak yönünde, mm)", _number(start.centreMm));
    // The fill buttons appear only with the scene's box, since fillCentre and fillBase read from
    // it.
    if (bounds_) {
        QPushButton* middle = button("reference-centre-middle", "Modelin ortası");
        connect(middle, &QPushButton::clicked, this, &ShipReferenceDialog::fillCentre);
        column->addWidget(middle, 0, Qt::AlignLeft);
    }
    base_ = field("reference-base", "Taban hattının yüksekliği (Z, mm)", _number(start.baseMm));
    if (bounds_) {
        QPushButton* bottom = button("reference-base-bottom", "Modelin en altı");
        connect(bottom, &QPushButton::clicked, this, &ShipReferenceDialog::fillBase);
        column->addWidget(bottom, 0, Qt::AlignLeft);
    }
    longitudinal_ =
        field("reference-longitudinal", "Boyuna hat aralığı (mm; yoksa 0)", _number(start.longitudinalMm));

    column->addStretch(1);

    // The message stands under the scrolling fields, just above the buttons: inside the scrolled
    // content it could lie out of sight on a low window, and "Kaydet" would seem to do nothing.
    errorLabel_ = new QLabel(this);
    errorLabel_->setObjectName(QStringLiteral("reference-error"));
    errorLabel_->setWordWrap(true);
    QPalette palette = errorLabel_->palette();
    palette.setColor(QPalette::WindowText, colors_.error);
    errorLabel_->setPalette(palette);
    errorLabel_->hide();
    outer->addWidget(errorLabel_);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = new QPushButton(this);
    cancel->setObjectName(QStringLiteral("reference-cancel"));
    cancel->setAutoDefault(false);
    text(cancel, "Vazgeç");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(cancel);
    auto* saveButton = new QPushButton(this);
    saveButton->setObjectName(QStringLiteral("reference-save"));
    // Default makes Enter anywhere in the form run save.
    saveButton->setDefault(true);
    text(saveButton, "Kaydet");
    connect(saveButton, &QPushButton::clicked, this, &ShipReferenceDialog::save);
    actions->addWidget(saveButton);
    outer->addLayout(actions);

    // The dialog itself is recorded, so retranslate sets the window title from it.
    text(this, "Geminin ölçü sistemi");
    retranslate();
    // Height is capped at 640 pixels, and fields beyond that scroll.
    resize(460, std::min(640, sizeHint().height()));
}

ShipReferenceDialog::~ShipReferenceDialog() = default;

void ShipReferenceDialog::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QDialog::changeEvent(event);
}

// QLabel is checked before QAbstractButton, which also covers the check box. An entry of any other
// type is skipped.
void ShipReferenceDialog::retranslate() {
    for (const auto& [widget, turkish] : texts_) {
        const QString shown = qv::tr(turkish);
        if (widget == this) {
            setWindowTitle(shown);
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            label->setText(shown);
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            button->setText(shown);
        }
    }
    if (known_) known_->setPlaceholderText(qv::tr("ör. 151"));
    // The stored error is shown again in the new language.
    if (error_) errorLabel_->setText(qv::tr(*error_));
}

// The untranslated text is stored so retranslate can render it again later. Passing none clears
// and hides the label.
void ShipReferenceDialog::setError(std::optional<QString> error) {
    error_ = std::move(error);
    errorLabel_->setText(error_ ? qv::tr(*error_) : QString());
    errorLabel_->setVisible(error_.has_value());
}

// Zones are checked first and get their own message. Then any unreadable number, or a negative
// longitudinal spacing, gives the shared numbers message. Success clears any earlier error.
std::optional<ShipReference> ShipReferenceDialog::_read() {
    const std::optional<std::vector<FrameZone>> zones = ShipReference::parseZones(zones_->text());
    if (!zones) {
        setError(QString::fromUtf8(kZonesError));
        return std::nullopt;
    }
    const std::optional<double> frame0 = _parse(frame0_->text());
    const std::optional<double> centre = _parse(centre_->text());
    const std::optional<double> base = _parse(base_->text());
    // An empty field means no longitudinals; one of spaces is not a number.
    const QString longitudinalText = longitudinal_->text();
    const std::optional<double> longitudinal =
        _parse(longitudinalText.isEmpty() ? QStringLiteral("0") : longitudinalText);
    if (!frame0 || !centre || !base || !longitudinal || *longitudinal < 0) {
        setError(QString::fromUtf8(kNumbersError));
        return std::nullopt;
    }
    setError(std::nullopt);
    ShipReference reference;
    reference.zones = *zones;
    reference.frame0Mm = *frame0;
    reference.centreMm = *centre;
    reference.baseMm = *base;
    reference.longitudinalMm = *longitudinal;
    reference.towardStern = towardStern_->isChecked();
    return reference;
}

// Places frame 0 so that the known frame passes through the middle of the part's along-ship
// extent, using the zones, the direction and the known number currently in the dialog.
void ShipReferenceDialog::_calibrate() {
    bool whole = false;
    // "151" gives 151 with whole set. "12.5", an empty text or no known_ field leaves whole false.
    const int known = known_ ? known_->text().trimmed().toInt(&whole) : 0;
    const std::optional<std::vector<FrameZone>> zones = ShipReference::parseZones(zones_->text());
    // A frame number beyond the frame limit lies on no frame: nothing to work out from it.
    if (!partBox_ || !whole || std::abs(known) > ShipReference::kFrameLimit || !zones) {
        setError(QString::fromUtf8(kCalibrationError));
        return;
    }
    // The along-ship midpoint of the part's box is the same point whichever corner is min, because
    // it is an average.
    const double middle = (ShipReference::alongAndSide(partBox_->min, bow_).along +
                           ShipReference::alongAndSide(partBox_->max, bow_).along) /
                          2;
    ShipReference fromZero;
    fromZero.zones = *zones;
    fromZero.frame0Mm = 0;
    fromZero.towardStern = towardStern_->isChecked();
    // With frame 0 at 0 mm, frameMm(known) is how far the known frame lies from frame 0. For zones
    // "600" and frames rising toward the bow, frame 12 lies 7200 mm away. A part centred at 8200
    // then gives frame 0 at 1000.
    const double offset = fromZero.frameMm(known);
    // Rounded to whole millimetres, so _number shows it without decimals.
    const double frame0 = std::round(middle - offset);
    // Catches a non-finite result before it reaches the field.
    if (!std::isfinite(frame0)) {
        setError(QString::fromUtf8(kCalibrationError));
        return;
    }
    frame0_->setText(_number(frame0));
    setError(std::nullopt);
}

// The centre line is placed halfway across the model's side-to-side extent, rounded to a whole
// millimetre.
void ShipReferenceDialog::fillCentre() {
    if (!bounds_) return;
    const double side = (ShipReference::alongAndSide(bounds_->min, bow_).side +
                         ShipReference::alongAndSide(bounds_->max, bow_).side) /
                        2;
    centre_->setText(_number(std::round(side)));
}

void ShipReferenceDialog::fillBase() {
    if (!bounds_) return;
    // Index 2 is the height axis. The base line goes to the model's lowest point, rounded.
    base_->setText(_number(std::round(bounds_->min[2])));
}

void ShipReferenceDialog::save() {
    // A failed read also resets result_ to none and keeps the dialog open with the error shown.
    // Only a valid reference closes the dialog as accepted.
    result_ = _read();
    if (result_) accept();
}

}  // namespace qv
