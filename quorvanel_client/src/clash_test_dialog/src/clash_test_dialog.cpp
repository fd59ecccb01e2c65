/*
 * Builds the dialog that chooses the layers of both sides, the search mode and the two distances
 * for a clash test, and turns the fields into a ClashTestSpec. The two LayerPicker widgets edit
 * the dialog's a_ and b_ sets directly through pointers. The mode buttons and number fields all
 * call refresh, which re-derives validity by calling spec. showClashTestDialog builds the dialog
 * from two packages, runs it modally and returns the confirmed spec only if the dialog survived
 * and was accepted.
 */
#include "clash_test_dialog/clash_test_dialog.h"

#include <icons/font_icon.h>
#include <l10n/tr.h>
#include <model_import/model_library.h>

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "layer_picker.h"

namespace qv {

// Walks parent links upward and prepends each name. For layers {0:"Boru", no parent} and
// {1:"Balast", parent 0}, index 1 gives "Balast", then "Boru", so the result is "Boru::Balast". A
// parent index outside the list ends the walk, just as a missing parent does.
QString layerPath(const std::vector<ModelLayer>& layers, int index) {
    if (index < 0 || index >= int(layers.size())) return {};
    QStringList names;
    std::optional<int> at = index;
    // More steps than layers can only be a parent cycle: stop there.
    for (std::size_t steps = 0; at && *at >= 0 && *at < int(layers.size()) && steps <= layers.size();
         ++steps) {
        names.prepend(layers[std::size_t(*at)].name);
        at = layers[std::size_t(*at)].parent;
    }
    return names.join(QStringLiteral("::"));
}

QString layerPath(const ModelPackage& package, int index) {
    return layerPath(package.layers(), index);
}

QString clashDialogNumber(double value) {
    // Shortest digits that read back as the same double, never with an exponent; "25", "2.5".
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

// For example, " 2,5 " gives 2.5, while "-1", "" or "1,000.5" (read as "1.000.5") give none. Zero
// passes here; spec rejects it only for the clearance.
std::optional<double> parseClashDialogNumber(const QString& text) {
    QString plain = text.trimmed();
    plain.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = plain.toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 0) return std::nullopt;
    return value;
}

namespace {

// Wrapped text at 90 % of the label's normal font size, used for hints and notes.
QLabel* smallText(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.9);
    label->setFont(font);
    return label;
}

// A number field 200 pixels wide with its label above and "mm" after the text.
QLineEdit* numberField(const QString& key, const QString& label, const QString& hint, const QString& text,
                       QWidget* box) {
    // The layout is set on box, so each widget created here is owned by box; only the field is
    // returned, so the caller can read and watch its text.
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new QLabel(label, box));
    auto* row = new QHBoxLayout;
    auto* field = new QLineEdit(text, box);
    field->setObjectName(key);
    field->setFixedWidth(200);
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    row->addWidget(field);
    row->addWidget(new QLabel(QStringLiteral("mm"), box));
    row->addStretch(1);
    column->addLayout(row);
    if (!hint.isEmpty()) column->addWidget(smallText(hint, box));
    return field;
}

// In a test between models the model title is shown as it is; otherwise the fixed side text goes
// through qv::tr.
QString sideTitle(bool betweenModels, const QString& modelTitle, const char* sideText) {
    return betweenModels ? modelTitle : qv::tr(sideText);
}

}  // namespace

