/*
 * Builds and updates the clash panel of the viewer. ClashTab puts a header of controls above a
 * ClashList: a scope switch, partner choice, run, setup, isolate and reset buttons, status and
 * error rows, summaries and warnings. refresh rereads ViewerScreenState and sets each control's
 * visibility and text for one-model or between-models mode. clashListInputs packs the state's
 * current report, packages, selection and dismissed groups into ClashListInputs, with callbacks
 * that write selection and dismissal back through a QPointer guard. addClashTab places the tab in
 * the model panel and queues refresh on every state change.
 */
#include "main/clash_tab.h"

#include <icons/font_icon.h>
#include <l10n/tr.h>
#include <model_import/model_library.h>
#include <model_package/model_package.h>
#include <scene/scene_model.h>
#include <viewer_panels/panel_labels.h>
#include <viewer_panels/panel_text.h>
#include <viewer_panels/warnings.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "detached_task.h"
#include "main/app_theme.h"
#include "main/viewer_screen.h"
#include "main/viewer_screen_state.h"
#include "viewer_panels/model_panel.h"

namespace qv {

namespace {

// A row of a warning icon and a wrapped text.
QWidget* warningRow(const char* name) {
    const ThemeColors& colors = quorVanelTheme().colors;
    auto* row = new QWidget;
    // setRowText finds the label by the row's name plus "-text", so the row's and the label's
    // object names must stay in step.
    row->setObjectName(QLatin1String(name));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(6);
    auto* icon = new QLabel;
    icon->setPixmap(fontIcon(QStringLiteral("warning_amber"), colors.error, 16).pixmap(16, 16));
    icon->setAlignment(Qt::AlignTop);
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto* text = plainLabel("");
    text->setObjectName(QLatin1String(name) + QStringLiteral("-text"));
    setTextColour(text, colors.error);
    layout->addWidget(text, 1);
    return row;
}

void setRowText(QWidget* row, const std::optional<QString>& text, const std::vector<ModelFolder>& folders = {}) {
    // An empty optional hides the row; the label is still set to an empty string.
    row->setVisible(text.has_value());
    if (auto* label = row->findChild<QLabel*>(row->objectName() + QStringLiteral("-text"))) {
        // Whole paths make the message run over many lines: it shows them short and wraps whole,
        // the message as written in its tool tip.
        const QString full = text.value_or(QString());
        const QString shown = shortenedPaths(full, folders);
        label->setText(shown);
        // A tool tip appears only when shortening changed the text. It holds the full text as
        // wrapping rich text.
        label->setToolTip(shown != full ? Qt::convertFromPlainText(full, Qt::WhiteSpaceNormal) : QString());
    }
}

// The open models' folders with their titles, for shortening paths in messages.
std::vector<ModelFolder> modelFolders(const ViewerScreenState& state) {
    std::vector<ModelFolder> folders;
    for (const auto& model : state.openScene().models())
        folders.push_back({model->path(), ModelLibrary::modelTitle(model->package()->fileName())});
    return folders;
}

QString titleOf(const SceneModel& model) {
    return ModelLibrary::modelTitle(model.package()->fileName());
}

// The position of the clash of `handle` when it is a clash of `clashes` (that very one, not an equal
// one), else none.
std::optional<std::size_t> selectedIn(const std::optional<ClashHandle>& handle,
                                      const std::shared_ptr<const std::vector<Clash>>& clashes) {
    if (!handle || !clashes || handle->index() >= clashes->size()) return std::nullopt;
    // This compares addresses, so a handle to an equal clash in another copy of the list does not
    // count as selected.
    if (&(*clashes)[handle->index()] != &**handle) return std::nullopt;
    return handle->index();
}

bool sameListInputs(const ClashListInputs& a, const ClashListInputs& b) {
    // The callbacks (onSelect, onDismiss, requiredClearance) are not compared; the other fields
    // are compared with ==.
    return a.keyPrefix == b.keyPrefix && a.clashes == b.clashes && a.groupings == b.groupings &&
           a.groupingRevisions == b.groupingRevisions && a.firstPackage == b.firstPackage &&
           a.secondPackage == b.secondPackage && a.selected == b.selected && a.dismissed == b.dismissed;
}

}  // namespace

QString shortenedPaths(const QString& text, const std::vector<ModelFolder>& folders) {
    // Two or more path components after a slash (or a drive letter and a backslash); a colon ends a
    // path, as in "file: message".
    static const QRegularExpression path(QStringLiteral(R"((?:(?<![A-Za-z])[A-Za-z]:)?(?:[/\\][^\s"'<>|:/\\]+){2,}[/\\]?)"));
    QString out;
    qsizetype at = 0;
    QRegularExpressionMatchIterator it = path.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        out += text.mid(at, match.capturedStart() - at);
        // Backslashes become slashes and the path is cleaned before comparing, so C:\a\b and
        // C:/a/b match the same folder.
        const QString found = QDir::cleanPath(QString(match.captured()).replace(QLatin1Char('\\'), QLatin1Char('/')));
        // By default the last component is shown: "/data/site/part.ifc" shows as "part.ifc" unless
        // it lies under an open model's folder.
        QString shown = QFileInfo(found).fileName();
        for (const ModelFolder& folder : folders) {
            const QString root = QDir::cleanPath(QString(folder.path).replace(QLatin1Char('\\'), QLatin1Char('/')));
            // A folder must match whole components: /a/b matches /a/b and /a/b/c, but not /a/bc.
            if (!root.isEmpty() && (found == root || found.startsWith(root + QLatin1Char('/')))) {
                shown = folder.title;
                break;
            }
        }
        // If neither a folder title nor a file name is found, the matched text stays as written.
        out += shown.isEmpty() ? match.captured() : shown;
        at = match.capturedEnd();
    }
    // The text after the last path is kept unchanged.
    out += text.mid(at);
    return out;
}

QString clashTestLabelText(const std::vector<ClashRule>& rules) {
    QString text = QStringLiteral("Sizin testiniz: %1 kural").arg(rules.size());
    // Only the first rule's clearance is shown, rounded to whole millimetres. With no rules or a
    // first clearance of 0 or less, the label names penetration. Example: 3 rules, the first at
    // 12.6 mm, show 3 rules with 13 mm.
    if (!rules.empty() && rules.front().clearanceMm > 0)
        return text + QStringLiteral(" · asgari açıklık %1 mm").arg(std::llround(rules.front().clearanceMm));
    return text + QStringLiteral(" · delip geçme");
}

QString clashSummaryText(const ClashSummary& summary) {
    return QStringLiteral("%1 delip geçme · %2 açıklık ihlali · %3 nesne sınandı")
        .arg(summary.penetrations)
        .arg(summary.clearanceViolations)
        .arg(summary.analysedObjects);
}

bool clashTabCrossMode(const ViewerScreenState& state) {
    // Between-models mode needs both the switch and a partner. Without a partner the tab stays in
    // one-model mode even when the switch is on.
    return state.clashBetweenModels() && state.crossClashPartner() != nullptr;
}

ClashListInputs clashListInputs(ViewerScreenState& state) {
    ClashListInputs in;
    const std::shared_ptr<SceneModel>& active = state.activeModel();
    // With no active model the inputs stay default-constructed.
    if (!active) return in;
    // The callbacks outlive this call; the guard makes them do nothing once the state object is
    // gone.
    QPointer<ViewerScreenState> guard(&state);
    // The handle of the clash at a position of the shown list, for the state's selection.
    std::function<ClashHandle(std::size_t)> handleAt;
    const auto useGroupings = [&in] {
        // firstPackage and secondPackage must be set before this runs. The second grouping is
        // taken only when the packages differ; otherwise it stays null with revision 0.
        in.groupings = {in.firstPackage->grouping(), nullptr};
        in.groupingRevisions = {in.firstPackage->groupingRevision(), 0};
        if (in.secondPackage != in.firstPackage) {
            in.groupings.second = in.secondPackage->grouping();
            in.groupingRevisions.second = in.secondPackage->groupingRevision();
        }
    };
    if (clashTabCrossMode(state)) {
        in.keyPrefix = QStringLiteral("cross-clash");
        if (const std::optional<CrossClashes>& cross = state.crossClashes()) {
            // The report is copied into shared storage. clashes is an aliasing shared_ptr into it,
            // so the vector lives as long as anyone holds the list.
            auto report = std::make_shared<const CrossClashReport>(cross->report);
            in.clashes = std::shared_ptr<const std::vector<Clash>>(report, &report->clashes());
            in.firstPackage = cross->model->package();
            in.secondPackage = cross->partner->package();
            useGroupings();
            const double clearance = report->clearanceMm();
            // Between models, one clearance holds for every clash.
            in.requiredClearance = [clearance](const Clash&) { return clearance; };
            handleAt = [report](std::size_t index) { return report->clash(index); };
        } else {
            // The partner is chosen but there is no result yet: the packages are set, but there
            // are no clashes, no groupings and no select handler.
            in.firstPackage = active->package();
            in.secondPackage = state.crossClashPartner()->package();
            in.requiredClearance = [](const Clash&) { return 0.0; };
        }
    } else {
        in.firstPackage = active->package();
        in.secondPackage = active->package();
        useGroupings();
        if (std::optional<ClashReport> own = state.clashes()) {
            // The model's own report is moved into shared storage, as in cross mode.
            auto report = std::make_shared<const ClashReport>(std::move(*own));
            in.clashes = std::shared_ptr<const std::vector<Clash>>(report, &report->clashes());
            in.requiredClearance = [report](const Clash& clash) {
                const auto& rules = report->rules();
                // Each clash takes its clearance from its rule; a negative or out-of-range rule
                // index gives 0.
                return clash.rule >= 0 && std::size_t(clash.rule) < rules.size()
                           ? rules[std::size_t(clash.rule)].clearanceMm
                           : 0.0;
            };
            handleAt = [report](std::size_t index) { return report->clash(index); };
        } else {
            in.requiredClearance = [](const Clash&) { return 0.0; };
        }
    }
    // selected is set only when the state's selected clash is an element of this very in.clashes.
    in.selected = selectedIn(state.selectedClash(), in.clashes);
    if (handleAt) {
        in.onSelect = [guard, handleAt, clashes = in.clashes](const Clash& clash) {
            if (!guard) return;
            // The list hands out references into its clash list, which is this one.
            const auto index = std::size_t(&clash - clashes->data());
            if (&clash < clashes->data() || index >= clashes->size()) return;
            // selectClash returns a task, which runs detached so the click handler does not wait
            // for it.
            detail::runDetached(guard->selectClash(handleAt(index)));
        };
    }
    in.dismissed = state.dismissedClashGroups();
    in.onDismiss = [guard](const QString& key, bool dismissed) {
        // Dismissal writes straight to the state, which then signals a change and leads to a
        // refresh.
        if (guard) guard->setClashGroupDismissed(key, dismissed);
    };
    return in;
}

ClashTab::ClashTab(ViewerScreenState* state, QWidget* parent) : QWidget(parent), state_(state) {
    setObjectName(QStringLiteral("clash-tab"));
    const ThemeColors& colors = quorVanelTheme().colors;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    // The tab's layout holds only the list; the header built below is handed to the list as its
    // header widget.
    list_ = new ClashList(this);
    layout->addWidget(list_);

    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("clash-tab-header"));
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // The controls keep their height (wrapped texts included); the rows below take what is left.
    header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // The scope switch: a compact two-segment switch.
    scope_ = new QWidget;
    scope_->setObjectName(QStringLiteral("clash-scope"));
    auto* scopeRow = new QHBoxLayout(scope_);
    scopeRow->setContentsMargins(0, 0, 0, 0);
    scopeRow->setSpacing(0);
    // QButtonGroup is exclusive by default, so checking one segment unchecks the other.
    auto* scopeGroup = new QButtonGroup(this);
    const auto segment = [&](const char* name, bool between) {
        auto* button = new QPushButton;
        button->setObjectName(QLatin1String(name));
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Compact: the two texts share the narrow panel.
        button->setStyleSheet(QStringLiteral("QPushButton { padding: 4px 2px; }"));
        scopeGroup->addButton(button);
        scopeRow->addWidget(button);
        // A click only sets the state; the checked marks are set by refresh from
        // clashBetweenModels.
        connect(button, &QPushButton::clicked, this, [this, between] {
            if (state_) state_->setClashBetweenModels(between);
        });
        return button;
    };
    scopeModel_ = segment("clash-scope-model", false);
    scopeBetween_ = segment("clash-scope-between", true);
    column->addWidget(scope_);

    partner_ = new QComboBox;
    partner_->setObjectName(QStringLiteral("cross-clash-partner"));
    // The combo's index matches the order of partnerModels_, which refreshPartners keeps in step
    // with the items.
    connect(partner_, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (!state_ || index < 0 || index >= int(partnerModels_.size())) return;
        state_->setCrossClashPartner(partnerModels_[std::size_t(index)]);
    });
    column->addWidget(partner_);

