#pragma once
// The model panel's clash tab: the controls of the clash workflow above the clash list, in two
// modes. Inside one model: the running row or the set-up / isolate / reset buttons, the test's
// error, the label of the user's own test, the report's summary or its read error, its warnings and
// the list of the model's clashes. Between models: the partner drop-down, the pair title, the
// running row or the search / set-up / isolate buttons, the layers that limited the test, the
// search's error, the result's summary with its note and warnings, and the list of the result.
// Both start with the scope switch while another model is open.

#include <clash_report/clash_report.h>

#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "main/clash_list.h"

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace qv {

class SceneModel;
class ViewerScreen;
class ViewerScreenState;
class Warnings;

// An open model's package folder and its title.
struct ModelFolder {
    QString path;
    QString title;
};

// `text` with every file path in it shortened: a path inside one of `folders` reads as that model's
// title, any other as its last component (file name). Messages of the clash program name files by
// whole paths, which run over many lines in the panel.
QString shortenedPaths(const QString& text, const std::vector<ModelFolder>& folders);

// "Sizin testiniz: {} kural" with the rule count, then " · asgari açıklık {} mm" with the first
// rule's clearance in whole millimetres when it is above 0, else " · delip geçme" (Turkish).
QString clashTestLabelText(const std::vector<ClashRule>& rules);

// "{} delip geçme · {} açıklık ihlali · {} nesne sınandı" from a report's summary (Turkish).
QString clashSummaryText(const ClashSummary& summary);

// The clash list's inputs from the viewer's state: the active model's report inside one model, the
// result of the test between models in cross mode. Selection and review marks act on the state.
ClashListInputs clashListInputs(ViewerScreenState& state);

// Whether the tab shows the test between models: the between-models flag is on and a partner is open.
bool clashTabCrossMode(const ViewerScreenState& state);

// The clash tab over the viewer's state. Every control carries its key as objectName
// (clash-scope-model, clash-scope-between, cross-clash-partner, clash-test-running, clash-test-setup,
// clash-isolate, clash-test-reset, cross-clash-run, ...). Follows the state through refresh(). UI thread.
class ClashTab : public QWidget {
    Q_OBJECT
public:
    explicit ClashTab(ViewerScreenState* state, QWidget* parent = nullptr);

    // Takes the state's current values; the screen calls it after every change.
    void refresh();
    ClashList* list() const { return list_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void refreshPartners(const std::vector<std::shared_ptr<SceneModel>>& others,
                         const std::shared_ptr<SceneModel>& partner);

    QPointer<ViewerScreenState> state_;
    QWidget* scope_;
    QPushButton* scopeModel_;
    QPushButton* scopeBetween_;
    QComboBox* partner_;
    std::vector<std::shared_ptr<SceneModel>> partnerModels_;
    QLabel* pairTitle_;
    QWidget* testRunning_;
    QWidget* crossRunning_;
    QWidget* buttons_;
    QPushButton* crossRun_;
    QPushButton* setup_;
    QToolButton* isolate_;
    QPushButton* reset_;
    QLabel* selection_;
    QWidget* testError_;
    QWidget* crossError_;
    QLabel* testLabel_;
    QWidget* reportError_;
    QLabel* summary_;
    QLabel* crossSummary_;
    QLabel* crossNote_;
    Warnings* warnings_;
    ClashList* list_;
};

// Puts the clash tab into the model panel's clash-tab slot and keeps it following the screen's state.
ClashTab* addClashTab(ViewerScreen& screen);

}  // namespace qv