ClashTestDialog::ClashTestDialog(std::vector<ModelLayer> layersA, std::vector<ModelLayer> layersB,
                                 bool betweenModels, QString titleA, QString titleB,
                                 const ClashTestSpec& start, ClashTestDialogColors colors, QWidget* parent)
    : QDialog(parent), colors_(colors) {
    setObjectName(QStringLiteral("clash-test-dialog"));
    setWindowTitle(qv::tr("Çakışma testi"));
    setFixedWidth(760);
    // The pickers receive pointers to these sets and change them as the user picks, so spec always
    // reads the current selection.
    a_ = QSet<QString>(start.layersA.begin(), start.layersA.end());
    b_ = QSet<QString>(start.layersB.begin(), start.layersB.end());
    // A positive start clearance opens in clearance mode; zero means penetrations only.
    clearance_ = start.clearanceMm > 0;

    auto* outer = new QVBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setSpacing(12);

    column->addWidget(smallText(
        betweenModels
            ? qv::tr("Birinci modelin seçilen katmanları, ikinci modelin seçilen katmanlarıyla sınanır. "
                     "Seçim yapılmazsa modelin tamamı sınanır.")
            : qv::tr("A tarafındaki katmanların parçaları, B tarafındakilerle sınanır. Bir tarafta seçim "
                     "yapılmazsa o taraf bütün katmanlardır."),
        content));

    auto* pickers = new QHBoxLayout;
    pickers->setSpacing(16);
    // Each picker redraws itself when its search or selection changes; nothing else here depends on
    // the selections until the test settings are read.
    pickerA_ = new LayerPicker(QStringLiteral("a"), sideTitle(betweenModels, titleA, "A tarafı"),
                               std::move(layersA), &a_, colors_, content);
    pickerB_ = new LayerPicker(QStringLiteral("b"), sideTitle(betweenModels, titleB, "B tarafı"),
                               std::move(layersB), &b_, colors_, content);
    pickerA_->setFixedHeight(300);
    pickerB_->setFixedHeight(300);
    pickers->addWidget(pickerA_, 1);
    pickers->addWidget(pickerB_, 1);
    column->addLayout(pickers);

    auto* heading = new QLabel(qv::tr("Ne aransın"), content);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    column->addWidget(heading);

    auto* modes = new QHBoxLayout;
    modes->setSpacing(0);
    penetrationButton_ = new QPushButton(qv::tr("Delip geçme"), content);
    penetrationButton_->setObjectName(QStringLiteral("clash-test-penetration"));
    clearanceButton_ = new QPushButton(qv::tr("Asgari açıklık"), content);
    clearanceButton_->setObjectName(QStringLiteral("clash-test-clearance"));
    auto* group = new QButtonGroup(this);
    for (QPushButton* button : {penetrationButton_, clearanceButton_}) {
        button->setCheckable(true);
        group->addButton(button);
        modes->addWidget(button);
    }
    penetrationButton_->setIcon(fontIcon(QStringLiteral("error_outline"), colors_.text, kClashTestIconSize));
    clearanceButton_->setIcon(fontIcon(QStringLiteral("straighten"), colors_.text, kClashTestIconSize));
    // An exclusive group lets only one mode button be checked; refresh sets the checked state
    // again from clearance_ anyway.
    group->setExclusive(true);
    modes->addStretch(1);
    column->addLayout(modes);
    // Each mode click stores the mode, then refresh updates the checks, the hint, the clearance
    // box's visibility and the run button.
    connect(penetrationButton_, &QPushButton::clicked, this, [this] {
        clearance_ = false;
        refresh();
    });
    connect(clearanceButton_, &QPushButton::clicked, this, [this] {
        clearance_ = true;
        refresh();
    });

    modeHint_ = smallText(QString(), content);
    column->addWidget(modeHint_);

    auto* fields = new QHBoxLayout;
    fields->setSpacing(16);
    clearanceBox_ = new QWidget(content);
    clearanceField_ =
        numberField(QStringLiteral("clash-test-clearance-mm"), qv::tr("Asgari açıklık"), QString(),
                    clashDialogNumber(start.clearanceMm > 0 ? start.clearanceMm : 25.0), clearanceBox_);
    auto* contactBox = new QWidget(content);
    contactField_ = numberField(QStringLiteral("clash-test-contact-mm"), qv::tr("Temas toleransı"),
                                qv::tr("Bundan sığ girişler temas sayılır"),
                                clashDialogNumber(start.contactMm), contactBox);
    fields->addWidget(clearanceBox_, 0, Qt::AlignTop);
    fields->addWidget(contactBox, 0, Qt::AlignTop);
    fields->addStretch(1);
    column->addLayout(fields);
    // Every keystroke revalidates, so the run button is enabled only while both numbers parse.
    for (QLineEdit* field : {clearanceField_, contactField_})
        connect(field, &QLineEdit::textChanged, this, [this] { refresh(); });

    invalid_ = new QLabel(qv::tr("Ölçüler sıfırdan büyük sayılar olmalı."), content);
    invalid_->setObjectName(QStringLiteral("clash-test-invalid"));
    invalid_->setStyleSheet(QStringLiteral("color: %1;").arg(colors_.error.name()));
    column->addWidget(invalid_);
    column->addStretch(1);

    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = new QPushButton(qv::tr("Vazgeç"), this);
    cancel->setObjectName(QStringLiteral("clash-test-cancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    runButton_ = new QPushButton(qv::tr("Testi çalıştır"), this);
    runButton_->setObjectName(QStringLiteral("clash-test-run"));
    runButton_->setDefault(true);
    runButton_->setIcon(fontIcon(QStringLiteral("play_arrow"), colors_.text, kClashTestIconSize));
    connect(runButton_, &QPushButton::clicked, this, [this] {
        // The spec is read again at the moment of the click. If it is none, result_ is cleared and
        // the dialog stays open.
        result_ = spec();
        if (result_) accept();
    });
    actions->addWidget(cancel);
    actions->addWidget(runButton_);
    outer->addLayout(actions);

    resize(760, 640);
    // refresh runs last because it touches every widget created above and sets their starting
    // state from clearance_.
    refresh();
}

ClashTestDialog::~ClashTestDialog() = default;

std::optional<ClashTestSpec> ClashTestDialog::spec() const {
    const std::optional<double> contact = parseClashDialogNumber(contactField_->text());
    const std::optional<double> clearance =
        clearance_ ? parseClashDialogNumber(clearanceField_->text()) : std::optional<double>(0.0);
    // Contact may be 0, but in clearance mode the clearance must be above 0: "0" there makes the
    // spec invalid.
    if (!contact || !clearance || (clearance_ && *clearance == 0)) return std::nullopt;
    const auto sorted = [](const QSet<QString>& paths) {
        QStringList list(paths.begin(), paths.end());
        std::sort(list.begin(), list.end());  // by UTF-16 code units
        return list;
    };
    // The sets are sorted, so the same selection always gives the same layer lists in the same
    // order.
    return ClashTestSpec{sorted(a_), sorted(b_), *clearance, *contact};
}

void ClashTestDialog::refresh() {
    penetrationButton_->setChecked(!clearance_);
    clearanceButton_->setChecked(clearance_);
    modeHint_->setText(clearance_ ? qv::tr("Birbirine değmese de aşağıdaki mesafeden yakın duran parçalar da "
                                           "listelenir (ör. bakım boşluğu).")
                                  : qv::tr("Yalnızca birbirinin içine giren parçalar listelenir."));
    clearanceBox_->setVisible(clearance_);
    const bool valid = spec().has_value();
    invalid_->setVisible(!valid);
    runButton_->setEnabled(valid);
}

QCoro::Task<std::optional<ClashTestSpec>> showClashTestDialog(QWidget* parent,
                                                              std::shared_ptr<ModelPackage> first,
                                                              ClashTestSpec start,
                                                              std::shared_ptr<ModelPackage> second,
                                                              ClashTestDialogColors colors) {
    // A null package yields none without showing anything.
    if (!first || !second) co_return std::nullopt;
    // The same package object on both sides means a test inside one model, and sideTitle then
    // ignores the titles.
    const bool between = first != second;
    const auto title = [](const ModelPackage& package) {
        return ModelLibrary::modelTitle(package.fileName());
    };
    QPointer<ClashTestDialog> dialog = new ClashTestDialog(
        first->layers(), second->layers(), between, title(*first), title(*second), start, colors, parent);
    // A modal loop of its own: it also ends when the parent (and with it the dialog) goes away, where
    // waiting for the finished signal would wait for ever.
    dialog->exec();
    // The QPointer becomes null when the dialog was destroyed along with its parent during exec.
    if (!dialog) co_return std::nullopt;
    std::optional<ClashTestSpec> result = dialog->confirmedSpec();
    // exec does not delete the dialog, so it is deleted here, after its confirmed spec has been
    // copied out.
    delete dialog.data();
    co_return result;
}

}  // namespace qv
