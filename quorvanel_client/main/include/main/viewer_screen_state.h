#pragma once

#include <clash_report/clash_report.h>
#include <measure/measure_session.h>
#include <measure_overlay/hover_preview.h>
#include <clash_review/clash_review.h>
#include <model_import/clash_test_spec.h>
#include <model_import/clash_tool_runner.h>
#include <model_files/saved_view.h>
#include <model_orientation/bow_axis.h>
#include <model_orientation/model_orientation.h>
#include <scene/model_scene.h>
#include <section/section_cut.h>
#include <section_drawing/section_drawing.h>
#include <section_drawing_page/section_drawing_page_state.h>
#include <ship_reference/ship_reference.h>
#include <viewport/quorvanel_viewport_controller.h>

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>

#include "main/angle_mode.h"
#include "main/section_request.h"
#include "main/standard_view.h"
#include "main/viewer_services.h"

class QKeyEvent;

namespace qv {

// What the viewer keeps per open model.
struct ModelInfo {
    PackageLoadStats stats;  // the viewport's reply to the model's mesh load
    // The clash report the model shows (the package's own analysis or the user's test), or none.
    std::optional<ClashReport> clashes;
    // Why the report could not be read (Turkish), or none.
    std::optional<QString> clashError;
};

// The shown result of a clash test between two open models: `model`'s objects are the report's first
// side, `partner`'s the second.
struct CrossClashes {
    std::shared_ptr<SceneModel> model;
    std::shared_ptr<SceneModel> partner;
    CrossClashReport report;
};

// The main screen's state: the open models with their scene, the viewport's channel client, the
// loading state and the messages shown to the user. Every operation of the screen goes through it;
// the screen's widgets only show its fields and forward the user's intents.
//
// Thread: UI thread. Emits changed() after every change of a shown field. Asynchronous operations
// check after each wait whether the state is still alive and not disposed, and stop without touching
// it otherwise. Errors of an operation are caught here and end in loadError or statusMessage as
// Turkish texts (translated when shown); a caller never sees them.
class ViewerScreenState : public QObject {
    Q_OBJECT
public:
    // `initialPath`: a package folder, a model file (.quenmoor, .quorvanel) or an import source
    // (.3dm, .ebmx) to open once the viewport is ready; none opens the sample.
    ViewerScreenState(std::optional<QString> initialPath, ViewerServices services, QObject* parent = nullptr);
    ~ViewerScreenState() override;

    const ViewerServices& services() const { return services_; }

    // --- Fields the screen shows ---
    QuorVanelViewportController* controller() const { return controller_; }
    const ModelScene& openScene() const { return openScene_; }
    std::optional<ModelInfo> modelInfo(const SceneModel* model) const;
    const std::shared_ptr<SceneModel>& activeModel() const { return activeModel_; }
    bool loading() const { return loading_; }
    const std::optional<QString>& loadError() const { return loadError_; }
    const std::optional<QString>& statusMessage() const { return statusMessage_; }
    const std::optional<QString>& importName() const { return importName_; }
    // The source file whose import attempt gave statusMessage (also a refusal before the tool
    // started), or none when the message came from anything else (a failed add, a model file).
    const std::optional<QString>& statusImportSource() const { return statusImportSource_; }
    // Drops the waiting status message (the import card's close button).
    void clearStatusMessage();
    // Which tab the side panel shows: the clash list (true) or the layers.
    bool clashTabOpen() const { return clashTabOpen_; }
    void setClashTabOpen(bool open);
    LibraryImport* currentImport() const { return currentImport_.get(); }
    const std::optional<QString>& notesFolder() const { return notesFolder_; }
    // The ids the viewport was last told to show (or shows right after a mesh load); ascending,
    // each once, so that visibility differences are one merge.
    const std::vector<SceneId>& visibleIds() const { return visibleIds_; }
    // Parts the user hid.
    const QSet<SceneId>& hiddenIds() const { return hiddenIds_; }
    // When present, only these parts may show.
    const std::optional<QSet<SceneId>>& isolatedIds() const { return isolatedIds_; }
    const std::optional<int>& framesPerSecond() const { return framesPerSecond_; }
    bool disposed() const { return disposed_; }

