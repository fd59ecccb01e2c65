// The clash tab over the viewer's real state (scripted viewport channel, clash program and test
// dialog): the rows it shows in each mode, its buttons acting on the state, and a tap on a tile
// selecting and framing the clash.
#include <l10n/app_locale.h>

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QTextDocumentFragment>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "clash_fixture.h"
#include "main/clash_tab.h"
#include "viewer_panels/warnings.h"

namespace qv::testing {
namespace {

// Layers "Tekne" and "Boru"; parts 0 and 1 on the first, 2 and 3 on the second, 200 mm apart.
QString writeLayered(const QString& folder, std::uint64_t seed, std::array<double, 3> origin = {0, 0, 0}) {
    // The source file name is the folder's name plus ".3dm"; the tests below see these names as
    // model titles such as "a", "b" and "c".
    kv::shipgen::PackageInfo info;
    info.seed = seed;
    info.origin_mm = origin;
    info.source_file_name = QFileInfo(folder).fileName().toStdString() + ".3dm";
    // Layer indices follow push order, 0 for "Tekne" and 1 for "Boru", and the objects' layer
    // numbers below refer to them.
    info.layers.push_back(kv::shipgen::LayerSpec{"Tekne", std::nullopt, {128, 128, 128, 255}, true});
    info.layers.push_back(kv::shipgen::LayerSpec{"Boru", std::nullopt, {40, 90, 200, 255}, true});
    kv::shipgen::PackageWriter writer(folder.toStdString(), info);
    // Each part is one triangle with 100 mm legs starting at x = origin + 200·i. Parts 0..3
    // therefore start at 0, 200, 400 and 600 mm from the origin and never touch.
    for (int i = 0; i < 4; ++i) {
        kv::shipgen::ObjectSpec object;
        object.name = (i < 2 ? "Levha " : "Boru ") + std::to_string(i + 1);
        object.layer = i < 2 ? 0 : 1;
        const double x = origin[0] + 200.0 * i;
        object.positions_mm = {x,         origin[1], origin[2],       x + 100,  origin[1],
                               origin[2], x,         origin[1] + 100, origin[2]};
        object.indices = {0, 1, 2};
        writer.add(object);
    }
    writer.finish();
    return folder;
}

// A report text with summary counters and, when given, the layers that limited a cross test.
QByteArray withSummary(const QByteArray& report, int penetrations, int clearance, int analysed,
                       const QStringList& firstLayers = {}) {
    // Rewrites a generated report: parse it, overwrite the summary counters and serialize it
    // again. objects_without_mesh is always 2, whatever the caller passes.
    Json json = Json::parse(report.toStdString());
    json["summary"]["penetrations"] = penetrations;
    json["summary"]["clearance_violations"] = clearance;
    json["summary"]["analysed_objects"] = analysed;
    json["summary"]["objects_without_mesh"] = 2;
    // first_layers is written only when layers are given, so an empty list leaves the report
    // without the key rather than with an empty array.
    if (!firstLayers.isEmpty()) {
        json["first_layers"] = Json::array();
        for (const QString& layer : firstLayers) json["first_layers"].push_back(layer.toStdString());
    }
    return QByteArray::fromStdString(json.dump());
}

// Builds on ClashFixture, whose state, channel, controller, runner and dialogs the tests use. Each
// test opens a package with startTab, then drives the tab through its children's object names.
class ClashTabTest : public ClashFixture {
protected:
    // The tab is built over state.get(), so it is released here, before the fixture's members go.
    void TearDown() override { tab.reset(); }

