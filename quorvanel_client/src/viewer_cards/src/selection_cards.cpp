/*
 * Builds the floating cards the viewer shows for a selection: a one-row card, a dock with labelled
 * actions, and a card for picking many parts. Each card is a styled QFrame capped at 520 px, made
 * from shared helpers for the object icon, the name with its optional caption, and icon or
 * labelled buttons. The cards keep no selection state: every button only calls the std::function
 * it was given, and an empty function makes that button do nothing. A SelectedPart carries what
 * they show, and partCaption builds its caption from the object's layer and dimensions.
 */
#include <elided_text/elided_label.h>
#include <icons/font_icon.h>
#include <l10n/tr.h>
#include <viewer_cards/selection_cards.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace {

// Widest any card may grow; styleCard applies it to all three cards.
constexpr int kMaxWidth = 520;
// Icon edge in pixels for the icon-only buttons, also passed to fontIcon so the glyph is drawn at
// the size it is shown.
constexpr int kCompactIcon = 20;
constexpr int kDockIcon = 18;

// Flat, icon-only button that never takes focus, so clicking it leaves keyboard focus where it
// was. The translated tooltip doubles as the accessible name because the button has no text. The
// icon takes the parent's WindowText colour as it is when the button is made.
QToolButton* compactButton(QWidget* parent, const QString& key, const QString& icon, const char* toolTip,
                           const std::function<void()>& run) {
    auto* button = new QToolButton(parent);
    button->setObjectName(key);
    button->setIcon(fontIcon(icon, parent->palette().color(QPalette::WindowText), kCompactIcon));
    button->setIconSize(QSize(kCompactIcon, kCompactIcon));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(qv::tr(toolTip));
    button->setAccessibleName(qv::tr(toolTip));
    // The lambda holds its own copy of run, so the caller's function may go away. With parent as
    // context, the connection ends when parent is destroyed, and an empty run makes the click do
    // nothing.
    QObject::connect(button, &QToolButton::clicked, parent, [run] {
        if (run) run();
    });
    return button;
}

// The name with its caption under it in muted text, one line each.
QWidget* nameBlock(QWidget* parent, const SelectedPart& part, const QString& nameKey) {
    auto* block = new QWidget(parent);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Expanding elided labels let the name take the row's spare width and shorten long names,
    // instead of pushing the card past its maximum width.
    auto* name = new ElidedLabel(qv::tr(part.displayName), block);
    name->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The key and its "-caption" suffix are what findChild lookups use to reach these labels.
    name->setObjectName(nameKey);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    column->addWidget(name);
    // An empty caption adds no second line, so a part with neither a layer nor dimensions shows
    // only its name.
    if (!part.caption.isEmpty()) {
        auto* caption = new ElidedLabel(part.caption, block);
        caption->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        caption->setObjectName(nameKey + QStringLiteral("-caption"));
        QFont small = caption->font();
        // The caption is 85% of the label font; for example, 10 pt becomes 8.5 pt.
        small.setPointSizeF(small.pointSizeF() * 0.85);
        caption->setFont(small);
        QPalette muted = caption->palette();
        QColor colour = muted.color(QPalette::WindowText);
        // The caption is muted by alpha rather than a fixed grey, so it keeps the palette's text
        // colour at 65% opacity.
        colour.setAlphaF(0.65);
        muted.setColor(QPalette::WindowText, colour);
        caption->setPalette(muted);
        column->addWidget(caption);
    }
    block->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return block;
}

// A fixed 22 px glyph in the palette's Highlight colour, rendered once into a pixmap.
QLabel* objectIcon(QWidget* parent) {
    auto* icon = new QLabel(parent);
    icon->setPixmap(fontIcon(QStringLiteral("view_in_ar"), parent->palette().color(QPalette::Highlight), 22)
                        .pixmap(22, 22));
    return icon;
}

void styleCard(QFrame* card, const char* key) {
    card->setObjectName(QString::fromUtf8(key));
    card->setFrameShape(QFrame::StyledPanel);
    card->setAutoFillBackground(true);
    card->setMaximumWidth(kMaxWidth);
}

}  // namespace