    pairTitle_ = plainLabel("cross-clash-title", false);
    QFont bold = pairTitle_->font();
    bold.setBold(true);
    pairTitle_->setFont(bold);
    // An Ignored width means a long pair title does not force the panel wider.
    pairTitle_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(pairTitle_);

    testRunning_ = runningRow("clash-test-running");
    column->addWidget(testRunning_);
    crossRunning_ = runningRow("cross-clash-running");
    column->addWidget(crossRunning_);

    // The buttons of either mode in one row; refresh shows the ones of the mode.
    buttons_ = new QWidget;
    buttons_->setObjectName(QStringLiteral("clash-tab-buttons"));
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(6);
    crossRun_ = new QPushButton;
    crossRun_->setObjectName(QStringLiteral("cross-clash-run"));
    crossRun_->setIcon(fontIcon(QStringLiteral("search"), colors.onSecondaryContainer, 18));
    connect(crossRun_, &QPushButton::clicked, this, [this] {
        if (state_) detail::runDetached(state_->findCrossClashes());
    });
    setup_ = new QPushButton;
    setup_->setObjectName(QStringLiteral("clash-test-setup"));
    connect(setup_, &QPushButton::clicked, this, [this] {
        if (state_) detail::runDetached(state_->setupClashTest());
    });
    buttonRow->addWidget(setup_);
    isolate_ = new QToolButton;
    isolate_->setObjectName(QStringLiteral("clash-isolate"));
    isolate_->setCheckable(true);
    isolate_->setIconSize(QSize(18, 18));
    isolate_->setIcon(fontIcon(QStringLiteral("center_focus_strong"), colors.onSurface, 18));
    connect(isolate_, &QToolButton::clicked, this, [this] {
        // The toggle flips the state's value, not the button's, and refresh then sets the checked
        // mark from the state.
        if (state_) detail::runDetached(state_->setClashIsolate(!state_->clashIsolate()));
    });
    buttonRow->addWidget(isolate_);
    buttonRow->addStretch(1);
    // The reset button's long text wraps to a line of its own in the narrow panel.
    reset_ = new QPushButton;
    reset_->setObjectName(QStringLiteral("clash-test-reset"));
    reset_->setFlat(true);
    connect(reset_, &QPushButton::clicked, this, [this] {
        if (state_) detail::runDetached(state_->resetClashTest());
    });
    auto* buttonColumn = new QVBoxLayout(buttons_);
    buttonColumn->setContentsMargins(0, 0, 0, 0);
    buttonColumn->setSpacing(2);
    // The search button on a line of its own: with "Test ayarla" beside it the row would not fit.
    buttonColumn->addWidget(crossRun_, 0, Qt::AlignLeft);
    buttonColumn->addLayout(buttonRow);
    buttonColumn->addWidget(reset_, 0, Qt::AlignLeft);
    column->addWidget(buttons_);

