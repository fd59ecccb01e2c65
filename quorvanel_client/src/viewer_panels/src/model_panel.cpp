/*
 * Builds the side panel for the open model: a title row of action buttons, lines for a load error,
 * no model or loading, a model block with a list of models when two or more are loaded, layers and
 * clashes tabs, and a selection box. The panel keeps no model state of its own. setInputs stores a
 * ModelPanelInputs value and refresh redraws everything from it, and each button only calls a
 * callback held in inputs_. refresh calls refreshRows and refreshSelectionBox. The selection box
 * is also redone on resize, and fitSelectionBox runs queued whenever the selection content asks
 * for a new layout.
 */
#include "viewer_panels/model_panel.h"

#include <elided_text/elided_label.h>
#include <icons/font_icon.h>
#include <l10n/tr.h>
#include <model_import/model_library.h>
#include <model_package/model_package.h>
#include <scene/scene_model.h>
#include <sign_in_gate/account_button.h>

#include <QButtonGroup>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "viewer_panels/panel_labels.h"
#include "viewer_panels/panel_text.h"
#include "viewer_panels/warnings.h"

namespace qv {

namespace {

QFrame* divider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    return line;
}

// An empty container with a zero-margin vertical layout. The panel adds nothing to it;
// refreshSelectionBox counts the items in the properties slot's layout to tell whether that slot
// is filled.
QWidget* slot(const char* name) {
    auto* widget = new QWidget;
    widget->setObjectName(QLatin1String(name));
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return widget;
}

}  // namespace