// Joins the layer name and the dimensions label with a middle dot; for example, layer "Deck" and
// dimensions "2 m" give "Deck · 2 m". The layer is used only when a list is given, the object has
// a layer index, and that index lies in 0..size-1, so a negative or stale index is skipped rather
// than read out of range.
QString partCaption(const ModelObject& object, const std::vector<ModelLayer>* layers) {
    QStringList parts;
    if (layers && object.layer && *object.layer >= 0 && *object.layer < static_cast<int>(layers->size()))
        parts << (*layers)[static_cast<std::size_t>(*object.layer)].name;
    if (auto dimensions = object.dimensionsLabel()) parts << *dimensions;
    // Drops empty entries, such as a layer with no name, so no stray separator appears; with
    // nothing left, the result is empty.
    parts.removeAll(QString());
    return parts.join(QStringLiteral(" · "));
}

// Fields in order: display name, caption, and whether the object has a mesh.
SelectedPart SelectedPart::of(const ModelObject& object, const std::vector<ModelLayer>* layers) {
    return {object.displayName(), partCaption(object, layers), object.hasMesh};
}

// One row: icon, name taking the spare width, zoom, hide and isolate, and close. Hide and isolate
// appear only for parts with a mesh, while zoom and close are always there.
SelectionCard::SelectionCard(const SelectedPart& part, Actions actions, QWidget* parent) : QFrame(parent) {
    styleCard(this, "selection-card");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 8, 8);
    row->setSpacing(8);
    row->addWidget(objectIcon(this));
    row->addWidget(nameBlock(this, part, QStringLiteral("selection-card-name")), 1);
    row->addWidget(compactButton(this, QStringLiteral("selection-card-zoom"), QStringLiteral("zoom_in"),
                                 "Yakınlaş (F)", actions.zoom));
    if (part.hasMesh) {
        row->addWidget(compactButton(this, QStringLiteral("selection-card-hide"),
                                     QStringLiteral("visibility_off"), "Gizle (H)", actions.hide));
        row->addWidget(compactButton(this, QStringLiteral("selection-card-isolate"),
                                     QStringLiteral("filter_center_focus"), "Yalnız bunu göster (I)",
                                     actions.isolate));
    }
    row->addWidget(compactButton(this, QStringLiteral("selection-card-close"), QStringLiteral("close"),
                                 "Seçimi kaldır (Esc)", actions.clear));
}

namespace {

// Labelled button with an 18 px icon that never takes focus; the label goes through qv::tr here,
// so callers pass untranslated text.
QPushButton* dockButton(QWidget* parent, const QString& key, const QString& icon, const QString& label,
                        bool filled, const std::function<void()>& run) {
    auto* button = new QPushButton(qv::tr(label), parent);
    button->setObjectName(key);
    // A filled button draws its icon in HighlightedText to match the text colour it gets below;
    // plain buttons use ButtonText.
    button->setIcon(fontIcon(
        icon, parent->palette().color(filled ? QPalette::HighlightedText : QPalette::ButtonText), kDockIcon));
    button->setIconSize(QSize(kDockIcon, kDockIcon));
    button->setFocusPolicy(Qt::NoFocus);
    if (filled) {
        QPalette palette = button->palette();
        // A filled button takes Highlight as its background, so it stands out from the plain
        // buttons in the strip.
        palette.setColor(QPalette::Button, palette.color(QPalette::Highlight));
        palette.setColor(QPalette::ButtonText, palette.color(QPalette::HighlightedText));
        button->setPalette(palette);
    }
    QObject::connect(button, &QPushButton::clicked, parent, [run] {
        if (run) run();
    });
    return button;
}

}  // namespace