    // --- Selection, visibility, sections and the floor grid ---
    // The selected part (of a multi-selection, the primary one) and its model.
    const std::optional<ModelObject>& selectedObject() const { return selectedObject_; }
    const std::shared_ptr<SceneModel>& selectedModel() const { return selectedModel_; }
    // All highlighted parts, in the order they were added, while more than one is; else empty.
    const std::vector<SceneId>& selectedIds() const { return selectedIds_; }
    bool multiSelect() const { return multiSelect_; }
    // The layer (of the active model) whose parts focusLayer() highlighted.
    const std::optional<int>& focusedLayer() const { return focusedLayer_; }
    // Only the two parts of the selected clash are shown.
    bool clashIsolate() const { return clashIsolate_; }
    // The side panel is open on a narrow screen.
    bool panelOpen() const { return panelOpen_; }
    // Opens or closes the side panel (it counts on a narrow screen only).
    void setPanelOpen(bool open);
    // The section cuts in force, at most kMaxSections.
    const std::vector<SectionCut>& sections() const { return sections_; }
    static constexpr std::size_t kMaxSections = 6;
    bool gridVisible() const { return gridVisible_; }
    bool parallel() const { return parallel_; }
    // The key of the floor grid last sent to the viewport, or none.
    std::optional<QString> floorGridKey() const;
    // The floor grid last sent to the viewport, or none.
    const std::optional<FloorGrid>& floorGrid() const { return floorGrid_; }
    // The box the floor grid is laid around: taken from the shown parts whenever models are placed or
    // removed, kept while parts are hidden, isolated or layers switched.
    const std::optional<BoundsMm>& gridBoxMm() const { return gridBoxMm_; }

    // The ids that hide, isolate and the multi-selection act on: selectedIds() when not empty, else
    // the drawable selected part alone, else none.
    std::vector<SceneId> selectedSceneIds() const;
    // The active model's per-layer shown flags; empty without an active model.
    std::vector<bool> layerVisible() const;
    // The load statistics kept for the active model, or none.
    std::optional<PackageLoadStats> loadStats() const;

    // Hides the selected parts and clears the selection.
    QCoro::Task<> hideSelected();
    // Shows only the selected parts (keeping them selected) and frames what is shown.
    QCoro::Task<> isolateSelected();
    // Brings back hidden and isolated parts; switched-off layers and models stay off.
    QCoro::Task<> showAllObjects();
    // Clears the selection, the focused layer, multi-select mode, the highlight and the pivot.
    QCoro::Task<> clearSelection();
    void setMultiSelect(bool on);
    // Frames the selected parts of the selected part's model, turning the camera to a clear view.
    QCoro::Task<> zoomToSelected();
    // Selects, highlights and frames a part of the active model by its render id.
    QCoro::Task<> selectPart(int renderId);
    QCoro::Task<> setModelVisible(std::shared_ptr<SceneModel> model, bool visible);
    void setActiveModel(const std::shared_ptr<SceneModel>& model);
    QCoro::Task<> setLayerVisible(int layerIndex, bool visible);
    // Shows only the parts of the layer and its sub-layers (switching them on) and frames them.
    QCoro::Task<> isolateLayer(int layerIndex);
    // Highlights and frames the parts of the layer and its sub-layers; pressed again, clears that.
    QCoro::Task<> focusLayer(int layerIndex);
    // Puts the cuts in force; more than kMaxSections, no viewport or no placed model: nothing.
    QCoro::Task<> setSections(std::vector<SectionCut> cuts);
    // Adds the next cut over the scene's box.
    QCoro::Task<> addSection();

    // The viewport's selection callback after a tap changed the highlighted set; 0 for nothing.
    void onSelectionChanged(SceneId picked);

    // The layer indexes whose parent chain reaches `layerIndex` (itself included) in the active
    // package's layers; a cycle in the parent links ends each walk after layer count + 1 steps.
    QSet<int> layerSubtree(int layerIndex) const;

    // --- Keyboard and standard views ---
    // A key of the viewer: true when it acted (or is one of the viewer's keys). Only key presses
    // that are not auto-repeats count, and nothing acts while an editable text field has the focus.
    bool onKey(const QKeyEvent& event);
    // Turns the camera to a standard view relative to the active model's bow.
    QCoro::Task<> setStandardView(StandardView view);
    QCoro::Task<> setParallelView(bool on);
    QCoro::Task<> setGridVisible(bool on);
    // Whether the widget holding the keyboard focus is a text field the user can type in.
    static bool editableFieldHasFocus();

