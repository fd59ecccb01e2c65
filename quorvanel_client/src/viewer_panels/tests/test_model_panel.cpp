// The model panel, its rows and warnings and the import card, driven as a user would under the
// offscreen platform, on packages written by the ship generator's package writer.
#include <gtest/gtest.h>
#include <model_import/import_job.h>
#include <model_import/local_model_library.h>
#include <model_package/model_package.h>
#include <scene/model_scene.h>
#include <shipgen/package_writer.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <fstream>
#include <nlohmann/json.hpp>

#include "viewer_panels/import_card.h"
#include "elided_text/elided_label.h"
#include "viewer_panels/model_panel.h"
#include "viewer_panels/warnings.h"

namespace qv {
namespace {

// Drives the model panel and the import card through real mouse clicks and setInputs calls under a
// QApplication, then checks widgets found by object name. PanelTest writes each package to disk
// with the package writer and edits its manifest to drop the bounds or add summary counts. It then
// loads the package, places it in its own scene and hands the panel ModelPanelInputs whose
// callbacks append each call to `calls` in order. ImportCardTest starts a real import from a JSON
// script file and pumps the event loop until the card or the job reaches the awaited state. The
// QApplication is created in main before any test builds a widget.
PanelColors testColors() {
    PanelColors colors;
    colors.text = Qt::black;
    colors.disabled = QColor(0, 0, 0, 97);
    colors.error = Qt::red;
    colors.warning = QColor(255, 160, 0);
    colors.errorContainer = QColor(255, 220, 220);
    colors.onErrorContainer = Qt::darkRed;
    colors.card = Qt::white;
    colors.outline = Qt::gray;
    colors.selectedRow = QColor(220, 230, 255);
    return colors;
}

// One generated package; the defaults give a three-part package named hull.3dm with bounds and no
// summary counts, so `place({})` yields a model without warnings.
struct PackageSpec {
    std::string fileName = "hull.3dm";
    int parts = 3;
    // When false, "bounds_mm" is erased from the manifest, so the panel has no dimensions to show.
    bool box = true;
    // Summary counts that give warnings ("incomplete_meshes", "unresolved_instances", …).
    std::vector<std::pair<std::string, int>> summary = {};
};

class PanelTest : public ::testing::Test {
protected:
    std::shared_ptr<ModelPackage> package(const PackageSpec& spec) {
        // Each call writes to a fresh folder p1, p2, …; the same counter is the seed and, through
        // place, the scene path, so it must advance exactly once per package.
        const QString folder = dir.filePath(QStringLiteral("p%1").arg(++packages));
        kv::shipgen::PackageInfo info;
        info.source_file_name = spec.fileName;
        info.seed = std::uint64_t(packages);
        kv::shipgen::PackageWriter writer(folder.toStdString(), info);
        for (int i = 0; i < spec.parts; ++i) {
            kv::shipgen::ObjectSpec part;
            part.name = "part " + std::to_string(i);
            // Each part is one triangle in millimetres: part i spans x from i*1000 to i*1000+1000,
            // y up to 250 and z up to 500, so three parts give a 3000 × 250 × 500 mm box.
            const double x = i * 1000.0;
            part.positions_mm = {x, 0, 0, x + 1000, 0, 0, x, 250, 500};
            part.indices = {0, 1, 2};
            writer.add(part);
        }
        // The manifest exists only after finish, so it is edited after this call and before the
        // load below.
        writer.finish();
        const std::string manifestPath = (folder + QStringLiteral("/manifest.json")).toStdString();
        // ordered_json keeps the writer's key order when the file is written back.
        nlohmann::ordered_json manifest = nlohmann::ordered_json::parse(std::ifstream(manifestPath));
        if (!spec.box) manifest.erase("bounds_mm");
        // Summary keys are set or overwritten one by one; an empty summary leaves the writer's
        // manifest unchanged.
        for (const auto& [key, value] : spec.summary) manifest["summary"][key] = value;
        std::ofstream(manifestPath) << manifest.dump();
        // Loads the folder after the rewrite, so the model sees the edited bounds and summary.
        return ModelPackage::load(folder);
    }