// A header row with icon, name and close sits above a strip of labelled action buttons.
SelectionDock::SelectionDock(const SelectedPart& part, Actions actions, QWidget* parent) : QFrame(parent) {
    styleCard(this, "selection-dock");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 6, 6, 6);
    column->setSpacing(4);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(objectIcon(this));
    header->addWidget(nameBlock(this, part, QStringLiteral("dock-name")), 1);
    header->addWidget(compactButton(this, QStringLiteral("dock-close"), QStringLiteral("close"),
                                    "Seçimi kaldır", actions.clear));
    column->addLayout(header);

    // The actions sit in a strip that scrolls sideways only, so a narrow dock keeps one row of
    // buttons instead of wrapping or growing taller.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("dock-actions"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* strip = new QWidget(scroll);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // Show-all appears only when a label is supplied, and it is the only filled button.
    if (actions.showAllLabel)
        row->addWidget(dockButton(strip, QStringLiteral("dock-show-all"), QStringLiteral("visibility"),
                                  *actions.showAllLabel, true, actions.showAll));
    // Without a mesh, none of zoom, isolate, hide or section is offered; section also needs its
    // action to be set.
    if (part.hasMesh) {
        row->addWidget(dockButton(strip, QStringLiteral("dock-zoom"), QStringLiteral("zoom_in"),
                                  QStringLiteral("Yakınlaş"), false, actions.zoom));
        row->addWidget(dockButton(strip, QStringLiteral("dock-isolate"),
                                  QStringLiteral("filter_center_focus"), QStringLiteral("Yalnız bunu göster"),
                                  false, actions.isolate));
        row->addWidget(dockButton(strip, QStringLiteral("dock-hide"), QStringLiteral("visibility_off"),
                                  QStringLiteral("Gizle"), false, actions.hide));
        if (actions.section)
            row->addWidget(dockButton(strip, QStringLiteral("dock-section"), QStringLiteral("content_cut"),
                                      QStringLiteral("Buradan kesit al"), false, actions.section));
    }
    // Properties and note depend only on whether their action is set, so they also appear for
    // parts without a mesh.
    if (actions.properties)
        row->addWidget(dockButton(strip, QStringLiteral("dock-properties"), QStringLiteral("info"),
                                  QStringLiteral("Özellikler"), false, actions.properties));
    if (actions.note)
        row->addWidget(dockButton(strip, QStringLiteral("dock-note"), QStringLiteral("sticky_note_2"),
                                  QStringLiteral("Not ekle"), false, actions.note));
    // The stretch keeps the buttons packed to the left when the strip is wider than they need.
    row->addStretch(1);
    scroll->setWidget(strip);
    // The height is fixed at the strip's hinted height plus 14 px; with vertical scrolling off,
    // the area neither grows nor shrinks with the card.
    scroll->setFixedHeight(strip->sizeHint().height() + 14);
    column->addWidget(scroll);
}

MultiSelectCard::MultiSelectCard(int selectedCount, bool modeOn, Actions actions, QWidget* parent)
    : QFrame(parent) {
    styleCard(this, "multi-select-card");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 6, 6, 6);
    column->setSpacing(4);
    auto* top = new QHBoxLayout;
    // A positive count goes through the plural-aware trCount with {n}; zero or fewer shows the
    // prompt instead.
    auto* count = new QLabel(selectedCount > 0
                                 ? qv::trCount("{n} parça seçili", selectedCount)
                                 : qv::tr("Parçalara dokunun"),
                             this);
    count->setObjectName(QStringLiteral("multi-select-count"));
    count->setTextFormat(Qt::PlainText);
    top->addWidget(count, 1);
    auto* toggle = new QCheckBox(this);
    toggle->setObjectName(QStringLiteral("multi-select-toggle"));
    // The box is checked before the connect below, so building the card never calls setMode.
    toggle->setChecked(modeOn);
    toggle->setFocusPolicy(Qt::NoFocus);
    // setMode is copied into the lambda, so the Actions value may be dropped after construction;
    // an empty setMode ignores toggles.
    connect(toggle, &QCheckBox::toggled, this, [setMode = actions.setMode](bool on) {
        if (setMode) setMode(on);
    });
    top->addWidget(toggle);
    column->addLayout(top);
    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    QToolButton* buttons[] = {
        compactButton(this, QStringLiteral("multi-zoom"), QStringLiteral("zoom_in"), "Yakınlaş (F)",
                      actions.zoom),
        compactButton(this, QStringLiteral("multi-hide"), QStringLiteral("visibility_off"), "Gizle (H)",
                      actions.hide),
        compactButton(this, QStringLiteral("multi-isolate"), QStringLiteral("filter_center_focus"),
                      "Yalnız bunu göster (I)", actions.isolate),
        compactButton(this, QStringLiteral("multi-clear"), QStringLiteral("close"), "Seçimi kaldır (Esc)",
                      actions.clear),
    };
    for (QToolButton* button : buttons) {
        // With nothing selected, every action is greyed out, the close button included.
        button->setEnabled(selectedCount > 0);
        row->addWidget(button);
    }
    row->addStretch(1);
    column->addLayout(row);
}

}  // namespace qv