    // --- Clashes (viewer_clashes.cpp) ---
    const std::optional<ClashHandle>& selectedClash() const { return selectedClash_; }
    bool clashBetweenModels() const { return clashBetweenModels_; }
    const std::optional<CrossClashes>& crossClashes() const { return crossClashes_; }
    bool crossClashRunning() const { return crossClashRunning_; }
    const std::optional<QString>& crossClashError() const { return crossClashError_; }
    const std::shared_ptr<SceneModel>& chosenPartner() const { return chosenPartner_; }
    bool modelTestRunning() const { return modelTestRunning_; }
    const std::optional<QString>& modelTestError() const { return modelTestError_; }
    const ClashTestSpec& modelTestSpec() const { return modelTestSpec_; }
    const ClashTestSpec& crossTestSpec() const { return crossTestSpec_; }
    // The active model's report and its error, from its ModelInfo.
    std::optional<ClashReport> clashes() const;
    std::optional<QString> clashError() const;
    // Whether the active model shows the user's own test instead of the package's analysis.
    bool customClashTest() const;
    // The partner of a test between models: the chosen one while it is open, else the first other
    // model in scene order; none without an active model or another model.
    std::shared_ptr<SceneModel> crossClashPartner() const;
    // The dismissed group keys of the clash tab's review scope; empty without a scope. Loads the
    // scope model's review on first use.
    QSet<QString> dismissedClashGroups();
    // The model's review, loaded from its folder on first use.
    ClashReview& reviewOf(const std::shared_ptr<SceneModel>& model);
    // The saved report between `model` and `partner` in `model`'s folder; none when the partner's
    // model id is not a model id, so no text of a package ever becomes part of a file name.
    static std::optional<QString> crossClashFile(const SceneModel& model, const SceneModel& partner);

    // Selects a clash (highlight, framing, pivot, isolation when on), or deselects when given none or
    // the selected clash.
    QCoro::Task<> selectClash(std::optional<ClashHandle> clash);
    QCoro::Task<> setClashIsolate(bool on);
    void setClashBetweenModels(bool on);
    void setCrossClashPartner(std::shared_ptr<SceneModel> model);
    // Opens the clash test dialog and runs the confirmed test.
    QCoro::Task<> setupClashTest();
    QCoro::Task<> runModelTest(ClashTestSpec spec);
    // Deletes the user's test and shows the package's analysis again.
    QCoro::Task<> resetClashTest();
    QCoro::Task<> findCrossClashes(ClashTestSpec spec = ClashTestSpec::defaultSpec());
    // Shows the saved result between the active model and the partner when one is current.
    QCoro::Task<> restoreCrossClashes();
    void setClashGroupDismissed(const QString& groupKey, bool dismissed);

    // --- Section drawings (viewer_section_drawing.cpp) ---
    // The drawing of section cut `cutIndex`: its section lines and, for a positive depth, the sight
    // lines within `depthMm` of the plane (`farOnly`: only beyond it); a negative depth looks for the
    // parts attached to the plates lying in the plane. None without a viewport, before a model is
    // placed, for an index outside the cuts, for a missing or malformed section reply, or when the
    // state went away meanwhile. A failed viewport call or an unbuildable drawing is passed on to the
    // caller (see reportFailure). With the active model's ship reference, the drawing carries its
    // reference guides.
    QCoro::Task<std::shared_ptr<const SectionDrawing>> sectionDrawing(int cutIndex, double depthMm,
                                                                      bool farOnly = false);
    // --- Bow direction and ship reference (viewer_orientation.cpp) ---
    // The bow-direction prompt is shown (the orientation card).
    bool choosingBow() const { return choosingBow_; }
    // The model's bow record, read from its folder's orientation.json on first use and kept while the
    // model is open (a model opened again reads it again).
    const ModelOrientation& orientationOf(const SceneModel& model) const;
    // Whether the active model has a bow direction set (true without an active model).
    bool orientationKnown() const;
    // Asks for the bow direction: with a viewport and an active model, enters bow-direction mode and
    // shows everything from the top.
    QCoro::Task<> startOrientation();
    // Stores the active model's bow direction, leaves bow-direction mode and turns to the isometric view.
    QCoro::Task<> chooseBow(BowAxis axis);
    // Leaves bow-direction mode without storing anything.
    void cancelOrientation();
    // The model's ship reference, read from its folder's reference.json on first use (a missing or
    // unreadable file is none, also kept).
    std::optional<ShipReference> referenceOf(const SceneModel& model) const;
    // Writes the reference into the model's folder and uses it at once; when it cannot be written it
    // is still used and the message line says so.
    void setReference(const std::shared_ptr<SceneModel>& model, const ShipReference& reference);
    // The ship reference of the active model, present only when a model is active and its bow
    // direction is known.
    std::optional<ShipReference> activeReference() const;
    // For a model imported from an EBMX file: works out the bow and the ship reference from the part
    // names on a worker and, unless the user's bow or a stored reference that agrees wins, stores
    // them and says so for 8 s. True when a reference was taken from the names. Runs after every open.
    QCoro::Task<bool> readReferenceFromNames(std::shared_ptr<SceneModel> model);
    // The ship reference dialog for the active model (the bow prompt instead while its bow is unknown).
    QCoro::Task<> setupReference();
    // A part's box in world millimetres (its bounds taken to the model's place in the scene), or none
    // without both corners.
    std::optional<BoundsMm> _worldBox(const SceneModel& model, const ModelObject& object) const;
    // Where a part lies in ship terms ("Posta", "Merkez hattı", "Taban" rows, Turkish labels): empty
    // unless the model is the active one with a reference and the part has a box. Starts asking for
    // the part's plate normal when it is not known yet; its answer redraws the screen.
    std::vector<LocationRow> locationOf(const std::shared_ptr<SceneModel>& model, const ModelObject& object);
    // The dominant normal of a part (asked of the viewport once per part, kept when at least 0.3 of its
    // area faces along it), or none.
    QCoro::Task<std::optional<Vec3d>> plateNormalOf(std::shared_ptr<SceneModel> model, ModelObject object);