    // The refresh is queued, so the tab only follows a state change once the event loop runs. That
    // is why the tests wait with waitUntil instead of checking right after an action.
    void startTab(const QString& folder) {
        startWithClashes(folder);
        tab = std::make_unique<ClashTab>(state.get());
        QObject::connect(state.get(), &ViewerScreenState::changed, tab.get(), &ClashTab::refresh,
                         Qt::QueuedConnection);
        tab->resize(300, 700);
        tab->show();
        // Clicks and visualRect need a mapped window, so the tab must be exposed before any test
        // acts on it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tab.get()));
    }
    template <typename T = QWidget>
    T* child(const char* key) const {
        return tab->findChild<T*>(QLatin1String(key));
    }
    // isVisibleTo judges visibility relative to the tab, so a child hidden itself or through a
    // hidden parent counts as not shown.
    bool shown(const char* key) const {
        auto* widget = child(key);
        return widget && widget->isVisibleTo(tab.get());
    }
    // A key names a label, a row whose label is the key plus "-text" (as with clash-test-error),
    // or a button. An unknown key gives an empty string, which fails any comparison it feeds.
    QString text(const char* key) const {
        if (auto* label = child<QLabel>(key)) return label->text();
        if (auto* label = child<QLabel>((QLatin1String(key) + QStringLiteral("-text")).toUtf8().constData()))
            return label->text();
        if (auto* button = child<QAbstractButton>(key)) return button->text();
        return {};
    }
    // Asserts that the button exists and is visible, so a test fails instead of clicking a hidden
    // control.
    void click(const char* key) {
        auto* button = child<QAbstractButton>(key);
        ASSERT_NE(button, nullptr) << key;
        ASSERT_TRUE(button->isVisible()) << key;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QAbstractItemModel* rows() const { return tab->list()->view()->model(); }
    // List rows are addressed by their keys, such as "clash-1" for the tile of clash 1.
    QModelIndex row(const QString& key) const {
        return static_cast<ClashListModel*>(rows())->indexOfKey(key);
    }
    // Scrolls first, so that the row's visualRect lies inside the viewport when the click lands at
    // its centre.
    void tap(const QString& key) {
        const QModelIndex index = row(key);
        ASSERT_TRUE(index.isValid()) << key.toStdString();
        QListView* view = tab->list()->view();
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    }
    // Object ids of the active model's package by position, which in these packages is
    // writeLayered's order.
    QString idAt(int index) const { return state->activeModel()->package()->objectAt(index)->objectId; }

    bool waitUntil(const std::function<bool()>& done) { return ViewerFixture::waitUntil(done); }

    std::unique_ptr<ClashTab> tab;
};

// The label follows the first rule: 0 mm means penetration, and anything else is a minimum
// clearance rounded to whole millimetres (12.6 → 13). The count covers every rule, and no rules
// still reads penetration.
TEST(ClashTabTexts, TestLabelAndSummary) {
    struct Case {
        std::vector<ClashRule> rules;
        QString label;
    };
    const std::vector<Case> cases = {
        {{}, QStringLiteral("Sizin testiniz: 0 kural · delip geçme")},
        {{{0.0}}, QStringLiteral("Sizin testiniz: 1 kural · delip geçme")},
        {{{12.6}, {0.0}}, QStringLiteral("Sizin testiniz: 2 kural · asgari açıklık 13 mm")},
        {{{0.0}, {30.0}}, QStringLiteral("Sizin testiniz: 2 kural · delip geçme")},
    };
    for (const Case& c : cases) EXPECT_EQ(clashTestLabelText(c.rules), c.label);
    // Counters are joined with " · " in the order penetrations, clearance violations, analysed
    // objects.
    ClashSummary summary;
    summary.penetrations = 3;
    summary.clearanceViolations = 1;
    summary.analysedObjects = 1200;
    EXPECT_EQ(clashSummaryText(summary),
              QStringLiteral("3 delip geçme · 1 açıklık ihlali · 1200 nesne sınandı"));
}

// A path under a known model folder, or the folder itself, becomes that model's title. Other
// absolute paths of two or more components, with / or \, become their last component. A
// single-component path is left whole.
TEST(ClashTabTexts, PathsInMessagesReadAsTheModelOrTheFileName) {
    const std::vector<ModelFolder> folders{{QStringLiteral("/home/ayse/.local/share/Quenmoor/models/a1b2"),
                                            QStringLiteral("gemi_blok_B12")}};
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"kvclash: /home/ayse/.local/share/Quenmoor/models/a1b2/meshes/parts.bin: okunamadı",
         "kvclash: gemi_blok_B12: okunamadı"},
        {"error while loading shared libraries: /usr/lib/x86_64-linux-gnu/libkv_clash.so.1: cannot open",
         "error while loading shared libraries: libkv_clash.so.1: cannot open"},
        {"C:\\Program Files\\x.dll yok", "C:\\Program Files\\x.dll yok"},  // one component before a blank
        {"D:\\modeller\\b12\\parca.bin eksik", "parca.bin eksik"},
        {"/home/ayse/.local/share/Quenmoor/models/a1b2", "gemi_blok_B12"},
        {"dosya:/tmp/x/y.json bozuk", "dosya:y.json bozuk"},
        {"yol yok, /tek bileşen", "yol yok, /tek bileşen"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(shortenedPaths(QString::fromUtf8(row.text), folders), QString::fromUtf8(row.shown));
    }
}

// Three clashes: parts 0↔2 and 1↔3 are both Tekne ↔ Boru, and 0↔1 is Tekne ↔ Tekne. The list thus
// has two groups, the pair of two first.
TEST_F(ClashTabTest, OwnReportRowsAndATapSelectsAndFramesTheClash) {
    const QString folder = writeLayered(temp.filePath(QStringLiteral("gemi")), 7);
    {
        auto package = ModelPackage::load(folder);
        const auto id = [&](int i) { return package->objectAt(i)->objectId; };
        writeFile(
            folder + QStringLiteral("/clashes.json"),
            withSummary(modelReport(package->modelId(), {{id(0), id(2), 0, {0, 0, 0}, {0, 0, 0}},
                                                         {id(1), id(3), 0, {1000, 0, 0}, {1000, 0, 0}},
                                                         {id(0), id(1), 0, {2000, 0, 0}, {2000, 0, 0}}}),
                        3, 0, 4));
    }
    startTab(folder);

    // One model: no scope switch, no cross rows; the summary, the warning and the two groups.
    EXPECT_FALSE(shown("clash-scope"));
    EXPECT_FALSE(shown("cross-clash-partner"));
    EXPECT_FALSE(shown("cross-clash-run"));
    EXPECT_FALSE(shown("clash-test-running"));
    EXPECT_TRUE(shown("clash-test-setup"));
    EXPECT_TRUE(shown("clash-isolate"));
    EXPECT_FALSE(shown("clash-test-reset"));
    EXPECT_FALSE(shown("clash-test-label"));
    EXPECT_FALSE(shown("clash-report-error"));
    // The counters come from withSummary: 3 penetrations, 0 clearance violations, 4 objects.
    EXPECT_EQ(text("clash-summary"), QStringLiteral("3 delip geçme · 0 açıklık ihlali · 4 nesne sınandı"));
    EXPECT_EQ(child<Warnings>("clash-warnings")->warnings().size(), 1);
    ASSERT_EQ(tab->list()->groups().size(), 2u);
    EXPECT_EQ(tab->list()->groups()[0].key, QStringLiteral("Tekne ↔ Boru"));
    EXPECT_EQ(tab->list()->inputs().keyPrefix, QStringLiteral("clash"));

    // A tap on the second clash's tile selects it in the state: both parts highlighted, camera framed.
    const std::size_t framesBefore = channel->calls.size();
    tap(QStringLiteral("clash-1"));
    ASSERT_TRUE(waitUntil([&] { return state->selectedClash() && state->selectedClash()->index() == 1; }));
    // Two render ids, one for each part of the selected clash, objects 1 and 3.
    ASSERT_TRUE(waitUntil([&] { return controller->highlightedRenderIds().size() == 2; }));
    bool framed = false;
    for (std::size_t i = framesBefore; i < channel->calls.size(); ++i)
        framed = framed || channel->calls[i].method == "frameSphere";
    EXPECT_TRUE(framed);
    // The tab follows: the tile is drawn selected.
    ASSERT_TRUE(waitUntil(
        [&] { return row(QStringLiteral("clash-1")).data(ClashListModel::SelectedRole).toBool(); }));
    EXPECT_FALSE(row(QStringLiteral("clash-0")).data(ClashListModel::SelectedRole).toBool());
    // A second tap deselects.
    tap(QStringLiteral("clash-1"));
    ASSERT_TRUE(waitUntil([&] { return !state->selectedClash(); }));

    // The isolate button switches the state's flag and shows it.
    click("clash-isolate");
    ASSERT_TRUE(waitUntil([&] { return state->clashIsolate(); }));
    ASSERT_TRUE(waitUntil([&] { return child<QToolButton>("clash-isolate")->isChecked(); }));

    // Dismissing a group lands in the model's review; the list moves it under the heading.
    const int groupsBefore = tab->list()->groupingRuns();
    // Position 1 is the Tekne ↔ Tekne group, the smaller of the two.
    tab->list()->pressGroupButton(1);
    // The "-remaining" summary row only appears once a group is dismissed.
    ASSERT_TRUE(waitUntil([&] { return row(QStringLiteral("clash-remaining")).isValid(); }));
    EXPECT_TRUE(state->dismissedClashGroups().contains(QStringLiteral("Tekne ↔ Tekne")));
    // The dismissal is stored with the model folder, so a fresh load of the review finds it under
    // the own-report scope.
    EXPECT_EQ(ClashReview::load(folder).dismissed(ClashReview::selfScope()).size(), 1);
    // Selecting and dismissing only redraw: no regrouping.
    EXPECT_EQ(tab->list()->groupingRuns(), groupsBefore);
}

// A package without clashes.json shows a message, with no isolate button, no warnings and no rows.
TEST_F(ClashTabTest, MissingAndUnreadableReports) {
    const QString plain = writeLayered(temp.filePath(QStringLiteral("yok")), 8);
    startTab(plain);
    EXPECT_EQ(text("clash-summary"), QStringLiteral("Bu pakette çakışma analizi yok."));
    EXPECT_FALSE(shown("clash-isolate"));
    EXPECT_TRUE(child<Warnings>("clash-warnings")->warnings().isEmpty());
    EXPECT_EQ(rows()->rowCount(), 0);

    const QString broken = writeLayered(temp.filePath(QStringLiteral("bozuk")), 9);
    // A report with an unknown format number; the error text must carry that number.
    writeFile(broken + QStringLiteral("/clashes.json"), QByteArray("{\"format\": 7}"));
    // Opens another model on the same tab, which follows through its queued refresh, hence the
    // wait.
    run(state->openModel(broken));
    ASSERT_TRUE(waitUntil([&] { return shown("clash-report-error"); }));
    EXPECT_TRUE(text("clash-report-error").startsWith(QStringLiteral("Çakışma raporu okunamadı: ")))
        << text("clash-report-error").toStdString();
    EXPECT_TRUE(text("clash-report-error").contains(QStringLiteral("7")));
    EXPECT_FALSE(shown("clash-summary"));
    // The tab stays usable: the set-up button is there and the list is empty.
    EXPECT_TRUE(shown("clash-test-setup"));
    EXPECT_EQ(rows()->rowCount(), 0);
}

// In these tests, the dialogs' answer is what the test dialog returns, and hold keeps a run
// pending until cleared. modelText and crossText are the reports a run yields, and raise throws in
// place of a result.
TEST_F(ClashTabTest, UserTestRunsShowsItsLabelFailsAndGoesBack) {
    const QString folder = writeLayered(temp.filePath(QStringLiteral("test")), 10);
    const QString id = ModelPackage::load(folder)->modelId();
    // An empty report has no clashes, so there is nothing to isolate.
    writeFile(folder + QStringLiteral("/clashes.json"), modelReport(id, {}));
    startTab(folder);
    EXPECT_FALSE(shown("clash-isolate"));  // no clash to isolate

    // "Test ayarla": the dialog's answer runs; while it runs only the running row shows.
    dialogs->answer = ClashTestSpec{{QStringLiteral("Tekne")}, {QStringLiteral("Boru")}, 50.0, 1.0};
    runner->hold = true;
    // Both scripted clashes are Tekne ↔ Boru, one group, which the list shows as two flat tiles.
    runner->modelText = modelReport(id, {{idAt(0), idAt(2), 0}, {idAt(1), idAt(3), 0}});
    click("clash-test-setup");
    ASSERT_TRUE(waitUntil([&] { return shown("clash-test-running"); }));
    EXPECT_EQ(text("clash-test-running"), QStringLiteral("Test çalışıyor…"));
    EXPECT_FALSE(shown("clash-test-setup"));
    runner->hold = false;
    ASSERT_TRUE(waitUntil([&] { return !shown("clash-test-running") && shown("clash-test-label"); }));
    // The scripted report has one rule of 50 mm.
    EXPECT_EQ(text("clash-test-label"), QStringLiteral("Sizin testiniz: 1 kural · asgari açıklık 50 mm"));
    EXPECT_TRUE(shown("clash-test-reset"));
    EXPECT_TRUE(shown("clash-isolate"));
    EXPECT_EQ(tab->list()->groups().size(), 1u);
    EXPECT_EQ(rows()->rowCount(), 2);  // one group: flat tiles

    // A failed run shows its error row and keeps the list.
    runner->raise = [] { throw ImportFailure(QStringLiteral("Çakışma aracı çöktü."), false); };
    click("clash-test-setup");
    ASSERT_TRUE(waitUntil([&] { return shown("clash-test-error"); }));
    EXPECT_EQ(text("clash-test-error"), QStringLiteral("Test çalıştırılamadı: Çakışma aracı çöktü."));
    EXPECT_EQ(rows()->rowCount(), 2);
    // A message with whole paths names the model and the file instead; the tool tip keeps it whole.
    const QString message = QStringLiteral("kvclash: ") + folder +
                            QStringLiteral("/meshes.bin okunamadı; /usr/lib/x86_64-linux-gnu/libkv.so.1 yok");
    runner->raise = [message] { throw ImportFailure(message, false); };
    click("clash-test-setup");
    const QString title = ModelLibrary::modelTitle(ModelPackage::load(folder)->fileName());
    const QString shortened = QStringLiteral("Test çalıştırılamadı: kvclash: ") + title +
                              QStringLiteral(" okunamadı; libkv.so.1 yok");
    ASSERT_TRUE(waitUntil([&] { return text("clash-test-error") == shortened; }))
        << text("clash-test-error").toStdString();
    // The tool tip is HTML and keeps the full message, so it is compared as plain text.
    auto* errorText = tab->findChild<QLabel*>(QStringLiteral("clash-test-error-text"));
    ASSERT_NE(errorText, nullptr);
    EXPECT_TRUE(errorText->wordWrap());
    EXPECT_EQ(QTextDocumentFragment::fromHtml(errorText->toolTip()).toPlainText(),
              QStringLiteral("Test çalıştırılamadı: ") + message);

    // Back to the package's analysis: no label, no reset, the empty report.
    runner->raise = nullptr;
    click("clash-test-reset");
    // (The analysis is read again in the background; the error goes with it.)
    ASSERT_TRUE(waitUntil([&] { return !shown("clash-test-error") && rows()->rowCount() == 0; }));
    EXPECT_FALSE(shown("clash-test-reset"));
    EXPECT_FALSE(shown("clash-test-label"));
    EXPECT_TRUE(shown("clash-test-setup"));
}

// b sits 5000 mm along x from a, so the two models' parts do not overlap in the scene.
TEST_F(ClashTabTest, BetweenModelsScopePartnerSearchAndResult) {
    const QString a = writeLayered(temp.filePath(QStringLiteral("a")), 11);
    const QString b = writeLayered(temp.filePath(QStringLiteral("b")), 12, {5000, 0, 0});
    startTab(a);
    // Passing true opens b beside a. The scene then lists a first and b second, and b leads the
    // tab's pair, as the title "b × a" shows.
    run(state->openModel(b, true));
    const auto modelA = state->openScene().models().at(0);
    const auto modelB = state->openScene().models().at(1);
    ASSERT_TRUE(waitUntil([&] { return shown("clash-scope"); }));
    EXPECT_TRUE(child<QPushButton>("clash-scope-model")->isChecked());
    EXPECT_EQ(text("clash-scope-model"), QStringLiteral("Bu model"));

    // The between-models segment: cross mode, the pair title, no drop-down with one other model.
    click("clash-scope-between");
    ASSERT_TRUE(waitUntil([&] { return shown("cross-clash-run"); }));
    EXPECT_TRUE(state->clashBetweenModels());
    EXPECT_FALSE(shown("cross-clash-partner"));
    EXPECT_EQ(text("cross-clash-title"), QStringLiteral("b × a"));
    EXPECT_EQ(text("cross-clash-run"), QStringLiteral("Çakışmaları ara"));
    EXPECT_FALSE(shown("clash-isolate"));
    EXPECT_FALSE(shown("clash-summary"));
    EXPECT_FALSE(shown("cross-clash-summary"));

    // The search: running row, then the result's summary, note, selection line and list.
    const QString idA = modelA->package()->modelId();
    const QString idB = modelB->package()->modelId();
    const auto idIn = [](const std::shared_ptr<SceneModel>& m, int i) {
        return m->package()->objectAt(i)->objectId;
    };
    // The cross report puts b's parts first: b0 ↔ a2 and b1 ↔ a3, both Tekne ↔ Boru. It names
    // Tekne as the only first-side layer, which reads back as "Tekne × tamamı".
    runner->crossText = withSummary(
        crossReport(idB, idA, {{idIn(modelB, 0), idIn(modelA, 2), 0}, {idIn(modelB, 1), idIn(modelA, 3), 0}}),
        2, 0, 8, {QStringLiteral("Tekne")});
    runner->hold = true;
    click("cross-clash-run");
    ASSERT_TRUE(waitUntil([&] { return shown("cross-clash-running"); }));
    EXPECT_EQ(text("cross-clash-running"), QStringLiteral("Çakışmalar aranıyor…"));
    runner->hold = false;
    ASSERT_TRUE(waitUntil([&] { return shown("cross-clash-summary"); }));
    EXPECT_EQ(text("cross-clash-summary"),
              QStringLiteral("2 delip geçme · 0 açıklık ihlali · 8 nesne sınandı"));
    EXPECT_TRUE(shown("cross-clash-note"));
    EXPECT_EQ(text("cross-clash-selection"), QStringLiteral("Seçimli test: Tekne × tamamı"));
    // After a result, the run button offers to search again.
    EXPECT_EQ(text("cross-clash-run"), QStringLiteral("Yeniden ara"));
    EXPECT_TRUE(shown("clash-isolate"));
    EXPECT_EQ(tab->list()->inputs().keyPrefix, QStringLiteral("cross-clash"));
    ASSERT_EQ(tab->list()->groups().size(), 1u);
    EXPECT_EQ(tab->list()->groups()[0].key, QStringLiteral("Tekne ↔ Boru"));

    // A tap selects the cross clash: the part of each model highlighted.
    tap(QStringLiteral("cross-clash-0"));
    ASSERT_TRUE(waitUntil([&] { return state->selectedClash() && state->selectedClash()->index() == 0; }));
    ASSERT_TRUE(waitUntil([&] { return controller->highlightedRenderIds().size() == 2; }));
    const auto ids = controller->highlightedRenderIds();
    // Render ids in the scene are the model's idBase plus the object's own render id, and the
    // first side's part comes first.
    EXPECT_EQ(ids[0], modelB->idBase() + modelB->package()->objectAt(0)->renderId);
    EXPECT_EQ(ids[1], modelA->idBase() + modelA->package()->objectAt(2)->renderId);

    // A third model: the drop-down offers the two others, and choosing one changes the partner.
    const QString c = writeLayered(temp.filePath(QStringLiteral("c")), 13, {10000, 0, 0});
    run(state->openModel(c, true));
    // With b active, the partner list holds the other two models in scene order.
    state->setActiveModel(modelB);
    auto* partner = child<QComboBox>("cross-clash-partner");
    ASSERT_TRUE(waitUntil(
        [&] { return shown("cross-clash-partner") && partner->itemText(1) == QStringLiteral("c"); }));
    ASSERT_EQ(partner->count(), 2);
    EXPECT_EQ(partner->itemText(0), QStringLiteral("a"));
    EXPECT_EQ(partner->itemText(1), QStringLiteral("c"));
    const auto modelC = state->openScene().models().at(2);
    ASSERT_EQ(modelC->path(), c);
    // Emitting activated directly acts as a user's choice of the second entry, c.
    partner->activated(1);
    ASSERT_TRUE(waitUntil([&] { return state->crossClashPartner() == modelC; }))
        << state->crossClashPartner()->path().toStdString();

    // Back to this model: the own-report rows again.
    click("clash-scope-model");
    ASSERT_TRUE(waitUntil([&] { return shown("clash-summary"); }));
    EXPECT_FALSE(shown("cross-clash-run"));
    EXPECT_EQ(tab->list()->inputs().keyPrefix, QStringLiteral("clash"));
}

// The language is switched before the tab is built, and switched back at the end so later tests
// see Turkish again.
TEST_F(ClashTabTest, EnglishTexts) {
    const QString folder = writeLayered(temp.filePath(QStringLiteral("en")), 14);
    const QString id = ModelPackage::load(folder)->modelId();
    const auto package = ModelPackage::load(folder);
    writeFile(
        folder + QStringLiteral("/clashes.json"),
        withSummary(modelReport(id, {{package->objectAt(0)->objectId, package->objectAt(2)->objectId, 0}}), 1,
                    0, 4));
    AppLocale::instance().setLanguage(AppLanguage::en);
    startTab(folder);
    // The singular "penetration" goes with 1, the plural "violations" with 0.
    EXPECT_EQ(text("clash-summary"),
              QStringLiteral("1 penetration · 0 clearance violations · 4 objects tested"));
    EXPECT_EQ(text("clash-test-setup"), QStringLiteral("Set up test"));
    EXPECT_EQ(child<QToolButton>("clash-isolate")->toolTip(),
              QStringLiteral("Show only the two clashing parts"));
    AppLocale::instance().setLanguage(AppLanguage::tr);
    // The tab follows a language change by itself; the wait covers that update.
    ASSERT_TRUE(waitUntil([&] { return text("clash-test-setup") == QStringLiteral("Test ayarla"); }));
}

}  // namespace
}  // namespace qv::testing

// The widgets need a QApplication, created before Google Test reads its flags and runs the tests.
int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
