/*
 * Builds the two naming dialogs from NamingRow entries and a few widget helpers. TreeDialog's only
 * state is levels_: the chips, row taps and toggle all change it and then call refresh. refresh
 * renumbers the rows and retitles the apply button, and only the apply button copies levels_ into
 * result_. PartNameDialog has no apply step: a tap on a row stores that row's choice and accepts
 * the dialog. Sizing works in two stages: fitList gives the scroll area a minimum height for its
 * rows, and fitHeight grows the dialog when it is shown so that wrapped text fits.
 */
#include "part_naming/naming_dialogs.h"

#include <icons/font_icon.h>
#include <l10n/tr.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "naming_row.h"
#include "part_naming/part_naming.h"

namespace qv {

namespace {

// Also counted in kChipChrome, which sets the width a cut breakdown chip's text may take.
constexpr int kChipIconSize = 18;
// What a chip needs beside its text: the icon, its gap, the padding and the border.
constexpr int kChipChrome = kChipIconSize + 8 + 2 * 14 + 4;
// The left and right margin of both dialogs. It also sets the line width the chips are fitted
// into.
constexpr int kDialogMarginX = 24;
// Above this many rows the list scrolls instead of growing the dialog.
constexpr int kListMaxHeight = 360;

// The title wraps, so a long translation adds height rather than width to the fixed-width dialog.
QLabel* titleLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("title"));
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(16);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

// Plain text keeps model-supplied strings from being read as rich text. The muted colour is set
// through the WindowText palette role.
QLabel* smallText(const QString& text, const NamingDialogColors& colors, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(12);
    label->setFont(font);
    QPalette muted = label->palette();
    muted.setColor(QPalette::WindowText, colors.muted);
    label->setPalette(muted);
    return label;
}

// The key becomes the objectName, which is how the dialog's controls are found. The icon is drawn
// in the primary colour.
QPushButton* chip(const QString& key, const QString& icon, const QString& text,
                  const NamingDialogColors& colors, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(key);
    button->setIcon(fontIcon(icon, colors.primary, kChipIconSize));
    button->setIconSize(QSize(kChipIconSize, kChipIconSize));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// A scrolling column for the rows; the caller adds them to the returned layout.
QVBoxLayout* rowList(QVBoxLayout* into, QWidget* parent) {
    // The content's width follows the viewport, and the horizontal bar is off. Rows that are too
    // wide are therefore cut instead of scrolled. The layers run content, then viewport, then
    // scroll area, which fitList relies on.
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("rows"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMaximumHeight(kListMaxHeight);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    scroll->setWidget(content);
    into->addWidget(scroll);
    return column;
}

// The style sheet replaces the platform look of the apply button with the primary fill and
// onPrimary text.
void styleFilled(QPushButton* button, const NamingDialogColors& colors) {
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; }")
                              .arg(colors.primary.name(), colors.onPrimary.name()));
}

// The list fits its rows up to the maximum height: a scroll area alone would not say how tall it
// wants to be.
void fitList(QVBoxLayout* column) {
    // The content's parent is the scroll area's viewport, and the viewport's parent is the scroll
    // area, hence the two hops. Example: ten 40 px rows with 2 px spacing give a 418 px hint, so
    // the minimum is min(418, 360) = 360 and the list scrolls.
    QWidget* content = column->parentWidget();
    content->adjustSize();
    auto* scroll = qobject_cast<QScrollArea*>(content->parentWidget()->parentWidget());
    if (scroll) scroll->setMinimumHeight(std::min(content->sizeHint().height(), kListMaxHeight));
}

// Grows the dialog to the height its content needs at its fixed width: the wrapped explanation's
// height depends on the width, which a window's minimum size does not take into account.
void fitHeight(QDialog& dialog) {
    // Only ever grows the dialog: if the current height is already enough, it is kept.
    QLayout* layout = dialog.layout();
    if (!layout) return;
    const int needed =
        std::max(layout->totalHeightForWidth(dialog.width()), layout->totalMinimumSize().height());
    if (needed > dialog.height()) dialog.resize(dialog.width(), needed);
}

}  // namespace

// Built once on first call. Its order sets both the order of breakdown_ and the order in the chip
// text.
const QStringList& TreeDialog::breakdownAttributes() {
    static const QStringList attributes = {QStringLiteral("block"), QStringLiteral("panel"),
                                           QStringLiteral("module"), QStringLiteral("subpanel")};
    return attributes;
}