    // Awaits `task` and shows what it throws on the message line (viewerErrorText, translated), for
    // operations that nobody awaits (the section card, the context menu).
    QCoro::Task<> reportFailure(QCoro::Task<> task);
    // Makes the drawing of cut `cutIndex` (sectionDrawing) and shows it on the section drawing page
    // through the navigator; completes when the page is closed. `sourceId`: the part the section was
    // taken at (its lines are highlighted). No page opens when no drawing results or the screen went
    // away meanwhile. The page's context (section index, back stack, source part) lives exactly as
    // long as the page.
    QCoro::Task<> openSectionDrawing(int cutIndex, double depthMm = -1,
                                     std::optional<SceneId> sourceId = std::nullopt);
    // What the open drawing page's callbacks share.
    struct DrawingPageContext {
        int sectionIndex = 0;
        std::vector<std::pair<std::vector<SectionCut>, int>> backStack;
        std::optional<SceneId> sourceId;
        std::shared_ptr<const SectionDrawing> drawing;
        // The page's state, for the error text of a failed request on its status line.
        QPointer<SectionDrawingPageState> page;
        // The error text a failed request put on the page's status line, until a request succeeds.
        std::optional<QString> failure;
    };
    // The context of the drawing page open now, or null.
    std::shared_ptr<const DrawingPageContext> drawingPageContext() const { return drawingPage_.lock(); }

    // --- Part names and position numbers of drawings (viewer_drawing_names.cpp) ---
    // A part's name as drawings show it (the object's label), or none for an id outside every placed
    // model or a record that cannot be read. Kept per scene id until the placed packages or one of
    // their name attributes change.
    std::optional<QString> drawingNameOf(SceneId id);
    // The position-number rule of a part: the rule stored for its source layer, else the layer's
    // keyword default; seen for a part outside every model or without a layer name.
    PozMode pozModeOf(SceneId id);
    // The active model's layers with their rules, in the package's layer order; empty without one.
    std::vector<std::pair<QString, PozMode>> pozKinds();
    // Stores a layer's rule for the active model, in memory at once and in its naming.json.
    void setPozKind(const QString& layer, PozMode mode);
    // The model's rules, read from its naming.json on first use; the same map every time.
    std::map<QString, PozMode>& _pozOf(const SceneModel& model);

    // --- Services of the drawing page (viewer_drawing_services.cpp) ---
    // The page's requests bound to `context`: plane steps and the plane's label, local sections,
    // sections at a picked part, going back, redraws and part information. Each changes the viewer's
    // cuts, so the 3-D view shows the drawn plane. A request whose drawing cannot be made answers none,
    // reinstalls the cuts from before and leaves the back stack as it was; a failed viewport call ends
    // that request with its error on the page's status line.
    SectionDrawingCallbacks drawingPageCallbacks(std::shared_ptr<DrawingPageContext> context);
    // A part's information rows for a drawing (Turkish labels): where it lies, on which side of its
    // plate it stands in `cut` (`inPlane`: the parts lying in the plane), its size, thickness and
    // layer. Empty for an id that belongs to no placed part.
    QCoro::Task<std::vector<DrawingInfoRow>> drawingInfoOf(SceneId id, std::optional<SectionCut> cut = std::nullopt,
                                                           std::vector<SceneId> inPlane = {});
    // The row telling on which side of the plate seen in `cut` the part stands, or none.
    std::optional<DrawingInfoRow> acrossPlate(SceneId id, const std::vector<SceneId>& inPlane,
                                              const SectionCut& cut) const;
    // Installs the cut through the part (across its plate, see partSectionCut) as the only section
    // and answers it; none without the part's bounds or a viewport.
    QCoro::Task<std::optional<SectionCut>> sectionAtPart(std::shared_ptr<SceneModel> model, ModelObject object);
    // The context menu's and the selection dock's section through a part: the cut through it, then
    // its drawing (attached mode, the part's lines highlighted); completes when the page is closed.
    QCoro::Task<> openPartSection(std::shared_ptr<SceneModel> model, ModelObject object);

