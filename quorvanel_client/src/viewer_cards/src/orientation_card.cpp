/*
 * Builds a card that asks which way the bow points. It shows a heading, an explanation, a flat
 * button that calls `cancel`, and a cross of four checkable arrow buttons in a 3×3 grid. Each
 * arrow is checked only when its axis equals `current`. A press calls `chooseBow` and sets the
 * check marks back to `current`, so the card never changes state on its own: a different bow only
 * shows on a card built with a new `current`. arrow() finds a button again through the object name
 * that arrowKey gives it.
 */
#include <icons/font_icon.h>
#include <l10n/tr.h>
#include <viewer_cards/orientation_card.h>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace {

// Icon pixels drawn inside a fixed square button of kArrowButton pixels.
constexpr int kArrowIcon = 22;
constexpr int kArrowButton = 36;
// The left and right arrows stand this far apart, the up and down arrows between them.
constexpr int kRowGap = 40;

// The object name "bow-" plus the axis name, converted from Latin-1. place sets it and arrow()
// searches for it, so both must use this one function.
QString arrowKey(BowAxis axis) {
    return QStringLiteral("bow-") + QString::fromLatin1(name(axis).data(), qsizetype(name(axis).size()));
}

// Each axis gets the arrow that points at its slot in the cross, for example plusY to the top slot
// and an upward arrow.
QString arrowIcon(BowAxis axis) {
    switch (axis) {
        case BowAxis::plusX:
            return QStringLiteral("arrow_forward");
        case BowAxis::plusY:
            return QStringLiteral("arrow_upward");
        case BowAxis::minusX:
            return QStringLiteral("arrow_back");
        case BowAxis::minusY:
            return QStringLiteral("arrow_downward");
    }
    // Reached only for a value outside the four enumerators; it gives an empty icon name.
    return {};
}

}  // namespace

OrientationCard::OrientationCard(std::optional<BowAxis> current, std::function<void(BowAxis axis)> chooseBow,
                                 std::function<void()> cancel, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("orientation-card"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setMaximumWidth(520);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(16);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    auto* heading = new QLabel(qv::tr("Geminin başı hangi tarafta?"), this);
    heading->setObjectName(QStringLiteral("orientation-heading"));
    heading->setWordWrap(true);
    QFont bold = heading->font();
    bold.setBold(true);
    // The heading is bold and 1.1 times the label's default point size.
    bold.setPointSizeF(bold.pointSizeF() * 1.1);
    heading->setFont(bold);
    texts->addWidget(heading);
    auto* text = new QLabel(
        qv::tr("Model üstten gösteriliyor. Başın baktığı oku seçin; sancak ve iskele buna göre belirlenir."),
        this);
    text->setObjectName(QStringLiteral("orientation-text"));
    text->setWordWrap(true);
    // Keeps the wrapped explanation from being squeezed into a very narrow column next to the
    // cross.
    text->setMinimumWidth(240);
    texts->addWidget(text);
    auto* later = new QPushButton(qv::tr("Sonra"), this);
    later->setObjectName(QStringLiteral("orientation-cancel"));
    later->setFlat(true);
    later->setFocusPolicy(Qt::NoFocus);
    // `cancel` is captured by value and may be empty, in which case the button does nothing.
    connect(later, &QPushButton::clicked, this, [cancel] {
        if (cancel) cancel();
    });
    texts->addWidget(later, 0, Qt::AlignLeft);
    // Keeps the texts and the button at the top when the cross is taller than they are.
    texts->addStretch(1);
    row->addLayout(texts, 1);

    // The cross: up on top, left and right in the middle row kRowGap apart, down below.
    auto* cross = new QGridLayout;
    cross->setSpacing(0);
    // With zero spacing, this column alone makes the gap. The middle row is therefore at least 36
    // + 40 + 36 = 112 pixels wide.
    cross->setColumnMinimumWidth(1, kRowGap);
    const auto place = [&](BowAxis axis, int gridRow, int column) {
        auto* button = new QToolButton(this);
        button->setObjectName(arrowKey(axis));
        button->setCheckable(true);
        // With `current` empty, no arrow is checked.
        button->setChecked(current == axis);
        button->setFixedSize(kArrowButton, kArrowButton);
        button->setIcon(fontIcon(arrowIcon(axis), palette().color(QPalette::ButtonText), kArrowIcon));
        button->setIconSize(QSize(kArrowIcon, kArrowIcon));
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolTip(qv::tr("Baş bu tarafta"));
        button->setAccessibleName(qv::tr("Baş bu tarafta"));
        connect(button, &QToolButton::clicked, this, [button, axis, chooseBow, current] {
            // The card shows the stored bow; a press only asks for the choice.
            button->setChecked(current == axis);
            if (chooseBow) chooseBow(axis);
        });
        cross->addWidget(button, gridRow, column, Qt::AlignCenter);
    };
    // The cells are (0,1) top, (1,0) left, (1,2) right and (2,1) bottom; the centre cell (1,1)
    // stays empty.
    place(BowAxis::plusY, 0, 1);
    place(BowAxis::minusX, 1, 0);
    place(BowAxis::plusX, 1, 2);
    place(BowAxis::minusY, 2, 1);
    row->addLayout(cross);
}

// Returns null when no child of this card has that axis's name.
QToolButton* OrientationCard::arrow(BowAxis axis) const {
    return findChild<QToolButton*>(arrowKey(axis));
}

}  // namespace qv