TreeDialog::TreeDialog(QStringList current, UserStrings examples, NamingDialogColors colors, QWidget* parent)
    : QDialog(parent), levels_(current) {
    setObjectName(QStringLiteral("tree-dialog"));
    setWindowTitle(qv::tr("Parça ağacı"));
    setFixedWidth(kTreeDialogWidth);
    // breakdown_ follows this fixed order, not the order of the examples map. An attribute counts
    // as present if it is any key of the examples.
    for (const QString& attribute : breakdownAttributes()) {
        const bool present = std::any_of(examples.begin(), examples.end(),
                                         [&](const auto& example) { return example.first == attribute; });
        if (present) breakdown_ << attribute;
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kDialogMarginX, 20, kDialogMarginX, 16);
    layout->setSpacing(12);
    layout->addWidget(titleLabel(qv::tr("Parça ağacı neye göre kurulsun?"), this));
    layout->addWidget(smallText(
        qv::tr("Sırayla dokunduğunuz bilgiler ağacın düzeyleri olur (ör. blok, sonra panel). Bilgisi boş "
               "olan parçalar \"Belirtilmemiş\" altında toplanır. Hiçbiri seçili değilse dosyadaki "
               "katmanlar kullanılır."),
        colors, this));

    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    auto* source = chip(QStringLiteral("tree-source"), QStringLiteral("layers"),
                        qv::tr("Dosyadaki katmanlar"), colors, this);
    // Clears the levels without closing, so an empty list still has to be applied to go back to
    // the file's layers.
    connect(source, &QPushButton::clicked, this, [this] {
        levels_.clear();
        refresh();
    });
    chips->addWidget(source);
    // With fewer than two breakdown attributes there is no breakdown chip at all.
    if (breakdown_.size() >= 2) {
        // For example "İş kırılımı (block > panel)" when only block and panel are present. The
        // full text is also kept as the tooltip, in case the label gets cut.
        const QString text =
            qv::tr("İş kırılımı") + QStringLiteral(" (") + breakdown_.join(QStringLiteral(" > ")) + u')';
        auto* breakdownChip =
            chip(QStringLiteral("tree-breakdown"), QStringLiteral("account_tree"), text, colors, this);
        breakdownChip->setToolTip(text);
        // Replaces the levels outright, dropping any earlier choice. The breakdown holds at most
        // four attributes, so the level cap is never exceeded.
        connect(breakdownChip, &QPushButton::clicked, this, [this] {
            levels_ = breakdown_;
            refresh();
        });
        // The chips wrap as a row of chips does: the second goes under the first when both do not
        // fit, and is cut only when it does not fit a line of its own.
        const int line = kTreeDialogWidth - 2 * kDialogMarginX;
        // The line is 480 − 2 × 24 = 432 px. If the source chip wants 200 px, the breakdown chip
        // fits beside it when its hint is at most 432 − 8 − 200 = 224 px.
        const int besideFirst = line - chips->spacing() - source->sizeHint().width();
        if (breakdownChip->sizeHint().width() <= besideFirst) {
            chips->addWidget(breakdownChip);
        } else {
            // Ends the first line and starts a new one. The stretch keeps the source chip on the
            // left.
            chips->addStretch(1);
            layout->addLayout(chips);
            chips = new QHBoxLayout;
            // Cut to the line minus the chip's icon, gap, padding and border: 432 − 58 = 374 px of
            // text.
            breakdownChip->setText(
                breakdownChip->fontMetrics().elidedText(text, Qt::ElideRight, line - kChipChrome));
            chips->addWidget(breakdownChip);
        }
    }
    // The stretch keeps the chips on the last line aligned to the left.
    chips->addStretch(1);
    layout->addLayout(chips);

    // Rows: the examples' attributes in their order, then the current levels the model no longer
    // offers, so that they can still be removed.
    std::vector<std::pair<QString, QString>> attributes(examples.begin(), examples.end());
    // Current levels that are not among the examples get a row with an empty sample, so they can
    // still be removed.
    for (const QString& level : current) {
        const bool listed = std::any_of(attributes.begin(), attributes.end(),
                                        [&](const auto& attribute) { return attribute.first == level; });
        if (!listed) attributes.emplace_back(level, QString());
    }
    // With no rows to show, rows_ stays empty and refresh only sets the apply button's text.
    if (attributes.empty()) {
        auto* empty = smallText(qv::tr("Bu modeldeki parçalarda gruplanacak bilgi yok."), colors, this);
        empty->setObjectName(QStringLiteral("tree-empty"));
        layout->addWidget(empty);
    } else {
        QVBoxLayout* column = rowList(layout, this);
        for (const auto& [attribute, sample] : attributes) {
            // The row text is the attribute itself; refresh looks it up in levels_ to find its
            // number.
            auto* row = new NamingRow(QStringLiteral("tree-level-") + attribute, NamingRow::Mark::number,
                                      attribute, sample, colors, column->parentWidget());
            // The attribute is copied into the lambda so the handler does not depend on the local
            // attributes vector after the constructor returns.
            connect(row, &NamingRow::clicked, this, [this, attribute = attribute] { toggle(attribute); });
            column->addWidget(row);
            rows_.push_back(row);
        }
        column->addStretch(1);
        fitList(column);
    }

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = new QPushButton(qv::tr("Vazgeç"), this);
    cancel->setObjectName(QStringLiteral("tree-cancel"));
    // Rejecting leaves result_ empty, so chosenLevels() reports no choice.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(cancel);
    // Created with no text; refresh sets its label, so it must exist before the first refresh.
    apply_ = new QPushButton(this);
    apply_->setObjectName(QStringLiteral("tree-apply"));
    // As the default button, Enter applies the current levels.
    apply_->setDefault(true);
    styleFilled(apply_, colors);
    connect(apply_, &QPushButton::clicked, this, [this] {
        result_ = levels_;
        accept();
    });
    actions->addWidget(apply_);
    layout->addLayout(actions);
    // Sets the first numbers on the rows and the button text from the initial levels.
    refresh();
}