    // --- Shell expansion (viewer_shell_expansion.cpp) ---
    // The shell expansion of the plates `ids` as a drawing: stations along the ship over the plates'
    // span (their ends, the middles of the short shown parts crossing them, and regular steps; at most
    // 300), one section query per station in turn, reporting the fraction done to `progress` after
    // each, then the plates unfolded with their outlines, frame marks and traces, titled with the
    // plate, station and girth counts, with "FR" guides when the active model has a ship reference.
    // The section cuts are set aside while the stations are queried and are back on every way out
    // (not touched once the state is disposed). None without a viewport, placed model, active model
    // or plate box, for plates not longer than 60 mm along the ship, or when no station cut a plate.
    // A failed query is passed on.
    QCoro::Task<std::shared_ptr<const SectionDrawing>> shellExpansion(QSet<SceneId> ids,
                                                                      std::function<void(double)> progress);
    // Shows the progress dialog "expansion-progress" while shellExpansion runs, then the drawing on the
    // section drawing page (completing when it is closed), or the snack-bar message that no expansion
    // could be made. A failed query closes the dialog and is passed on.
    QCoro::Task<> openShellExpansion(QSet<SceneId> ids);

    // --- Part tree and part names (viewer_part_naming.cpp) ---
    // The view menu's part-tree item: asks for the levels of the active model's part tree and builds it.
    QCoro::Task<> chooseTree();
    // Builds the model's part tree from the user-string keys (none: the file's layers) and stores it;
    // true when it was built. A tree that cannot be built shows a message and leaves the file's layers
    // (the stored tree stays). Either way the model's layer flags start again from the layers' own
    // flags, the focused layer goes, and a selected part of the model is read again; hidden and isolated
    // parts stay. A request overtaken by a newer one for the same model, or ending after the model was
    // closed, changes nothing and gives false.
    QCoro::Task<bool> setTree(std::shared_ptr<SceneModel> model, QStringList keys);
    // The view menu's part-name item: asks which attribute names the active model's parts.
    QCoro::Task<> choosePartName();
    // Names the model's parts by the attribute (none: the name in the file) and stores it; a selected
    // part of the model is read again, so it shows its new name at once.
    void setPartNameAttribute(const std::shared_ptr<SceneModel>& model, std::optional<QString> key);

    // --- Measuring (viewer_measuring.cpp) ---
    MeasureSession& measureSession() { return measureSession_; }
    const MeasureSession& measureSession() const { return measureSession_; }
    bool snapping() const { return snapping_; }
    bool circleCentres() const { return circleCentres_; }
    EntityKind pickKind() const { return pickKind_; }
    AngleMode angleMode() const { return angleMode_; }
    // The snap kind of the last accepted pick (center when a circle centre was taken).
    const std::optional<SnapKind>& lastSnapKind() const { return lastSnapKind_; }
    // Why the last pick could not be used (Turkish), or none.
    const std::optional<QString>& measureHint() const { return measureHint_; }
    // The first part picked by the objects tool, until the second.
    const std::optional<SceneId>& objectTapFirst() const { return objectTapFirst_; }
    // What the active tool would take under the pointer.
    HoverPreviewValue& hoverPreview() { return hoverPreview_; }
    bool hoverRunning() const { return hoverRunning_; }

    // Selects a tool, or ends measuring when it is the active one; drops the pending input.
    void selectMeasureTool(MeasureTool tool);
    void setPickKind(EntityKind kind);
    // Changes the angle tool's mode and restarts its input.
    void setAngleMode(AngleMode mode);
    void setSnapping(bool on);
    void setCircleCentres(bool on);
    // A tap on the viewport while a tool is active (physical pixels).
    QCoro::Task<> onMeasureTap(int x, int y);
    // The pointer moved over the viewport (physical pixels) or left it (none).
    void onHover(std::optional<QPointF> position);
    // What the active tool would take at a pixel, or null.
    QCoro::Task<HoverPreviewPtr> previewAt(int x, int y);
    // Turns the camera square to a three-point angle, to its other side when its vertex is covered.
    QCoro::Task<> viewAngleFaceOn(MeasurementPtr measurement);