    std::shared_ptr<SceneModel> place(const PackageSpec& spec) {
        auto made = package(spec);
        // `packages` was already advanced by package(), so the scene path number matches the
        // folder number.
        auto model = scene.place(made, QStringLiteral("/models/%1").arg(packages));
        // Adding the model to the scene is what makes it appear in scene.models() for later
        // inputs() calls.
        scene.add(model);
        return model;
    }

    // Inputs for the scene's models with `active` active, recording the calls.
    ModelPanelInputs inputs(std::shared_ptr<SceneModel> active) {
        ModelPanelInputs in;
        in.open = [this] { ++opened; };
        in.guide = [] {};
        in.about = [] {};
        // The model list is a snapshot taken now, so after placing or removing a model the tests
        // build fresh inputs before setInputs.
        in.models = scene.models();
        in.active = std::move(active);
        in.activate = [this](std::shared_ptr<SceneModel> model) { calls.push_back({"activate", model}); };
        in.setModelShown = [this](std::shared_ptr<SceneModel> model, bool shown) {
            calls.push_back({shown ? "show" : "hide", model});
        };
        in.remove = [this](std::shared_ptr<SceneModel> model) { calls.push_back({"remove", model}); };
        // The tab callback records a null model so every entry keeps the same pair shape.
        in.setClashTab = [this](bool clash) {
            calls.push_back({clash ? "clash-tab" : "layers-tab", nullptr});
        };
        return in;
    }

    // The panel is shown so that isVisibleTo and layout heights give real answers; 300 × 700 is
    // tall enough for the selection box.
    std::unique_ptr<ModelPanel> makePanel(QSize size = {300, 700}) {
        auto panel = std::make_unique<ModelPanel>(testColors());
        panel->resize(size);
        panel->show();
        return panel;
    }

    template <typename T = QWidget>
    static T* find(const QWidget& root, const QString& name) {
        // Searches all descendants by objectName and returns null when no widget has that name.
        return root.findChild<T*>(name);
    }
    template <typename T = QWidget>
    static T* find(const QWidget& root, const char* name) {
        return find<T>(root, QLatin1String(name));
    }
    static bool shown(const QWidget& root, const char* name) {
        const QWidget* widget = find(root, name);
        // False both when the widget is missing and when it is hidden; visibility is judged
        // relative to the panel, not the screen.
        return widget && widget->isVisibleTo(&root);
    }
    static QString text(const QWidget& root, const char* name) {
        const QLabel* label = find<QLabel>(root, name);
        return label ? label->text() : QStringLiteral("<none>");
    }