TreeDialog::~TreeDialog() = default;

// Runs after the base show, so the dialog has its final width when heights are measured for that
// width.
void TreeDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    fitHeight(*this);
}

// Removing a level makes the later ones move up. For example, [block, panel, module] with panel
// tapped becomes [block, module], and module is renumbered 2. removeOne removes only the first
// match.
void TreeDialog::toggle(const QString& attribute) {
    if (levels_.removeOne(attribute)) {
        refresh();
        return;
    }
    // A tap that would add a level beyond kMaxTreeLevels is ignored; only removals work while the
    // list is full.
    if (levels_.size() >= PartNaming::kMaxTreeLevels) return;
    levels_ << attribute;
    refresh();
}

void TreeDialog::refresh() {
    for (NamingRow* row : rows_) {
        // A row not among the levels gets index −1, so it shows as inactive with position 0.
        const int index = int(levels_.indexOf(row->text()));
        row->setState(index >= 0, index + 1);
    }
    const QString text =
        levels_.isEmpty() ? qv::tr("Dosyadaki katmanları kullan") : levels_.join(QStringLiteral(" > "));
    // The button text is cut to 480 − 160 = 320 px.
    apply_->setText(apply_->fontMetrics().elidedText(text, Qt::ElideRight, kTreeDialogWidth - 160));
}

PartNameDialog::PartNameDialog(std::optional<QString> current, QString fileNameSample, UserStrings examples,
                               NamingDialogColors colors, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("part-name-dialog"));
    setWindowTitle(qv::tr("Parça adı"));
    setFixedWidth(kPartNameDialogWidth);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kDialogMarginX, 20, kDialogMarginX, 16);
    layout->setSpacing(12);
    layout->addWidget(titleLabel(qv::tr("Parça adı nereden alınsın?"), this));
    layout->addWidget(smallText(qv::tr("Atölyede kullanılan ad (poz numarası) hangi bilgideyse onu seçin. "
                                       "Sağda örnek değer görünür. Seçim bu modelle birlikte saklanır."),
                                colors, this));

    QVBoxLayout* column = rowList(layout, this);
    // The row is marked when the current choice equals its own. Two empty optionals compare equal,
    // so the file-name row is marked when no attribute is set.
    const auto addOption = [&](const QString& key, const QString& name, const QString& sample,
                               Choice choice) {
        auto* row = new NamingRow(key, NamingRow::Mark::radio, name, sample, colors, column->parentWidget());
        row->setState(current == choice);
        // The choice is captured by value; a tap stores it and accepts the dialog at once.
        connect(row, &NamingRow::clicked, this, [this, choice] {
            result_ = choice;
            accept();
        });
        column->addWidget(row);
    };
    // The file's own name comes first, and its choice is empty, meaning no attribute.
    addOption(QStringLiteral("part-name-source"), qv::tr("Dosyadaki ad"), fileNameSample, std::nullopt);
    // One row per examples entry, in the map's order, each with its sample value.
    for (const auto& [attribute, sample] : examples)
        addOption(QStringLiteral("part-name-") + attribute, attribute, sample, attribute);
    column->addStretch(1);
    fitList(column);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = new QPushButton(qv::tr("Vazgeç"), this);
    cancel->setObjectName(QStringLiteral("part-name-cancel"));
    // A cancel leaves chosen() empty. This is distinct from a stored empty Choice, which means the
    // name in the file was chosen.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(cancel);
    layout->addLayout(actions);
}

PartNameDialog::~PartNameDialog() = default;

void PartNameDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    fitHeight(*this);
}

}  // namespace qv