    // --- Saved views and screenshots (viewer_saved_views.cpp) ---
    // The saved views in menu order: those of the model last opened on its own (kept in its folder's
    // views.json), applied to and taken from whichever model is active.
    const std::vector<SavedView>& views() const { return views_; }
    // The name the save dialog proposes: "Görünüm " and the number of views + 1 (translated), raised
    // past every number already taken by a view of that name.
    static QString proposedViewName(const std::vector<SavedView>& views);
    // The view menu's save item: asks for a name and saves the current view under it.
    QCoro::Task<> promptSaveView();
    // Stores the active model's current look under `name` (trimmed), replacing a view of that name and
    // putting it last; writes views.json when the views belong to a folder. None (nothing changes)
    // without an active model, a camera answer or a name.
    QCoro::Task<std::optional<SavedView>> saveCurrentView(QString name);
    // Brings back a saved view on the active model: layers (when the part tree matches, else the
    // layers' defaults), hidden and isolated parts by UUID (those the model no longer has are
    // skipped), projection and camera. The selection stays.
    QCoro::Task<> applyView(SavedView view);
    // Removes the view (the first equal one) and rewrites views.json (deleted when none is left).
    QCoro::Task<> deleteView(SavedView view);
    // The widget a screenshot captures: the viewport stack with its overlays. Set by the screen.
    void setCaptureKey(QWidget* widget) { captureKey_ = widget; }
    // PNG bytes of the capture widget in physical pixels with the caption painted at its bottom
    // left; none without the widget or when encoding fails.
    QCoro::Task<std::optional<QByteArray>> captureView();
    // Writes a captioned screenshot to `targetPath`, or where the user chooses in the save dialog;
    // reports the outcome on the snack bar. The written path, or none (cancelled, nothing captured,
    // a write error).
    QCoro::Task<std::optional<QString>> saveScreenshot(std::optional<QString> targetPath = std::nullopt);

    // --- Life cycle ---
    // The viewport exists: keeps its controller, sets the camera transition, starts the statistics
    // poll and opens the initial path.
    QCoro::Task<> onReady(QuorVanelViewportController* controller);
    // The viewport could not be created.
    void onViewportError(const QString& message);
    // One poll of the frame statistics (the timer calls it every second).
    QCoro::Task<> pollStats();
    // Stops the poll, cancels a running import; every later operation is a no-op. Idempotent.
    void dispose();

    // --- Help ---
    // Opens the guide over the viewer (marking it seen) and completes when it is closed. Nothing
    // happens without a navigator or once the state is disposed.
    QCoro::Task<> openGuide();

    // --- Opening and closing models ---
    // Opens a package folder (none: the sample), replacing the open models or, with `add` and a
    // model already open, beside them.
    QCoro::Task<> openModel(std::optional<QString> path, bool add = false);
    // Imports a 3DM or EBMX file into the library and opens it; true when it is open afterwards.
    QCoro::Task<bool> importFile(QString path, bool add = false, bool clash = true);
    // Extracts a model file into the library and opens it; true when it is open afterwards.
    QCoro::Task<bool> openModelFile(QString file, bool add = false);
    QCoro::Task<> removeModel(std::shared_ptr<SceneModel> model);
    QCoro::Task<> showOpenDialog();
    QCoro::Task<std::shared_ptr<ModelLibrary>> modelLibrary();

    // The open model of a package folder, or null.
    std::shared_ptr<SceneModel> modelAt(const QString& folder) const;
    // Whether two paths name the same folder: their absolute forms, made file URIs and back, equal
    // as texts (case-sensitive).
    static bool samePath(const QString& a, const QString& b);

signals:
    void changed();
    // A model was opened in place of the others and its own files were loaded (`notesFolder` is its
    // folder, none for the sample): its note book is opened now.
    void notesLoaded();
    // The keyboard shortcuts should get the focus (after a pick in the viewport).
    void shortcutFocusRequested();

private:
    bool alive() const { return !disposed_; }
    QCoro::Task<> openPackage(QString folder, bool adding);
    QCoro::Task<> addPackage(QString folder);
    QCoro::Task<> replaceWithPackage(QString folder);
    void closeAll();
    // Makes a model active; a change of the active model drops the focused layer, whose index
    // belonged to the other model's layers.
    void makeActive(std::shared_ptr<SceneModel> model);
    // Sends the viewport what changed in the shown ids since the last call, after the floor grid.
    QCoro::Task<> applyVisibility();
    // Takes the grid box again when the placed models changed, and sends or clears the floor grid
    // when its key changed.
    QCoro::Task<> syncGrid();
    // Measures how many pixels one millimetre of the floor grid spans at its middle for the settled
    // camera, and sends the grid again with lines widened to stay visible when that changed much.
    QCoro::Task<> fitGridToCamera();
    // The box over the parts the viewport shows, or none (also when the state went away meanwhile).
    QCoro::Task<std::optional<BoundsMm>> shownBoundsMm();
    // The box over the usable boxes of a model's parts (by render id), read in slices between which
    // the event loop runs; none when no part has one or the state or the model went away.
    QCoro::Task<std::optional<BoundsMm>> boundsOfParts(std::shared_ptr<SceneModel> model,
                                                       std::vector<int> renderIds);
    // Frames the boxes of the model's parts (by render id); with `clear`, turns the camera to a
    // clear view of them first. False when no box was found or there is no viewport.
    QCoro::Task<bool> frameObjects(std::shared_ptr<SceneModel> model, std::vector<int> renderIds,
                                   bool clear = false);
    // Sets the orbit pivot to the centre of the object's box, or clears it; not waited for.
    void pivotTo(const std::optional<ModelObject>& object);
    // Removes every id in 1..count from the viewport; failures are ignored (the viewport may be gone).
    QCoro::Task<> clearViewport(SceneId count);
    QCoro::Task<> openInitialPath();
    // The report of a package being opened and the error of reading it.
    QCoro::Task<std::pair<std::optional<ClashReport>, std::optional<QString>>> loadClashes(
        QString folder, std::shared_ptr<ModelPackage> package);
    // The review scope of the clash tab: the model whose review it is and the scope key.
    std::optional<std::pair<std::shared_ptr<SceneModel>, QString>> reviewScope() const;
    // Whether `model` is one of the models placed in the scene now.
    bool inScene(const std::shared_ptr<SceneModel>& model) const;
    // The clash resets of closing everything and of removing one model.
    void resetClashesOnCloseAll();
    void resetClashesOnRemove(const std::shared_ptr<SceneModel>& model, bool wasActive);
    // Clears the viewport's highlight without waiting (a clash was selected).
    void clearHighlightDetached();
    // The boxes of a package's parts with a mesh and a box, by render id, in package order; read once
    // per package on a worker and kept while the package lives. Empty when the objects file cannot be
    // read.
    QCoro::Task<std::shared_ptr<const std::vector<PartBox>>> boxesOf(std::shared_ptr<ModelPackage> package);