    // The temporary dir, and every package written under it, is removed when the fixture is
    // destroyed.
    QTemporaryDir dir;
    int packages = 0;
    ModelScene scene;
    int opened = 0;
    // Each recorded callback as (name, model); tests check it by index, so the order of clicks
    // matters.
    std::vector<std::pair<std::string, std::shared_ptr<SceneModel>>> calls;
};

TEST_F(PanelTest, WithoutAModelOnlyTheHeaderAndOneLineShow) {
    auto panel = makePanel();
    ModelPanelInputs in = inputs(nullptr);
    // Loading with no active model must show only the no-model line plus the busy bar.
    in.loading = true;
    panel->setInputs(in);
    EXPECT_TRUE(shown(*panel, "no-model"));
    EXPECT_EQ(text(*panel, "no-model"), QStringLiteral("Model yükleniyor…"));
    EXPECT_TRUE(shown(*panel, "model-loading")) << "the busy bar runs while the model opens";
    for (const char* absent : {"load-error", "model-block", "tab-layers", "tab-clashes", "selection-panel"})
        EXPECT_FALSE(shown(*panel, absent)) << absent;

    in.loading = false;
    // Once loading ends, the same line switches to its idle text and the bar hides.
    panel->setInputs(in);
    EXPECT_EQ(text(*panel, "no-model"), QStringLiteral("Açık model yok. Klasör simgesiyle bir model açın."));
    EXPECT_FALSE(shown(*panel, "model-loading"));

    // Buttons: open runs its callback; absent callbacks hide theirs; no session, no account button.
    QTest::mouseClick(find(*panel, "open-model"), Qt::LeftButton);
    // The click reaches the open callback exactly once.
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(shown(*panel, "export-model"));
    EXPECT_FALSE(shown(*panel, "firm-models-open"));
    EXPECT_FALSE(shown(*panel, "account-open"));
    EXPECT_TRUE(shown(*panel, "guide-open"));
    EXPECT_TRUE(shown(*panel, "about-open"));
    // A null open callback disables the open button, which stays in place, while export appears as
    // soon as its callback is set.
    in.open = nullptr;
    in.exportModel = [] {};
    in.firmModels = [] {};  // without a session the company models stay hidden
    panel->setInputs(in);
    EXPECT_FALSE(find(*panel, "open-model")->isEnabled());
    EXPECT_TRUE(shown(*panel, "export-model"));
    EXPECT_FALSE(shown(*panel, "firm-models-open"));
}

// A load error outranks both an active model and the loading flag.
TEST_F(PanelTest, ALoadErrorReplacesTheModelBlock) {
    auto model = place({});
    auto panel = makePanel();
    ModelPanelInputs in = inputs(model);
    panel->setInputs(in);
    ASSERT_TRUE(shown(*panel, "model-block"));
    in.loadError = QStringLiteral("bozuk paket");
    in.loading = true;  // an error ends the loading line and its bar even while the flag is still set
    panel->setInputs(in);
    EXPECT_TRUE(shown(*panel, "load-error"));
    EXPECT_EQ(text(*panel, "load-error"), QStringLiteral("Model açılamadı:\nbozuk paket"));
    for (const char* absent : {"no-model", "model-block", "tab-layers", "selection-panel", "model-loading"})
        EXPECT_FALSE(shown(*panel, absent)) << absent;
}

TEST_F(PanelTest, TitleAndSummaryWithAndWithoutTheBox) {
    // Two boxed and unboxed models in one scene; the title drops the extension whatever its case.
    auto withBox = place({.fileName = "gemi_blok.3DM", .parts = 3});
    auto noBox = place({.fileName = "sade.ebmx", .parts = 2, .box = false});
    auto panel = makePanel();
    panel->setInputs(inputs(withBox));
    EXPECT_EQ(text(*panel, "model-title"), QStringLiteral("gemi_blok"));
    // Three parts side by side, 1 m long each: 3.0 × 0.3 (0.25 away from zero) × 0.5 m.
    EXPECT_EQ(text(*panel, "model-summary"), QStringLiteral("3 nesne · 3.0 × 0.3 × 0.5 m"));
    panel->setInputs(inputs(noBox));
    EXPECT_EQ(text(*panel, "model-title"), QStringLiteral("sade"));
    // Without bounds in the manifest the summary stops after the part count.
    EXPECT_EQ(text(*panel, "model-summary"), QStringLiteral("2 nesne"));
}

TEST_F(PanelTest, OneModelHasNoListAndTwoHaveRowsThatActShowAndRemove) {
    auto first = place({.fileName = "hull.3dm"});
    auto panel = makePanel();
    panel->setInputs(inputs(first));
    EXPECT_FALSE(shown(*panel, "model-list"));
    // With a single model there is no list and no row widgets at all.
    EXPECT_EQ(find(*panel, "model-0"), nullptr);

    auto second = place({.fileName = "deck.stp"});
    // The active model is still the first one; the refresh builds rows model-0 and model-1 in
    // scene order.
    panel->setInputs(inputs(first));
    ASSERT_TRUE(shown(*panel, "model-list"));
    EXPECT_EQ(text(*panel, "model-list-heading"), QStringLiteral("Modeller (2)"));
    EXPECT_LE(find(*panel, "model-list")->height(), ModelPanel::kModelListMaxHeight);
    auto* row1 = find<ModelRow>(*panel, "model-1");
    ASSERT_NE(row1, nullptr);
    // The active row is marked through a dynamic "active" property.
    EXPECT_TRUE(find<ModelRow>(*panel, "model-0")->property("active").toBool());
    EXPECT_FALSE(row1->property("active").toBool());

    // Clicking the row centre only records an activate request; the panel does not change its
    // active row by itself.
    QTest::mouseClick(row1, Qt::LeftButton, {}, QPoint(row1->width() / 2, row1->height() / 2));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::make_pair(std::string("activate"), second));