    selection_ = plainLabel("cross-clash-selection");
    column->addWidget(selection_);
    testError_ = warningRow("clash-test-error");
    column->addWidget(testError_);
    crossError_ = warningRow("cross-clash-error");
    column->addWidget(crossError_);
    testLabel_ = plainLabel("clash-test-label");
    setTextColour(testLabel_, colors.primary);
    column->addWidget(testLabel_);
    reportError_ = warningRow("clash-report-error");
    column->addWidget(reportError_);
    summary_ = plainLabel("clash-summary");
    column->addWidget(summary_);
    crossSummary_ = plainLabel("cross-clash-summary");
    column->addWidget(crossSummary_);
    crossNote_ = plainLabel("cross-clash-note");
    setTextColour(crossNote_, colors.onSurfaceVariant);
    column->addWidget(crossNote_);
    warnings_ = new Warnings(colors.tertiary);
    warnings_->setObjectName(QStringLiteral("clash-warnings"));
    column->addWidget(warnings_);
    column->addStretch(1);
    list_->addHeaderWidget(header);

    // Filled once here; after that, refresh runs on state changes and language changes.
    refresh();
}

void ClashTab::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Texts pass through qv::tr inside refresh, so a language change rebuilds them by running
    // refresh again.
    if (event->type() == QEvent::LanguageChange) {
        warnings_->retranslate();
        refresh();
    }
}