    // Reads the selected part again when it belongs to `model` (after its names or layers changed)
    // and empties the multi-selection.
    void rereadSelectionOf(const std::shared_ptr<SceneModel>& model);

    // Writes the session's measurements into the notes folder when the list changed.
    void saveMeasurements();
    // Ends the highlight of a measured pair of parts once its measurement is gone from the session.
    void endPairHighlightWhenGone();
    // Loads the measurements (and through the folder files the rest) of a model that replaced the
    // open ones; none for the sample.
    void loadNotes(std::optional<QString> folder);
    // The views of the folder (none: the sample, whose views live in memory only).
    void loadViews(const std::optional<QString>& folder);
    // Writes views.json into the notes folder, when there is one; a failure is not reported.
    void writeViews();
    QDateTime now() const;
    // Makes every measuring answer still on its way stale.
    void raiseMeasureEpoch() { ++measureEpoch_; }
    bool measureCurrent(const QPointer<ViewerScreenState>& self, std::uint64_t epoch) const {
        return self && alive() && epoch == measureEpoch_;
    }
    QCoro::Task<> onObjectTap(int x, int y);
    QCoro::Task<> runHover();
    // A plane entity at a snapped face, with the face's outline when it belongs to the snapped part.
    QCoro::Task<std::optional<MeasureEntity>> planeAt(int x, int y, SnapPoint snap);
    Vec3d toMm(const Vec3d& sceneM) const { return openScene_.toWorldMm(sceneM); }
    OutlineLoops loopsMm(const std::vector<std::vector<Vec3d>>& loops) const;
    // The measuring resets of closing everything and of removing one model.
    void resetMeasuringOnCloseAll();
    void resetMeasuringOnRemove(const std::shared_ptr<SceneModel>& model);

    ViewerServices services_;
    std::optional<QString> initialPath_;
    bool disposed_ = false;

    QPointer<QuorVanelViewportController> controller_;
    ModelScene openScene_;
    std::map<const SceneModel*, ModelInfo> modelInfo_;
    std::shared_ptr<SceneModel> activeModel_;
    bool loading_ = true;
    std::optional<QString> loadError_;
    // Shared with the running import operation, which keeps it alive until its wait ends.
    std::shared_ptr<LibraryImport> currentImport_;
    std::optional<QString> importName_;
    std::optional<QString> statusMessage_;
    std::optional<QString> statusImportSource_;
    bool clashTabOpen_ = false;
    std::shared_ptr<ModelLibrary> library_;
    std::optional<QString> notesFolder_;

    // The ids the viewport shows as far as this state told it (or as a load leaves them).
    std::vector<SceneId> visibleIds_;
    QSet<SceneId> hiddenIds_;
    std::optional<QSet<SceneId>> isolatedIds_;