// Creates every widget once, in the top-to-bottom order of the column. After this, only their
// visibility and texts change, through the refresh call at the end.
ModelPanel::ModelPanel(PanelColors colors, QWidget* parent) : QWidget(parent), colors_(std::move(colors)) {
    setObjectName(QStringLiteral("model-panel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    // The title row.
    headerRow_ = new QWidget;
    headerRow_->setObjectName(QStringLiteral("viewer-buttons"));
    auto* row = new QHBoxLayout(headerRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    title_ = new QLabel(QStringLiteral("Quenmoor"));
    title_->setObjectName(QStringLiteral("panel-title"));
    QFont titleFont = title_->font();
    titleFont.setBold(true);
    // The title is 1.15 times the label's default size, so 10 pt becomes 11.5 pt.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.15);
    title_->setFont(titleFont);
    // An ignored horizontal policy lets the title shrink below its text width, so the buttons to
    // its right keep their fixed 32-pixel widths.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(title_, 1);
    // Each header button forwards its click to one callback member of ModelPanelInputs. The member
    // is chosen by pointer-to-member, so it is looked up in the current inputs_ at click time, not
    // in the inputs present when the button was made.
    const auto makeButton = [&](const char* name, const char* icon,
                                std::function<void()> ModelPanelInputs::*action) {
        auto* button = new QToolButton;
        button->setObjectName(QLatin1String(name));
        button->setAutoRaise(true);
        button->setFixedSize(32, 28);
        button->setIconSize(QSize(20, 20));
        button->setIcon(fontIcon(QLatin1String(icon), colors_.text, 20));
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QToolButton::clicked, this, [this, action] {
            // A copy: the action may replace the inputs while it runs.
            const std::function<void()> run = inputs_.*action;
            // An empty callback does nothing. refresh also disables the open button, or hides the
            // other buttons, when their callback is empty.
            if (run) run();
        });
        row->addWidget(button);
        return button;
    };
    open_ = makeButton("open-model", "folder_open", &ModelPanelInputs::open);
    firmModels_ = makeButton("firm-models-open", "cloud", &ModelPanelInputs::firmModels);
    export_ = makeButton("export-model", "save", &ModelPanelInputs::exportModel);
    // The account button sits between export and guide and is shown only while inputs_ has a
    // session.
    account_ = new AccountButton;
    row->addWidget(account_);
    guide_ = makeButton("guide-open", "help_outline", &ModelPanelInputs::guide);
    about_ = makeButton("about-open", "info_outline", &ModelPanelInputs::about);
    column->addWidget(headerRow_);

    loadError_ = plainLabel("load-error");
    setTextColour(loadError_, colors_.error);
    column->addWidget(loadError_);
    noModel_ = plainLabel("no-model");
    column->addWidget(noModel_);
    loadingBar_ = busyBar("model-loading");
    column->addWidget(loadingBar_);

    // The model block.
    modelBlock_ = new QWidget;
    modelBlock_->setObjectName(QStringLiteral("model-block"));
    auto* block = new QVBoxLayout(modelBlock_);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(4);
    modelsHeading_ = plainLabel("model-list-heading", false);
    block->addWidget(modelsHeading_);
    modelList_ = new QScrollArea;
    modelList_->setObjectName(QStringLiteral("model-list"));
    modelList_->setFrameShape(QFrame::NoFrame);
    modelList_->setWidgetResizable(true);
    modelList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The cap is kModelListMaxHeight; refreshRows then sets a fixed height up to that cap.
    modelList_->setMaximumHeight(kModelListMaxHeight);
    auto* rows = new QWidget;
    rowsLayout_ = new QVBoxLayout(rows);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    // The stretch stays last because refreshRows inserts each new row at index rows_.size(), which
    // is always before it.
    rowsLayout_->addStretch(1);
    modelList_->setWidget(rows);
    block->addWidget(modelList_);
    listDivider_ = divider();
    block->addWidget(listDivider_);
    // A long title is cut with "…" to the panel's width, the whole title in its tool tip.
    modelTitle_ = new ElidedLabel;
    modelTitle_->setObjectName(QStringLiteral("model-title"));
    QFont modelFont = modelTitle_->font();
    modelFont.setBold(true);
    modelTitle_->setFont(modelFont);
    modelTitle_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    block->addWidget(modelTitle_);
    summary_ = plainLabel("model-summary");
    block->addWidget(summary_);
    warnings_ = new Warnings(colors_.warning);
    warnings_->setObjectName(QStringLiteral("model-warnings"));
    block->addWidget(warnings_);
    column->addWidget(modelBlock_);

    // The tabs.
    tabs_ = new QWidget;
    tabs_->setObjectName(QStringLiteral("panel-tabs"));
    auto* tabRow = new QHBoxLayout(tabs_);
    tabRow->setContentsMargins(0, 0, 0, 0);
    tabRow->setSpacing(0);
    // The exclusive group allows at most one checked tab. Which tab is checked is still set by
    // refresh from inputs_.clashTabOpen.
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    const auto makeTab = [&](const char* name) {
        auto* tab = new QPushButton;
        tab->setObjectName(QLatin1String(name));
        tab->setCheckable(true);
        tab->setFocusPolicy(Qt::NoFocus);
        tab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        group->addButton(tab);
        tabRow->addWidget(tab);
        return tab;
    };
    tabLayers_ = makeTab("tab-layers");
    tabClashes_ = makeTab("tab-clashes");
    // A click only reports the choice through setClashTab. The checked tab and the page shown are
    // set by refresh from clashTabOpen.
    connect(tabLayers_, &QPushButton::clicked, this, [this] {
        if (inputs_.setClashTab) inputs_.setClashTab(false);
    });
    connect(tabClashes_, &QPushButton::clicked, this, [this] {
        if (inputs_.setClashTab) inputs_.setClashTab(true);
    });
    column->addWidget(tabs_);
    tabContent_ = new QStackedWidget;
    tabContent_->setObjectName(QStringLiteral("panel-tab-content"));
    layersSlot_ = slot("layers-tab-slot");
    clashSlot_ = slot("clash-tab-slot");
    tabContent_->addWidget(layersSlot_);
    tabContent_->addWidget(clashSlot_);
    // Stretch 1 gives the tab content the spare height when a model is open.
    column->addWidget(tabContent_, 1);

    // The selection box.
    selectionDivider_ = divider();
    column->addWidget(selectionDivider_);
    selectionPanel_ = new QScrollArea;
    selectionPanel_->setObjectName(QStringLiteral("selection-panel"));
    selectionPanel_->setFrameShape(QFrame::NoFrame);
    selectionPanel_->setWidgetResizable(true);
    selectionPanel_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* selection = new QWidget;
    auto* selectionColumn = new QVBoxLayout(selection);
    selectionColumn->setContentsMargins(0, 0, 0, 0);
    selectionHeading_ = plainLabel("selection-heading", false);
    // The selection heading reuses the bold font of the model title.
    selectionHeading_->setFont(modelFont);
    selectionColumn->addWidget(selectionHeading_);
    selectionLabel_ = plainLabel("selection-label");
    selectionColumn->addWidget(selectionLabel_);
    propertiesSlot_ = slot("selection-properties-slot");
    selectionColumn->addWidget(propertiesSlot_);
    selectionColumn->addStretch(1);
    selectionPanel_->setWidget(selection);
    // The box grows with what the properties slot holds, so it is watched for new layouts.
    selection->installEventFilter(this);
    column->addWidget(selectionPanel_);

    // Without a model the header block keeps to the top.
    bottomStretch_ = new QWidget;
    bottomStretch_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // This spacer is visible only without a model. It takes the spare height that tabContent_
    // takes otherwise, since both have stretch 1.
    column->addWidget(bottomStretch_, 1);

    // Makes the widgets match inputs_ before any setInputs call.
    refresh();
}

void ModelPanel::addHeaderWidget(QWidget* widget) {
    // The widget goes after the about button, at the end of the title row.
    headerRow_->layout()->addWidget(widget);
}

// Replaces all inputs at once, then redraws the whole panel from them.
void ModelPanel::setInputs(ModelPanelInputs inputs) {
    inputs_ = std::move(inputs);
    refresh();
}

// The panel is in one of three states. With a load error, only the error line shows, even when a
// package is active. With no package, the no-model line shows, plus the busy bar while loading.
// Otherwise the model block, tabs and tab content show.
void ModelPanel::refresh() {
    const ModelPanelInputs& in = inputs_;
    // Open is disabled rather than hidden, so the title row always keeps it.
    open_->setEnabled(bool(in.open));
    open_->setToolTip(qv::tr("Model aç"));
    // The firm-models button needs both its callback and a session.
    firmModels_->setVisible(bool(in.firmModels) && in.session);
    firmModels_->setToolTip(qv::tr("Firmanın modelleri: indir, yayınla"));
    export_->setVisible(bool(in.exportModel));
    export_->setToolTip(qv::tr("Modeli dosya olarak kaydet (.quenmoor)"));
    account_->setVisible(in.session != nullptr);
    guide_->setVisible(bool(in.guide));
    guide_->setToolTip(qv::tr("Rehber (F1)"));
    about_->setVisible(bool(in.about));
    about_->setToolTip(qv::tr("Hakkında"));

    // The package is null when there is no active model or the active model has no package.
    const std::shared_ptr<ModelPackage> package = in.active ? in.active->package() : nullptr;
    const bool withModel = !in.loadError && package;
    loadError_->setVisible(in.loadError.has_value());
    // The load error is appended to the prefix before qv::tr is applied to the joined text.
    if (in.loadError) loadError_->setText(qv::tr(QStringLiteral("Model açılamadı:\n") + *in.loadError));
    noModel_->setVisible(!in.loadError && !package);
    // While a model opens, the bar under the loading line runs so the panel shows work under way.
    loadingBar_->setVisible(!in.loadError && !package && in.loading);
    if (!in.loadError && !package)
        noModel_->setText(in.loading ? qv::tr("Model yükleniyor…")
                                     : qv::tr("Açık model yok. Klasör simgesiyle bir model açın."));
    modelBlock_->setVisible(withModel);
    tabs_->setVisible(withModel);
    tabContent_->setVisible(withModel);
    bottomStretch_->setVisible(!withModel);
    if (withModel) {
        // Rows are rebuilt only with a model. Without one, the old rows stay hidden inside
        // modelBlock_.
        refreshRows();
        modelTitle_->setFullText(ModelLibrary::modelTitle(package->fileName()));
        // The summary is the object count, followed by a middle dot and the metresText of the size
        // when the package has one.
        QString summary = QStringLiteral("%1 nesne").arg(package->summary().objectCount);
        if (const auto& size = package->sizeMm()) summary += QStringLiteral(" · ") + metresText(*size);
        summary_->setText(qv::tr(summary));
        warnings_->setWarnings(package->warnings());
        tabLayers_->setText(qv::tr("Katmanlar"));
        // A count in brackets appears whenever clashCount has a value, so zero clashes reads
        // "(0)".
        tabClashes_->setText(in.clashCount ? qv::tr(QStringLiteral("Çakışmalar (%1)").arg(*in.clashCount))
                                           : qv::tr("Çakışmalar"));
        // Both tabs are set explicitly, so the checked tab follows clashTabOpen even after a click
        // the inputs did not take up.
        tabLayers_->setChecked(!in.clashTabOpen);
        tabClashes_->setChecked(in.clashTabOpen);
        tabContent_->setCurrentWidget(in.clashTabOpen ? clashSlot_ : layersSlot_);
    }
    // Runs in every state; refreshSelectionBox hides the box when there is no model.
    refreshSelectionBox();
}

void ModelPanel::refreshRows() {
    const ModelPanelInputs& in = inputs_;
    // With zero or one model, the heading, list and divider are hidden and the existing rows are
    // left untouched.
    const bool list = in.models.size() >= 2;
    modelsHeading_->setVisible(list);
    modelList_->setVisible(list);
    listDivider_->setVisible(list);
    if (!list) return;
    modelsHeading_->setText(qv::tr(QStringLiteral("Modeller (%1)").arg(in.models.size())));
    // Rows are kept and re-filled; only the count changes what exists.
    while (rows_.size() > in.models.size()) {
        delete rows_.back();
        rows_.pop_back();
    }
    while (rows_.size() < in.models.size()) {
        auto* row = new ModelRow(colors_);
        rowsLayout_->insertWidget(int(rows_.size()), row);
        rows_.push_back(row);
    }
    for (std::size_t i = 0; i < in.models.size(); ++i) {
        const std::shared_ptr<SceneModel>& model = in.models[i];
        ModelRow::Actions actions;
        // The actions hold a QPointer, so a row callback that outlives the panel does nothing.
        // They also read inputs_ when called, so they always use the current callbacks.
        QPointer<ModelPanel> self(this);
        actions.activate = [self, model] {
            if (self && self->inputs_.activate) self->inputs_.activate(model);
        };
        actions.setShown = [self, model](bool shown) {
            if (self && self->inputs_.setModelShown) self->inputs_.setModelShown(model, shown);
        };
        actions.remove = [self, model] {
            if (self && self->inputs_.remove) self->inputs_.remove(model);
        };
        // The active row is found by comparing shared pointers with in.active; setRow makes that
        // row bold and highlighted.
        rows_[i]->setRow(int(i), ModelLibrary::modelTitle(model->package()->fileName()), model->shown(),
                         model == in.active, std::move(actions));
        rows_[i]->retranslate();
    }
    // Room for every row up to the list's limit; beyond it the list scrolls.
    int wanted = 0;
    for (const ModelRow* row : rows_) wanted += row->sizeHint().height();
    modelList_->setFixedHeight(std::min(kModelListMaxHeight, wanted));
}

void ModelPanel::refreshSelectionBox() {
    // Uses the same model test as refresh: no load error and an active model that has a package.
    const bool withModel = !inputs_.loadError && inputs_.active && inputs_.active->package();
    // Below kSelectionMinHeight the panel is too short for the box, so the box and its divider are
    // hidden.
    const bool shown = withModel && height() >= kSelectionMinHeight;
    selectionDivider_->setVisible(shown);
    selectionPanel_->setVisible(shown);
    if (!shown) return;
    // Sizing runs before the texts change; any new layout they cause is caught by eventFilter.
    fitSelectionBox();
    selectionHeading_->setText(qv::tr("Seçim"));
    // With a selection, the part's properties in the slot below name it; while nothing fills the
    // slot, the label does.
    const bool propertiesShown = propertiesSlot_->layout()->count() > 0;
    // The label shows when there is no selection name, or when the properties slot is still empty.
    // With a name and filled properties, it is hidden.
    selectionLabel_->setVisible(!inputs_.selectionName || !propertiesShown);
    selectionLabel_->setText(inputs_.selectionName ? *inputs_.selectionName : qv::tr("Seçim yok"));
}

void ModelPanel::fitSelectionBox() {
    // The box is capped at 40% of the panel height. A 500-pixel panel gives 200; content wanting
    // 120 px gets a 120 px minimum, while content wanting 300 px gets 200 and scrolls.
    const int most = height() * 40 / 100;
    const QWidget* content = selectionPanel_->widget();
    const int width = selectionPanel_->viewport()->width();
    // heightForWidth is used only when the content supports it and the viewport already has a
    // width; the frame is added on both sides.
    const int wanted = (content->hasHeightForWidth() && width > 0 ? content->heightForWidth(width)
                                                                  : content->sizeHint().height()) +
                       2 * selectionPanel_->frameWidth();
    selectionPanel_->setMaximumHeight(most);
    selectionPanel_->setMinimumHeight(std::min(wanted, most));
}

bool ModelPanel::eventFilter(QObject* watched, QEvent* event) {
    // Later, outside the layout pass under way: a new minimum height set inside it is not laid out.
    if (event->type() == QEvent::LayoutRequest && watched == selectionPanel_->widget() &&
        selectionPanel_->isVisible())
        QMetaObject::invokeMethod(this, &ModelPanel::fitSelectionBox, Qt::QueuedConnection);
    // The event is never consumed, so the content's layout still handles its own request.
    return QWidget::eventFilter(watched, event);
}

void ModelPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A new height can move the panel across kSelectionMinHeight and changes the 40% cap, so the
    // box is refreshed on every resize.
    refreshSelectionBox();
}

void ModelPanel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        // Warnings retranslates itself first. refresh then resets every translated text, including
        // the model rows through refreshRows.
        warnings_->retranslate();
        refresh();
    }
    QWidget::changeEvent(event);
}

}  // namespace qv