void ClashTab::refreshPartners(const std::vector<std::shared_ptr<SceneModel>>& others,
                               const std::shared_ptr<SceneModel>& partner) {
    // The combo is refilled only when the set of other models changes. Signals are blocked while
    // filling and selecting, so no partner is written back.
    if (others != partnerModels_) {
        partnerModels_ = others;
        const QSignalBlocker block(partner_);
        partner_->clear();
        for (const auto& model : others) partner_->addItem(titleOf(*model));
    }
    const auto at = std::find(partnerModels_.begin(), partnerModels_.end(), partner);
    const QSignalBlocker block(partner_);
    // A partner not among the others leaves nothing selected (-1).
    partner_->setCurrentIndex(at == partnerModels_.end() ? -1 : int(at - partnerModels_.begin()));
}

void ClashTab::refresh() {
    if (!state_) return;
    ViewerScreenState& state = *state_;
    const std::shared_ptr<SceneModel>& active = state.activeModel();
    const std::shared_ptr<SceneModel> partner = state.crossClashPartner();
    const bool cross = clashTabCrossMode(state);
    std::vector<std::shared_ptr<SceneModel>> others;
    for (const auto& model : state.openScene().models())
        if (model != active) others.push_back(model);

    // The scope switch appears only once a partner is chosen.
    scope_->setVisible(partner != nullptr);
    scopeModel_->setText(qv::tr("Bu model"));
    scopeBetween_->setText(qv::tr("Modeller arası"));
    scopeModel_->setChecked(!state.clashBetweenModels());
    scopeBetween_->setChecked(state.clashBetweenModels());

    // In between-models mode the model's own report is not read at all.
    const std::optional<ClashReport> report = cross ? std::nullopt : state.clashes();
    const std::optional<CrossClashes>& result = state.crossClashes();
    const bool crossResult = cross && result.has_value();

    // The partner combo shows only with two or more other models, and it is locked while a search
    // runs.
    partner_->setVisible(cross && others.size() >= 2);
    partner_->setEnabled(!state.crossClashRunning());
    if (cross) refreshPartners(others, partner);
    pairTitle_->setVisible(cross);
    if (cross) {
        // The title follows the finished result's models when there is one, else the active model
        // and the chosen partner; partner is non-null here because cross mode requires it.
        const SceneModel& first = crossResult ? *result->model : *active;
        const SceneModel& second = crossResult ? *result->partner : *partner;
        pairTitle_->setText(titleOf(first) + QStringLiteral(" × ") + titleOf(second));
    }

    const bool running = cross ? state.crossClashRunning() : state.modelTestRunning();
    // Visibility is set after setRowText because setRowText shows any row it gives text. Setting
    // the text on every refresh lets a language change reach it.
    setRowText(testRunning_, qv::tr("Test çalışıyor…"));
    testRunning_->setVisible(!cross && running);
    setRowText(crossRunning_, qv::tr("Çakışmalar aranıyor…"));
    crossRunning_->setVisible(cross && running);
    // All buttons are hidden while a test or search runs.
    buttons_->setVisible(!running);
    crossRun_->setVisible(cross);
    crossRun_->setText(qv::tr(crossResult ? "Yeniden ara" : "Çakışmaları ara"));
    setup_->setText(qv::tr("Test ayarla"));
    setup_->setEnabled(static_cast<bool>(active));
    // Isolate shows only when there is something to isolate: a cross result, or an own report with
    // clashes.
    isolate_->setVisible(cross ? crossResult : (report && !report->clashes().empty()));
    isolate_->setChecked(state.clashIsolate());
    isolate_->setToolTip(qv::tr("Yalnız çakışan iki parçayı göster"));
    reset_->setVisible(!cross && state.customClashTest());
    reset_->setText(qv::tr("Varsayılan analize dön"));

    // Between models: the layers that limited the test, the search's failure, the result's summary.
    const bool limited =
        crossResult && (!result->report.firstLayers().isEmpty() || !result->report.secondLayers().isEmpty());
    selection_->setVisible(limited);
    if (limited)
        selection_->setText(qv::tr(QStringLiteral("Seçimli test: %1 × %2")
                                       .arg(layerListText(result->report.firstLayers()),
                                            layerListText(result->report.secondLayers()))));
    const std::optional<QString> crossError = cross ? state.crossClashError() : std::nullopt;
    // The open models' folders shorten the paths in the three error rows below.
    const std::vector<ModelFolder> folders = modelFolders(state);
    setRowText(crossError_,
               crossError ? std::optional<QString>(qv::tr(QStringLiteral("Çakışmalar aranamadı: %1").arg(*crossError)))
                          : std::nullopt,
               folders);
    crossSummary_->setVisible(crossResult);
    crossNote_->setVisible(crossResult);
    if (crossResult) {
        crossSummary_->setText(qv::tr(clashSummaryText(result->report.summary())));
        crossNote_->setText(qv::tr("Görüntü meshleriyle sınandı; kesin geometriyle doğrulanmadı."));
    }

    // Inside one model: the test's failure, the user's test, the report or its read error.
    const std::optional<QString> testError = cross ? std::nullopt : state.modelTestError();
    setRowText(testError_,
               testError ? std::optional<QString>(qv::tr(QStringLiteral("Test çalıştırılamadı: %1").arg(*testError)))
                         : std::nullopt,
               folders);
    // The label for a custom test needs a report to read the rules from.
    const bool custom = !cross && state.customClashTest() && report.has_value();
    testLabel_->setVisible(custom);
    if (custom) testLabel_->setText(qv::tr(clashTestLabelText(report->rules())));
    const std::optional<QString> reportError = cross ? std::nullopt : state.clashError();
    setRowText(reportError_,
               reportError ? std::optional<QString>(
                                 qv::tr(QStringLiteral("Çakışma raporu okunamadı: %1").arg(*reportError)))
                           : std::nullopt,
               folders);
    // The summary hides when the report could not be read or no model is active. Without a report
    // it says the package has no clash analysis.
    summary_->setVisible(!cross && !reportError && active);
    if (!cross)
        summary_->setText(report ? qv::tr(clashSummaryText(report->summary()))
                                 : qv::tr("Bu pakette çakışma analizi yok."));

    QStringList warnings;
    // Warnings come from the cross result or from a readable own report; otherwise the empty list
    // clears them.
    if (crossResult) {
        warnings = result->report.summary().warnings();
    } else if (report && !reportError) {
        warnings = report->summary().warnings();
    }
    warnings_->setWarnings(warnings);

    ClashListInputs inputs = clashListInputs(state);
    // New inputs reach the list only when they differ from the list's current ones.
    if (!sameListInputs(inputs, list_->inputs())) list_->setInputs(std::move(inputs));
}

ClashTab* addClashTab(ViewerScreen& screen) {
    auto* tab = new ClashTab(screen.state());
    // Adding the tab to the slot's layout gives the parentless tab its parent.
    screen.modelPanel()->clashSlot()->layout()->addWidget(tab);
    // Queued, as for the layer list: the tab is not rebuilt inside its own handlers.
    QObject::connect(screen.state(), &ViewerScreenState::changed, tab, &ClashTab::refresh,
                     Qt::QueuedConnection);
    return tab;
}

}  // namespace qv