    std::optional<ModelObject> selectedObject_;
    std::shared_ptr<SceneModel> selectedModel_;
    std::vector<SceneId> selectedIds_;
    bool multiSelect_ = false;
    std::optional<int> focusedLayer_;
    // Selecting a clash shows only its parts (viewer_clashes.cpp); every selection change here clears
    // the selected clash.
    bool clashIsolate_ = false;
    bool panelOpen_ = false;
    std::vector<SectionCut> sections_;
    bool gridVisible_ = true;
    bool parallel_ = false;
    std::optional<FloorGrid> floorGrid_;
    // Pixels per model millimetre at the grid's middle, last measured; 0 before any measurement.
    double gridPxPerMm_ = 0;
    // Restarted by every camera change; the grid's scale is measured once the camera settled.
    QTimer gridScaleTimer_;
    std::optional<std::vector<std::weak_ptr<SceneModel>>> gridModels_;
    std::optional<BoundsMm> gridBoxMm_;
    // Raised whenever the grid box is taken again, so a slower earlier take does not overwrite it.
    int gridTake_ = 0;

    std::optional<ClashHandle> selectedClash_;
    bool clashBetweenModels_ = false;
    std::optional<CrossClashes> crossClashes_;
    bool crossClashRunning_ = false;
    std::optional<QString> crossClashError_;
    std::shared_ptr<SceneModel> chosenPartner_;
    std::map<const SceneModel*, ClashReview> reviews_;
    bool modelTestRunning_ = false;
    std::optional<QString> modelTestError_;
    ClashTestSpec modelTestSpec_ = ClashTestSpec::defaultSpec();
    ClashTestSpec crossTestSpec_ = ClashTestSpec::defaultSpec();
    QSet<QString> customClashTests_;
    // Cancelled by dispose(): no clash program outlives the screen.
    ClashRunCancel clashCancel_;

    // Per package: the render id and box of every part with a mesh and a box. Weak: an entry whose
    // package is gone is dropped.
    struct PackageBoxes {
        std::weak_ptr<ModelPackage> package;
        std::shared_ptr<const std::vector<PartBox>> boxes;  // ids are render ids
    };
    std::map<const ModelPackage*, PackageBoxes> partBoxes_;
    // Position numbers: per package folder, the rule of each layer; the names of parts shown in
    // drawings, by scene id (a missing name remembered as none), valid for the placed models whose
    // fingerprint is drawingNamesKey_ (-1: none yet).
    std::map<QString, std::map<QString, PozMode>> pozByFolder_;
    std::map<SceneId, std::optional<QString>> drawingNames_;
    // The context of the open drawing page; owned by the opening operation while the page is shown.
    std::weak_ptr<DrawingPageContext> drawingPage_;
    qint64 drawingNamesKey_ = -1;

    MeasureSession measureSession_;
    bool snapping_ = true;
    bool circleCentres_ = true;
    EntityKind pickKind_ = EntityKind::point;
    AngleMode angleMode_ = AngleMode::faces;
    std::optional<SnapKind> lastSnapKind_;
    std::optional<QString> measureHint_;
    std::optional<SceneId> objectTapFirst_;
    // The parts-distance measurement whose two parts are highlighted since it was made; the highlight
    // ends when the measurement leaves the session (cleared or undone).
    MeasurementPtr highlightedPair_;
    HoverPreviewValue hoverPreview_;
    bool hoverRunning_ = false;
    bool hoverInside_ = false;
    std::optional<QPointF> hoverPosition_;
    // The list last written or loaded. Holding the records keeps them alive, so a new record can
    // never share an address with one of them.
    std::vector<MeasurementPtr> savedMeasurements_;
    bool measurementsListening_ = false;
    // Raised by every change that makes a measuring answer on its way meaningless (another model,
    // tool, mode or pick kind); answers of an older epoch add and publish nothing.
    std::uint64_t measureEpoch_ = 0;

    std::vector<SavedView> views_;
    QPointer<QWidget> captureKey_;

    // Bow records and ship references per open model, kept from their first use; plate normals per
    // model and render id (none: asked, or no usable normal). Entries go with their model.
    mutable std::map<const SceneModel*, ModelOrientation> orientations_;
    mutable std::map<const SceneModel*, std::optional<ShipReference>> references_;
    std::map<const SceneModel*, std::map<int, std::optional<Vec3d>>> plateNormals_;
    bool choosingBow_ = false;
    // Drops the per-model records of one model, or of every model.
    void forgetOrientation(const SceneModel* model);
    void forgetOrientations();
    ModelOrientation& orientationRecord(const SceneModel& model) const;

    std::optional<ViewportStats> lastStats_;
    std::optional<int> framesPerSecond_;
    QTimer statsTimer_;
};

// The Turkish one-line text of an error caught by the viewer.
QString viewerErrorText(std::exception_ptr error);

}  // namespace qv