    auto* check = find<QCheckBox>(*panel, "model-visible-1");
    ASSERT_TRUE(check->isChecked());
    // The checkbox reports hide, but the checked state comes from the model, so the test hides the
    // model itself before refreshing.
    QTest::mouseClick(check, Qt::LeftButton, {}, check->rect().center());
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1], std::make_pair(std::string("hide"), second));
    // The state hides the model; the refreshed row is greyed, still tappable, and its box restores.
    second->setShown(false);
    panel->setInputs(inputs(first));
    check = find<QCheckBox>(*panel, "model-visible-1");
    EXPECT_FALSE(check->isChecked());
    // The first QLabel child of the row is taken as its title.
    auto* title = row1->findChild<QLabel*>();
    EXPECT_EQ(title->palette().color(QPalette::WindowText), testColors().disabled);
    QTest::mouseClick(check, Qt::LeftButton, {}, check->rect().center());
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2], std::make_pair(std::string("show"), second));

    // Remove buttons are numbered like the rows, so model-remove-0 belongs to the first model.
    QTest::mouseClick(find(*panel, "model-remove-0"), Qt::LeftButton);
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[3], std::make_pair(std::string("remove"), first));
}

TEST_F(PanelTest, ManyModelsScrollInsideTheListLimit) {
    // Eight one-part models make the list taller than its limit.
    for (int i = 0; i < 8; ++i) place({.fileName = "m" + std::to_string(i) + ".3dm", .parts = 1});
    auto panel = makePanel();
    panel->setInputs(inputs(scene.models().front()));
    // The list is capped at exactly the limit, and the last row still exists inside it.
    EXPECT_EQ(find(*panel, "model-list")->height(), ModelPanel::kModelListMaxHeight);
    EXPECT_NE(find(*panel, "model-7"), nullptr);
    // Fewer models afterwards: the extra rows go.
    scene.remove(scene.models().back().get());
    panel->setInputs(inputs(scene.models().front()));
    // After a removal and refresh, the row for the missing model is deleted, not just hidden.
    EXPECT_EQ(find(*panel, "model-7"), nullptr);
    EXPECT_NE(find(*panel, "model-6"), nullptr);
}

// The threshold is exact: 439 pixels hide the selection box and 440 show it.
TEST_F(PanelTest, TheSelectionBoxNeedsAPanelOf440Pixels) {
    auto model = place({});
    auto panel = makePanel({300, 439});
    ModelPanelInputs in = inputs(model);
    panel->setInputs(in);
    EXPECT_FALSE(shown(*panel, "selection-panel"));
    panel->resize(300, 440);
    EXPECT_TRUE(shown(*panel, "selection-panel"));
    EXPECT_EQ(text(*panel, "selection-label"), QStringLiteral("Seçim yok"));
    // The box may take at most 40 percent of the panel height: 440 * 40 / 100 = 176 pixels.
    EXPECT_LE(find(*panel, "selection-panel")->maximumHeight(), 440 * 40 / 100);
    in.selectionName = QStringLiteral("Levha 12");
    panel->setInputs(in);
    EXPECT_EQ(text(*panel, "selection-label"), QStringLiteral("Levha 12"));
    panel->resize(300, 439);
    // Shrinking below the threshold hides the box again without a new setInputs.
    EXPECT_FALSE(shown(*panel, "selection-panel"));
}

TEST_F(PanelTest, AFilledPropertiesSlotNamesTheSelectionInsteadOfTheLabel) {
    auto model = place({});
    // 600 pixels is above the 440-pixel threshold, so the selection area is shown.
    auto panel = makePanel({300, 600});
    auto* properties = new QLabel(QStringLiteral("properties"));
    // Filling the properties slot makes the panel show that widget, instead of the label, whenever
    // something is selected.
    panel->propertiesSlot()->layout()->addWidget(properties);
    ModelPanelInputs in = inputs(model);
    panel->setInputs(in);
    EXPECT_TRUE(shown(*panel, "selection-label"));
    EXPECT_EQ(text(*panel, "selection-label"), QStringLiteral("Seçim yok"));
    in.selectionName = QStringLiteral("Levha 12");
    panel->setInputs(in);
    EXPECT_FALSE(shown(*panel, "selection-label"));
    EXPECT_TRUE(properties->isVisible());
    // Clearing the selection brings the label back even though the slot stays filled.
    in.selectionName.reset();
    panel->setInputs(in);
    EXPECT_TRUE(shown(*panel, "selection-label"));
}

TEST_F(PanelTest, TheTabSwitchFollowsTheFlagAndCallsBack) {
    auto model = place({});
    auto panel = makePanel();
    ModelPanelInputs in = inputs(model);
    panel->setInputs(in);
    EXPECT_TRUE(find<QPushButton>(*panel, "tab-layers")->isChecked());
    EXPECT_TRUE(panel->layersSlot()->isVisibleTo(panel.get()));
    EXPECT_EQ(find<QPushButton>(*panel, "tab-clashes")->text(), QStringLiteral("Çakışmalar"));
    // The click only records the request; the checked tab follows clashTabOpen on the next
    // setInputs.
    QTest::mouseClick(find(*panel, "tab-clashes"), Qt::LeftButton);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, "clash-tab");
    in.clashTabOpen = true;
    in.clashCount = 7;
    // A clash count is appended to the tab text in parentheses, and the clash slot replaces the
    // layers slot.
    panel->setInputs(in);
    EXPECT_TRUE(find<QPushButton>(*panel, "tab-clashes")->isChecked());
    EXPECT_EQ(find<QPushButton>(*panel, "tab-clashes")->text(), QStringLiteral("Çakışmalar (7)"));
    EXPECT_TRUE(panel->clashSlot()->isVisibleTo(panel.get()));
    EXPECT_FALSE(panel->layersSlot()->isVisibleTo(panel.get()));
}

// Each summary count becomes one warning; one warning shows flat, while two or more sit under a
// toggle whose text starts with the count.
TEST_F(PanelTest, WarningsNoneOneAndACollapsedGroupThatKeepsItsFlag) {
    auto none = place({});
    auto one = place({.summary = {{"incomplete_meshes", 2}}});
    auto two = place({.summary = {{"incomplete_meshes", 2}, {"unresolved_instances", 1}}});
    auto three =
        place({.summary = {
                   {"incomplete_meshes", 2}, {"unresolved_instances", 1}, {"tessellation_failed_faces", 4}}});
    auto panel = makePanel();
    auto* warnings = find<Warnings>(*panel, "model-warnings");
    ASSERT_NE(warnings, nullptr);
    // Counts the warning-row children at the moment of the call, so it reflects each collapse or
    // expand.
    const auto rows = [&] {
        return int(warnings->findChildren<QWidget*>(QStringLiteral("warning-row")).size());
    };

    panel->setInputs(inputs(none));
    EXPECT_FALSE(warnings->isVisibleTo(panel.get()));

    panel->setInputs(inputs(one));
    EXPECT_TRUE(warnings->isVisibleTo(panel.get()));
    EXPECT_FALSE(shown(*panel, "warnings-toggle"));
    EXPECT_EQ(rows(), 1);
    // The last label inside the warnings widget is taken as the warning text.
    EXPECT_EQ(warnings->findChildren<QLabel*>().back()->text(),
              QStringLiteral("2 nesnenin bazı yüzleri eksik çiziliyor."));

    panel->setInputs(inputs(two));
    ASSERT_TRUE(shown(*panel, "warnings-toggle"));
    EXPECT_TRUE(find<QToolButton>(*panel, "warnings-toggle")->text().startsWith(QStringLiteral("2 uyarı")));
    EXPECT_EQ(rows(), 0);  // collapsed at first
    QTest::mouseClick(find(*panel, "warnings-toggle"), Qt::LeftButton);
    EXPECT_EQ(rows(), 2);
    // A refresh with a new list keeps the group open.
    panel->setInputs(inputs(three));
    EXPECT_TRUE(find<QToolButton>(*panel, "warnings-toggle")->text().startsWith(QStringLiteral("3 uyarı")));
    EXPECT_EQ(rows(), 3);
    QTest::mouseClick(find(*panel, "warnings-toggle"), Qt::LeftButton);
    EXPECT_EQ(rows(), 0);
}

// --- The import card, with the stand-in import tool ---

class ImportCardTest : public ::testing::Test {
protected:
    // Writes the JSON script to a fresh numbered .3dm file, whose path is handed to the import as
    // its source.
    QString script(const nlohmann::json& content) {
        const QString path = temp.filePath(QStringLiteral("hull%1.3dm").arg(++scripts));
        std::ofstream(path.toStdString()) << content.dump();
        return path;
    }
    // Pumps events in 10 ms slices until done holds or ms (10 s by default) pass; the final check
    // lets a late success still count.
    static bool waitUntil(const std::function<bool()>& done, int ms = 10000) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    }
    // One newline-terminated text chunk per entry, the form the script's stderr list takes.
    static nlohmann::json lines(std::initializer_list<const char*> texts) {
        nlohmann::json chunks = nlohmann::json::array();
        for (const char* text : texts) chunks.push_back({{"text", std::string(text) + "\n"}});
        return chunks;
    }

    QTemporaryDir temp;
    // Declared after temp, so the temporary dir exists before the library's folder path is built
    // from it.
    LocalModelLibrary library{temp.filePath(QStringLiteral("models"))};
    int scripts = 0;
};

TEST_F(ImportCardTest, ARunningImportShowsItsStageTimeAndCancels) {
    auto running = library.startImport(
        false, QStringLiteral(FAKE_KVIMPORT_PATH),
        script(
            {{"create_workdir", true}, {"stderr", lines({R"({"stage":"reading"})"})}, {"sleep_ms", 20000}}));
    ImportCard card(testColors());
    card.resize(380, 120);
    card.show();
    ImportCardInputs in;
    in.running = running.get();
    in.sourceName = QStringLiteral("hull.3dm");
    card.setInputs(in);
    EXPECT_TRUE(card.hasContent());
    EXPECT_TRUE(card.findChild<QWidget*>(QStringLiteral("import-progress"))->isVisibleTo(&card));
    EXPECT_FALSE(card.findChild<QWidget*>(QStringLiteral("import-error"))->isVisibleTo(&card));
    auto* stage = card.findChild<QLabel*>(QStringLiteral("import-stage"));
    // The card follows the job's progress by itself.
    ASSERT_TRUE(waitUntil([&] { return stage->text().startsWith(QStringLiteral("Dosya okunuyor · ")); }))
        << stage->text().toStdString();
    // The elapsed part is m:ss and must still be under ten seconds here.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^Dosya okunuyor · 0:0\\d$")).match(stage->text()).hasMatch())
        << stage->text().toStdString();
    auto* bar = card.findChild<QProgressBar*>();
    EXPECT_EQ(bar->minimum(), 0);
    // Minimum and maximum both 0 put the bar in busy mode.
    EXPECT_EQ(bar->maximum(), 0);  // no total yet: the bar runs without a value

    // The card sizes itself from the whole title line: a longer source name makes it wider, up to 380
    // pixels; laid out at its hint the line shows whole, and past 380 it is cut with "…".
    auto* title = card.findChild<ElidedLabel*>(QStringLiteral("import-title"));
    ASSERT_NE(title, nullptr);
    const int shortHint = card.sizeHint().width();
    in.sourceName = QStringLiteral("gemi_blok_B12_rev3.3dm");
    card.setInputs(in);
    QApplication::processEvents();  // the new hint climbs the layouts
    const int mediumHint = card.sizeHint().width();
    EXPECT_GT(mediumHint, shortHint);
    EXPECT_LE(mediumHint, 380);
    card.resize(mediumHint, card.sizeHint().height());
    QApplication::processEvents();
    EXPECT_EQ(title->text(), QStringLiteral("İçe aktarılıyor: gemi_blok_B12_rev3.3dm"));
    in.sourceName = QStringLiteral("tersane_2026_gemi_blok_B12_B13_B14_birlesik_revizyon_7_son_hali.3dm");
    card.setInputs(in);
    QApplication::processEvents();
    EXPECT_GE(card.sizeHint().width(), 380);
    // The resize is clamped to maximumWidth, which the next line expects to be 380.
    card.resize(std::min(card.sizeHint().width(), card.maximumWidth()), card.sizeHint().height());
    QApplication::processEvents();
    EXPECT_EQ(card.width(), 380);
    EXPECT_TRUE(title->text().startsWith(QStringLiteral("İçe aktarılıyor: tersane_")));
    EXPECT_TRUE(title->text().endsWith(QChar(0x2026)));
    // fullText keeps the untruncated line while text() holds the elided one.
    EXPECT_EQ(title->fullText(), QStringLiteral("İçe aktarılıyor: ") + in.sourceName);

    QTest::mouseClick(card.findChild<QPushButton*>(QStringLiteral("import-cancel")), Qt::LeftButton);
    ImportJob* job = running->job();
    // Cancelling stops the job asynchronously, so the test waits for it to end before checking
    // cancelled.
    ASSERT_TRUE(waitUntil([&] { return job->ended(); }));
    EXPECT_TRUE(job->cancelled());
    // The viewer drops a cancelled import and records no message: nothing is left to show.
    card.setInputs({});
    EXPECT_FALSE(card.hasContent());
}

// With messageSource set, the error text is prefixed with the source name; the close button runs
// the close callback.
TEST_F(ImportCardTest, OnlyAnImportsOwnMessageNamesItsSource) {
    ImportCard card(testColors());
    card.show();
    bool closed = false;
    ImportCardInputs in;
    in.message = QStringLiteral("Dosya okunamadı");
    in.messageSource = QStringLiteral("hull.3dm");
    in.close = [&] { closed = true; };
    card.setInputs(in);
    auto* error = card.findChild<QWidget*>(QStringLiteral("import-error"));
    EXPECT_TRUE(error->isVisibleTo(&card));
    EXPECT_FALSE(card.findChild<QWidget*>(QStringLiteral("import-progress"))->isVisibleTo(&card));
    EXPECT_EQ(card.findChild<QLabel*>(QStringLiteral("import-error-text"))->text(),
              QStringLiteral("hull.3dm içe aktarılamadı:\nDosya okunamadı"));
    QTest::mouseClick(card.findChild<QToolButton*>(QStringLiteral("import-error-close")), Qt::LeftButton);
    EXPECT_TRUE(closed);

    // A failed folder add after that import: no import made it, so it stands alone.
    in.message = QStringLiteral("Model eklenemedi: klasör yok");
    // Without a source the message is shown alone, with no prefix.
    in.messageSource.reset();
    card.setInputs(in);
    EXPECT_EQ(card.findChild<QLabel*>(QStringLiteral("import-error-text"))->text(),
              QStringLiteral("Model eklenemedi: klasör yok"));
}

}  // namespace
}  // namespace qv

int main(int argc, char** argv) {
    // The QApplication must exist before any widget is built and lives for the whole test run.
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
