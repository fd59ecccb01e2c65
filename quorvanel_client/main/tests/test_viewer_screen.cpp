// The viewer screen widget over a scripted viewport: the viewport fills the screen, which shows the
// loading state, the opened model and a failed open's error on one line; the layout's breakpoints,
// rail, view menu, regions and snack bar, driven through the real widgets.
#include <embedding/texture_registrar.h>
#include <floor_grid/floor_grid_labels.h>
#include <measure_overlay/measure_overlay.h>
#include <gtest/gtest.h>
#include <l10n/app_locale.h>
#include <qcoro/qcorotask.h>
#include <shipgen/ship_model.h>
#include <viewer_cards/rail_button.h>
#include <viewport/quorvanel_viewport.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWidgetAction>

#include "fake_viewport_channel.h"
#include "main/app_theme.h"
#include "main/viewer_screen.h"
#include "screen_fixture.h"

namespace qv::testing {
namespace {

// Fixture for every test: a fresh temporary folder holding a small sample ship, a fake viewport
// channel whose scripted replies the test can steer through `refuseLoads` and `statsFrames`, and a
// texture registrar that the screen borrows. Each test builds its own screen through `makeScreen`
// or `openedScreen`, so no widget state carries over between tests. The language setting is the
// exception, because it lives in a singleton.
class Screen : public ::testing::Test {
protected:
    Screen() {
        // The ship is written before any screen exists, so that `makeScreen` can hand its path to
        // `screenServices`. The same 40 is passed to `loadPackageReply` below.
        ship = writeSmallShip(temp.filePath(QStringLiteral("ship")), 40);
        // Every call the screen makes on the channel goes through this responder. It captures
        // `this`, so it reads `refuseLoads` and `statsFrames` at call time, and a test may change
        // either of them after the screen is built.
        channel->responder = [this](const std::string& method,
                                    const EncodableMap& arguments) -> EncodableValue {
            if (method == "loadPackage") {
                // A refused load throws, instead of returning a reply, so that the screen's
                // failed-open path runs. The status line then shows this detail inside its own
                // error sentence.
                if (refuseLoads) throw ViewportCallError("load_failed", "corrupt mesh file: empty record");
                // Only the package load is answered differently here. Every other method falls
                // through to `liveViewportReply` at the end.
                return loadPackageReply(40, 400, 3.0);
            }
            // Projections (overlays): every point lands at its own place along one screen row.
            if (method == "query" && arguments.at(EncodableValue("kind")) == EncodableValue(std::int32_t(5))) {
                // The arguments are read as a loop count, followed by one point count per loop.
                // Only those leading `1 + loops` values are used, and anything after them is
                // ignored.
                const auto& args = std::get<std::vector<double>>(arguments.at(EncodableValue("args")));
                const std::size_t loops = std::size_t(args.at(0));
                // The reply repeats the loop count and each loop's point count, then gives one (x,
                // y) pair per point. Example: for one loop of 2 points the reply is {1, 2, 100,
                // 200, 250, 200}, which is a line from (100, 200) to (250, 200).
                std::vector<double> reply{double(loops)};
                std::size_t points = 0;
                for (std::size_t i = 0; i < loops; ++i) {
                    reply.push_back(args[1 + 2 * i]);
                    points += std::size_t(args[1 + 2 * i]);
                }
                for (std::size_t k = 0; k < points; ++k) {
                    // Point k lands at x = 100 + 150·k on row y = 200, so successive points never
                    // coincide. The overlay pixel test further down depends on this spacing.
                    reply.push_back(double(100 + 150 * k));
                    reply.push_back(200);
                }
                return EncodableValue(reply);
            }
            // A floor grid sent is drawn (a reply of 0 lines would be a refusal); a clear sends no values.
            if (method == "query" && arguments.at(EncodableValue("kind")) == EncodableValue(std::int32_t(6)) &&
                !std::get<std::vector<double>>(arguments.at(EncodableValue("args"))).empty())
                return EncodableValue(std::vector<double>{40});
            // The frame counter comes from `statsFrames`, so a test can raise it between two polls
            // and check the frame rate the screen derives from the difference.
            if (method == "stats")
                return EncodableMap{{EncodableValue("frames"), EncodableValue(std::int64_t(statsFrames))},
                                    {EncodableValue("lastFrameMs"), EncodableValue(20.0)},
                                    {EncodableValue("averageFrameMs"), EncodableValue(20.0)},
                                    {EncodableValue("width"), EncodableValue(std::int64_t(800))},
                                    {EncodableValue("height"), EncodableValue(std::int64_t(500))}};
            // Any method not scripted above gets the fixture's generic live-viewport answer.
            return liveViewportReply(method, arguments);
        };
    }

    // Builds and shows a screen of `size`, with `initialPath` as the model to open; `std::nullopt`
    // leaves the choice to the services. The screen is shown because `isVisible()`, which `shown`
    // relies on, stays false for widgets of a window that was never shown.
    std::unique_ptr<ViewerScreen> makeScreen(std::optional<QString> initialPath,
                                             QSize size = QSize(800, 500)) {
        ViewerServices services = screenServices(channel, ship);
        // This replaces the message hook with a recorder, so a test can check every text the
        // screen passed to the caller's function.
        services.showMessage = [this](const QString& text, std::chrono::milliseconds) { messages << text; };
        // `adjustServices` runs after the recorder is installed, so a test's adjustment sees the
        // finished services and may override any of them.
        if (adjustServices) adjustServices(services);
        // The screen keeps a pointer to `textures`, which is a fixture member and so outlives
        // every screen a test creates.
        auto screen = std::make_unique<ViewerScreen>(std::move(initialPath), std::move(services), &textures);
        screen->resize(size);
        screen->show();
        return screen;
    }

    QString statusOf(const ViewerScreen& screen) {
        // The status label is found by object name. The loading, summary and error texts all
        // appear in this one label.
        return screen.findChild<QLabel*>(QStringLiteral("viewer-status"))->text();
    }

    // A screen at `size` with the sample opened (or its open failed, with refuseLoads).
    std::unique_ptr<ViewerScreen> openedScreen(QSize size) {
        // This waits for both the end of loading and the presence of a controller. It also returns
        // when the open fails, which is why tests that set `refuseLoads` can use it.
        auto screen = makeScreen(std::nullopt, size);
        EXPECT_TRUE(waitUntil([&] { return !screen->state()->loading() && screen->state()->controller(); }));
        settle();
        return screen;
    }
    void settle() {
        // Five rounds drain refreshes that are queued behind other queued events. A single round
        // can leave the layout one step behind the state.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    template <typename T = QWidget>
    T* child(const ViewerScreen& screen, const char* name) {
        // A missing widget records a non-fatal failure that names the object, so that the test's
        // later checks still run.
        auto* found = screen.findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    bool shown(const ViewerScreen& screen, const char* name) {
        // Unlike `child`, this does not treat an absent widget as an error. It answers false, so
        // it can assert that a widget is gone or was never built.
        auto* found = screen.findChild<QWidget*>(QLatin1String(name));
        return found && found->isVisible();
    }
    // Puts a stand-in widget of a fixed size into a region, as the feature that owns it will.
    // What the feature itself put there (the measure bar) steps aside, so the stand-in alone sizes it.
    QWidget* fill(ViewerScreen& screen, ViewerRegion region, QSize size) {
        // Only direct children of the region are hidden. The feature's own widgets stay in place,
        // but no longer add to the region's size hint.
        for (QWidget* present : screen.region(region)->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            present->hide();
        auto* content = new QLabel(QStringLiteral("x"));
        // A fixed size makes the region's size predictable. The geometry checks in the tests are
        // derived from these sizes.
        content->setFixedSize(size);
        screen.region(region)->layout()->addWidget(content);
        // Adding a widget alone does not move the regions; the refresh recomputes which slots show
        // and where they go.
        screen.refresh();
        return content;
    }
    void selectFirstPart(ViewerScreen& screen) {
        // This needs an opened model with at least one visible part, because `front()` on an empty
        // list is undefined.
        const SceneId id = screen.state()->activeModel()->visibleIds().front();
        awaitTask(screen.state()->selectPart(int(id)));
        settle();
    }
    std::vector<std::size_t> callsOf(const std::string& method) const {
        // This returns indices into the channel's call log rather than counts. A test can then
        // read one call's arguments with `channel->argument(index, ...)`.
        std::vector<std::size_t> found;
        for (std::size_t i = 0; i < channel->calls.size(); ++i)
            if (channel->calls[i].method == method) found.push_back(i);
        return found;
    }

    // `temp` is declared first, so it is destroyed last and the ship files outlive everything else
    // in the fixture.
    QTemporaryDir temp;
    QString ship;
    // When set before the screen is made, every `loadPackage` call fails.
    bool refuseLoads = false;
    // These are the texts the screen passed to the message hook, in order.
    QStringList messages;
    // Changes the services before the screen is made.
    std::function<void(ViewerServices&)> adjustServices;
    // The frame count reported by `stats`. It starts at 100 so that a single change of the value
    // gives a known difference.
    std::int64_t statsFrames = 100;
    // The fixture owns the channel jointly with the screen's services, and the call log stays
    // readable after the calls.
    std::shared_ptr<FakeViewportChannel> channel = std::make_shared<FakeViewportChannel>();
    // The screen borrows this registrar by pointer; see `makeScreen`.
    embedding::TextureRegistrar textures;
};

// With no initial path, the screen opens the sample through the services and fills its whole size
// with the viewport.
TEST_F(Screen, ShowsLoadingThenTheOpenedModelOverAFullViewport) {
    auto screen = makeScreen(std::nullopt);
    // This is checked straight after construction, before any events run. The open has not
    // finished yet, so the loading text is expected.
    EXPECT_EQ(statusOf(*screen), QStringLiteral("Model yükleniyor…"));
    ASSERT_TRUE(waitUntil([&] { return !screen->state()->loading(); }));
    settle();  // the screen shows a change at its next refresh, queued behind it
    EXPECT_EQ(screen->viewport()->size(), screen->size());
    const QString status = statusOf(*screen);
    // The summary starts with the file name and a separator, and must stay on one line.
    EXPECT_TRUE(status.startsWith(QStringLiteral("gemi_blok_B12.3dm · "))) << status.toStdString();
    EXPECT_FALSE(status.contains(QLatin1Char('\n')));
    // The summary is not painted under the panel, which shows the title and the count itself.
    EXPECT_FALSE(child(*screen, "viewer-status")->isVisible());
}

// A failed open must leave an error, coloured with the theme's error colour, and no open scene.
TEST_F(Screen, AFailedOpenShowsItsErrorOnOneLine) {
    refuseLoads = true;
    auto screen = makeScreen(ship);
    ASSERT_TRUE(waitUntil([&] { return !screen->state()->loading(); }));
    settle();
    const QString status = statusOf(*screen);
    // The detail the channel threw appears translated inside the screen's own sentence. It is not
    // passed through as thrown.
    EXPECT_EQ(status, QStringLiteral("Görüntüleyici modeli yükleyemedi: bozuk mesh dosyası: boş kayıt"));
    EXPECT_EQ(child<QLabel>(*screen, "viewer-status")->palette().color(QPalette::WindowText),
              quorVanelTheme().colors.error);
    EXPECT_TRUE(screen->state()->openScene().isEmpty());
}

// `AppLocale` is a process-wide singleton. The test restores Turkish at the end so that later
// tests still see the Turkish texts they expect.
TEST_F(Screen, StatusTextFollowsTheLanguage) {
    auto screen = makeScreen(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !screen->state()->loading(); }));
    settle();
    const QString turkish = statusOf(*screen);
    AppLocale::instance().setLanguage(AppLanguage::en);
    // Retranslation may arrive on a later event, so the test waits for the text to change instead
    // of reading it at once.
    EXPECT_TRUE(waitUntil([&] { return statusOf(*screen) != turkish; }));
    EXPECT_TRUE(statusOf(*screen).endsWith(QStringLiteral(" objects"))) << statusOf(*screen).toStdString();
    AppLocale::instance().setLanguage(AppLanguage::tr);
    EXPECT_TRUE(waitUntil([&] { return statusOf(*screen) == turkish; }));
}

// At 699 wide the panel is an overlay that a toggle opens, and while open it hides the rail and
// the measuring bar.
TEST_F(Screen, BelowSevenHundredThePanelTogglesAndCoversTheRailAndTheMeasuringBar) {
    auto screen = openedScreen(QSize(699, 500));
    fill(*screen, ViewerRegion::measureBar, QSize(300, 40));
    EXPECT_TRUE(shown(*screen, "panel-toggle"));
    EXPECT_FALSE(shown(*screen, "panel-card"));
    EXPECT_TRUE(shown(*screen, "rail"));
    EXPECT_TRUE(shown(*screen, "measure-bar-slot"));
    // The toggle sits in the top-left corner with a 12 px margin.
    EXPECT_EQ(child(*screen, "panel-toggle")->geometry().topLeft(), QPoint(12, 12));
    EXPECT_EQ(child(*screen, "panel-toggle")->toolTip(), QStringLiteral("Model ve katmanlar"));

    QTest::mouseClick(child<QToolButton>(*screen, "panel-toggle"), Qt::LeftButton);
    settle();
    EXPECT_TRUE(screen->state()->panelOpen());
    EXPECT_TRUE(shown(*screen, "panel-card"));
    // The open card starts below the toggle (12 + 52 = 64) and leaves 36 at the bottom: 500 − 64 −
    // 36 = 400 high.
    EXPECT_EQ(child(*screen, "panel-card")->geometry(), QRect(12, 64, 300, 500 - 64 - 36));
    EXPECT_FALSE(shown(*screen, "rail"));
    EXPECT_FALSE(shown(*screen, "measure-bar-slot"));

    // One pixel wider the panel always shows beside the rail, whatever the flag says.
    screen->resize(700, 500);
    settle();
    EXPECT_FALSE(shown(*screen, "panel-toggle"));
    EXPECT_TRUE(shown(*screen, "panel-card"));
    EXPECT_EQ(child(*screen, "panel-card")->geometry(), QRect(12, 12, 300, 500 - 12 - 36));
    EXPECT_TRUE(shown(*screen, "rail"));
    EXPECT_TRUE(shown(*screen, "measure-bar-slot"));
    // Side by side, the rail and the card must not overlap.
    EXPECT_FALSE(child(*screen, "rail")->geometry().intersects(child(*screen, "panel-card")->geometry()));

    // Closing again from the toggle on the narrow screen brings the rail back.
    screen->resize(699, 500);
    settle();
    QTest::mouseClick(child<QToolButton>(*screen, "panel-toggle"), Qt::LeftButton);
    settle();
    EXPECT_FALSE(screen->state()->panelOpen());
    EXPECT_TRUE(shown(*screen, "rail"));
}

// The breakpoint is 900: below it the selection shows in the dock over the measuring bar, and from
// 900 on it shows in the card.
TEST_F(Screen, ASelectedPartShowsInTheDockBelowNineHundredAndInTheCardFromNineHundred) {
    auto screen = openedScreen(QSize(899, 500));
    fill(*screen, ViewerRegion::measureBar, QSize(300, 40));
    fill(*screen, ViewerRegion::selectionDock, QSize(260, 50));
    fill(*screen, ViewerRegion::selectionCard, QSize(240, 60));
    // The dock stays hidden until something is selected.
    EXPECT_FALSE(shown(*screen, "selection-dock-slot"));
    selectFirstPart(*screen);
    ASSERT_TRUE(screen->state()->selectedObject());
    EXPECT_TRUE(shown(*screen, "selection-dock-slot"));
    EXPECT_FALSE(shown(*screen, "selection-card-slot"));
    const QRect bar = child(*screen, "measure-bar-slot")->geometry();
    const QRect dock = child(*screen, "selection-dock-slot")->geometry();
    // The measuring bar ends 34 px above the bottom: 500 − 34 = 466.
    EXPECT_EQ(bar.bottom() + 1, 500 - 34);
    // The dock stands 8 px above the bar and shares its horizontal centre.
    EXPECT_EQ(dock.bottom() + 1 + 8, bar.top());
    EXPECT_EQ(dock.center().x(), bar.center().x());

    screen->resize(900, 500);
    settle();
    EXPECT_FALSE(shown(*screen, "selection-dock-slot"));
    EXPECT_TRUE(shown(*screen, "selection-card-slot"));
    // The slot holds the stand-in and the real card; it is placed from their size, centred over the
    // free width beside the panel.
    QWidget* cardSlot = child(*screen, "selection-card-slot");
    const QSize hint = cardSlot->sizeHint();
    // The card is at most 290 wide and is centred in a 290-wide band starting at x = 330. Example:
    // a hint of 240 wide gives x = 330 + (290 − 240) / 2 = 355.
    const int width = std::min(hint.width(), 290);
    EXPECT_EQ(cardSlot->geometry(), QRect(330 + (290 - width) / 2, 12, width, hint.height()));
}

// Header widgets join the panel's button row, and a widget added with stretch 1 takes the rest of
// the card's height.
TEST_F(Screen, PanelContentHangsBelowTheStandInsAndAListTakesTheCardsHeight) {
    auto screen = openedScreen(QSize(1000, 600));
    auto* header = new QLabel(QStringLiteral("konto"));
    screen->addPanelHeaderWidget(header);
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("test-list"));
    screen->addPanelWidget(list, 1);
    settle();
    // The header widget is reparented into the button row named "viewer-buttons".
    EXPECT_EQ(header->parentWidget()->objectName(), QStringLiteral("viewer-buttons"));
    EXPECT_TRUE(list->isVisible());
    const QRect card = child(*screen, "panel-card")->rect();
    // Below the model panel, down to the card's bottom padding.
    EXPECT_GT(list->y(), child(*screen, "model-panel")->geometry().bottom());
    // The list's bottom lies 12 px above the card's bottom. One pixel of slack covers the card's
    // border.
    EXPECT_LE(std::abs(list->geometry().bottom() - (card.bottom() - 12)), 1);  // the card's border
}

// The model panel shows the file's title and a summary of its object count and size. A failed
// additional open shows on the import card without naming a file.
TEST_F(Screen, ThePanelShowsTheModelAndAFailedAddOnTheImportCardWithoutAFileToBlame) {
    auto screen = openedScreen(QSize(1000, 600));
    EXPECT_TRUE(shown(*screen, "model-panel"));
    EXPECT_EQ(child<QLabel>(*screen, "model-title")->text(), QStringLiteral("gemi_blok_B12"));
    const QString summary = child<QLabel>(*screen, "model-summary")->text();
    // The summary starts with the package's object count and ends in metres.
    EXPECT_TRUE(summary.startsWith(QString::number(screen->state()->activeModel()->package()->objectCount()) +
                                   QStringLiteral(" nesne · ")))
        << summary.toStdString();
    EXPECT_TRUE(summary.endsWith(QStringLiteral(" m"))) << summary.toStdString();
    EXPECT_TRUE(shown(*screen, "open-model"));
    EXPECT_TRUE(shown(*screen, "tab-layers"));
    EXPECT_FALSE(shown(*screen, "model-list"));
    EXPECT_FALSE(shown(*screen, "import-card-slot"));

    // The clash tab's flag lives in the state.
    QTest::mouseClick(child(*screen, "tab-clashes"), Qt::LeftButton);
    // The tab click is checked right away, with no settle, because the flag is set in the state
    // synchronously.
    EXPECT_TRUE(screen->state()->clashTabOpen());

    // A path that does not exist makes the add fail. Where the model panel shows this failure
    // depends on the flag passed as the second argument.
    QCoro::waitFor(screen->state()->openModel(temp.filePath(QStringLiteral("nowhere")), true));
    settle();
    ASSERT_TRUE(shown(*screen, "import-card-slot"));
    ASSERT_TRUE(shown(*screen, "import-error"));
    const QString message = child<QLabel>(*screen, "import-error-text")->text();
    EXPECT_TRUE(message.startsWith(QStringLiteral("Model eklenemedi: "))) << message.toStdString();
    QTest::mouseClick(child(*screen, "import-error-close"), Qt::LeftButton);
    settle();
    // Closing the error card clears the state's status message, and the card goes with it.
    EXPECT_FALSE(screen->state()->statusMessage());
    EXPECT_FALSE(shown(*screen, "import-card-slot"));
}

// A feature registers a callback that fills layout facts. The screen asks it again on each
// refresh, so changed inputs only need `requestRefresh`.
TEST_F(Screen, AFeatureAddsItsFactsAndTheRegionsFollow) {
    auto screen = openedScreen(QSize(899, 500));
    fill(*screen, ViewerRegion::measureBar, QSize(300, 40));
    fill(*screen, ViewerRegion::selectionDock, QSize(260, 50));
    fill(*screen, ViewerRegion::orientationCard, QSize(200, 90));
    selectFirstPart(*screen);
    ASSERT_TRUE(shown(*screen, "selection-dock-slot"));
    bool measuring = false;
    bool choosingBow = false;
    // The lambda captures the two flags by reference, so flipping them below changes what the next
    // refresh reads.
    screen->addLayoutFacts([&](ViewerLayoutFacts& facts) {
        facts.measuringToolActive = measuring;
        facts.choosingBow = choosingBow;
    });
    measuring = true;
    choosingBow = true;
    // Nothing in the state changed, so the refresh has to be requested explicitly for the new
    // facts to be read.
    screen->requestRefresh();
    settle();
    // A measuring tool takes the dock's place; bow-direction mode shows its card.
    EXPECT_FALSE(shown(*screen, "selection-dock-slot"));
    EXPECT_TRUE(shown(*screen, "orientation-card-slot"));
    // The orientation card ends 96 px above the bottom: 500 − 96 = 404.
    EXPECT_EQ(child(*screen, "orientation-card-slot")->geometry().bottom() + 1, 500 - 96);
}

// At 1000 wide the selection card acts on the selected part. At 800 wide the dock takes over and
// reports the count of hidden parts.
TEST_F(Screen, TheSelectedPartsCardActsOnTheSelectionAndTheDockTakesOverWhenNarrow) {
    auto screen = openedScreen(QSize(1000, 600));
    fill(*screen, ViewerRegion::measureBar, QSize(300, 40));
    // Before any selection the card is not merely hidden: the widget does not exist yet.
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("selection-card")));
    selectFirstPart(*screen);
    const auto object = screen->state()->selectedObject();
    ASSERT_TRUE(object);
    ASSERT_TRUE(shown(*screen, "selection-card"));
    // The card names the part: whole where it fits, and always to assistive technology.
    EXPECT_EQ(child<QLabel>(*screen, "selection-card-name")->text(), object->displayName());
    EXPECT_EQ(child<QLabel>(*screen, "selection-card-name")->accessibleName(), object->displayName());
    // The hide button is only meaningful for a part with a mesh, so the test requires one before
    // clicking.
    ASSERT_TRUE(object->hasMesh);
    QTest::mouseClick(child<QAbstractButton>(*screen, "selection-card-hide"), Qt::LeftButton);
    // Hiding is asynchronous on the channel, so the test waits for the hidden list to grow to one.
    EXPECT_TRUE(waitUntil([&] { return screen->state()->hiddenIds().size() == 1; }));
    settle();
    // Hiding the selected part also clears the selection, which removes the card.
    EXPECT_FALSE(screen->state()->selectedObject());
    EXPECT_FALSE(shown(*screen, "selection-card-slot"));

    // Narrow: the dock, with show-all naming the hidden part.
    screen->resize(800, 600);
    selectFirstPart(*screen);
    ASSERT_TRUE(screen->state()->selectedObject());
    EXPECT_FALSE(shown(*screen, "selection-card-slot"));
    ASSERT_TRUE(shown(*screen, "selection-dock"));
    auto* showAll = child<QAbstractButton>(*screen, "dock-show-all");
    ASSERT_TRUE(showAll);
    // Show-all counts the one part hidden above.
    EXPECT_EQ(showAll->text(), QStringLiteral("Hepsini göster (1 gizli)"));
    QTest::mouseClick(child<QAbstractButton>(*screen, "dock-close"), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !screen->state()->selectedObject(); }));
    settle();
    EXPECT_FALSE(shown(*screen, "selection-dock-slot"));
}

// The multi-select card reports the selection count, and its hide button works only once something
// is selected.
TEST_F(Screen, TheMultiSelectCardShowsInTheRailAndItsSwitchEndsTheMode) {
    auto screen = openedScreen(QSize(1000, 600));
    screen->state()->setMultiSelect(true);
    settle();
    ASSERT_TRUE(shown(*screen, "multi-select-card"));
    EXPECT_EQ(child<QLabel>(*screen, "multi-select-count")->text(), QStringLiteral("Parçalara dokunun"));
    EXPECT_FALSE(child<QAbstractButton>(*screen, "multi-hide")->isEnabled());
    selectFirstPart(*screen);
    EXPECT_EQ(child<QLabel>(*screen, "multi-select-count")->text(), QStringLiteral("1 parça seçili"));
    EXPECT_TRUE(child<QAbstractButton>(*screen, "multi-hide")->isEnabled());
    // `click()` is used here instead of a simulated mouse press.
    child<QAbstractButton>(*screen, "multi-select-toggle")->click();
    settle();
    EXPECT_FALSE(screen->state()->multiSelect());
}

// Widgets a feature puts into a region are kept while the region's slot is hidden. They are not
// rebuilt, so their state survives.
TEST_F(Screen, RegionContentSurvivesRefreshes) {
    auto screen = openedScreen(QSize(1000, 500));
    auto* field = new QLineEdit;
    // A line edit is used because it holds typed text, which a rebuild would lose.
    screen->region(ViewerRegion::selectionCard)->layout()->addWidget(field);
    selectFirstPart(*screen);
    field->setText(QStringLiteral("arama"));
    awaitTask(screen->state()->clearSelection());
    settle();
    EXPECT_FALSE(shown(*screen, "selection-card-slot"));
    selectFirstPart(*screen);
    // The same object, still in the same region, and still holding its text.
    EXPECT_EQ(screen->region(ViewerRegion::selectionCard)->findChild<QLineEdit*>(), field);
    EXPECT_EQ(field->text(), QStringLiteral("arama"));
}

// When the open fails, frame-all works once the viewport's controller exists, but the tools that
// need a model stay hidden.
TEST_F(Screen, WithoutAPlacedModelFrameAllWaitsForTheViewportAndNoModelToolsShow) {
    refuseLoads = true;
    auto screen = makeScreen(std::nullopt, QSize(1000, 500));
    // With `refuseLoads` and no initial path, the button is read before any events run, so the
    // controller does not exist yet.
    auto* frameAll = child<RailButton>(*screen, "frame-all");
    EXPECT_TRUE(frameAll->isVisible());
    EXPECT_FALSE(frameAll->isEnabled());
    fill(*screen, ViewerRegion::measureBar, QSize(300, 40));
    // Filled regions would normally show. Their absence below is therefore caused by the missing
    // model, not by empty content.
    fill(*screen, ViewerRegion::measureOverlay, QSize(10, 10));
    ASSERT_TRUE(waitUntil([&] { return !screen->state()->loading() && screen->state()->controller(); }));
    settle();
    ASSERT_TRUE(screen->state()->openScene().isEmpty());
    EXPECT_TRUE(frameAll->isEnabled());
    EXPECT_FALSE(shown(*screen, "measure-bar-slot"));
    EXPECT_FALSE(shown(*screen, "measure-overlay-slot"));
    EXPECT_FALSE(shown(*screen, "multi-select-open"));
    EXPECT_FALSE(shown(*screen, "section-toggle"));
    EXPECT_TRUE(shown(*screen, "view-menu"));

    const std::size_t before = callsOf("frameAll").size();
    QTest::mouseClick(frameAll, Qt::LeftButton);
    settle();
    // One click sends exactly one `frameAll` call, counted from the log length taken before the
    // click.
    EXPECT_EQ(callsOf("frameAll").size(), before + 1);
}

// With a model, the measure overlay covers the whole viewport without catching the mouse, and the
// model tools join the rail.
TEST_F(Screen, WithAModelTheOverlayBarAndModelButtonsShow) {
    auto screen = openedScreen(QSize(1280, 720));
    fill(*screen, ViewerRegion::measureBar, QSize(300, 40));
    fill(*screen, ViewerRegion::measureOverlay, QSize(10, 10));
    EXPECT_TRUE(shown(*screen, "measure-bar-slot"));
    EXPECT_TRUE(shown(*screen, "measure-overlay-slot"));
    // The overlay spans the whole 1280 × 720 screen.
    EXPECT_EQ(child(*screen, "measure-overlay-slot")->geometry(), QRect(0, 0, 1280, 720));
    // Clicks pass through the overlay to the viewport underneath.
    EXPECT_TRUE(child(*screen, "measure-overlay-slot")->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(shown(*screen, "multi-select-open"));
    EXPECT_TRUE(shown(*screen, "section-toggle"));
    // The rail sits 16 from the top and the right; its buttons are icon-only on a wide screen.
    const QRect rail = child(*screen, "rail")->geometry();
    EXPECT_EQ(rail.top(), 16);
    // The rail's right edge is 16 px from the window's right edge: 1280 − 16 = 1264.
    EXPECT_EQ(rail.right() + 1, 1280 - 16);
    EXPECT_EQ(child<RailButton>(*screen, "frame-all")->toolButtonStyle(), Qt::ToolButtonIconOnly);
    screen->resize(640, 720);
    settle();
    // At 640 wide the rail buttons show their label under the icon.
    EXPECT_EQ(child<RailButton>(*screen, "frame-all")->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_EQ(child<RailButton>(*screen, "frame-all")->text(), QStringLiteral("Sığdır"));
    // The column fits without a scroll bar and keeps its distance from the window's edge; its
    // buttons share one width.
    auto* railArea = child<QScrollArea>(*screen, "rail");
    // The rail, a scroll area, keeps the same 16 px from the right edge: 640 − 16 = 624.
    EXPECT_EQ(railArea->geometry().right() + 1, 640 - 16);
    EXPECT_FALSE(railArea->verticalScrollBar()->isVisible());
    // Two different buttons share one width, so the column lines up.
    EXPECT_EQ(child(*screen, "frame-all")->width(), child(*screen, "multi-select-open")->width());
    // The screenshot and notes buttons are the screen's own; buttons of features not built yet stay
    // absent.
    EXPECT_TRUE(shown(*screen, "screenshot"));
    EXPECT_TRUE(shown(*screen, "notes"));
    // The model's bow direction is not known yet: the rail asks for it.
    EXPECT_TRUE(shown(*screen, "orientation-prompt"));
}

// Adding a result of each kind must leave the tool buttons where they were, while the result card
// grows above them.
TEST_F(Screen, TheMeasureBarsToolsStayPutWhileItsResultCardWrapsAboveThem) {
    const QString longName = QStringLiteral("Ana güverte kemeresi, posta 42 ile posta 58 arasında, iskele taraf");
    Measurement::Extras parts;
    parts.intersecting = true;
    // Two long names force the objects result to wrap on the narrower screen.
    parts.objectNames = std::array<QString, 2>{longName, longName + QStringLiteral(" (ikinci)")};
    struct Step {
        MeasureTool tool;
        MeasurementPtr measurement;
    };
    const Step steps[] = {
        {MeasureTool::distance,
         std::make_shared<const Measurement>(MeasureTool::distance, std::vector<Vec3d>{{0, 0, 0}, {700, 0, 0}})},
        {MeasureTool::angle, std::make_shared<const Measurement>(
                                 MeasureTool::angle, std::vector<Vec3d>{{1000, 0, 0}, {0, 0, 0}, {0, 900, 0}})},
        {MeasureTool::objects, std::make_shared<const Measurement>(
                                   MeasureTool::objects, std::vector<Vec3d>{{0, 0, 0}, {0, 0, 0}}, parts)},
    };
    // Each size gets a fresh screen. 1280 wide lets the long names fit on one line; 850 wide makes
    // them wrap.
    for (const QSize size : {QSize(1280, 720), QSize(850, 700)}) {
        SCOPED_TRACE(size.width());
        auto screen = openedScreen(size);
        // The widgets sit in different parents, so each is mapped into screen coordinates before
        // comparing.
        const auto rectOf = [&](QWidget* w) { return QRect(w->mapTo(screen.get(), QPoint(0, 0)), w->size()); };
        const auto toolXs = [&] {
            std::vector<int> xs;
            // The x of every tool button, taken before and after each step. A change would mean
            // the row shifted.
            for (const char* key :
                 {"measure-distance", "measure-angle", "measure-length", "measure-arc", "measure-objects",
                  "measure-snap", "measure-center"})
                xs.push_back(child(*screen, key)->mapTo(screen.get(), QPoint(0, 0)).x());
            return xs;
        };
        settle();
        const std::vector<int> before = toolXs();
        for (const Step& step : steps) {
            SCOPED_TRACE(measureToolName(step.tool));
            screen->state()->selectMeasureTool(step.tool);
            screen->state()->measureSession().add(step.measurement);
            settle();
            // The tool row must stay exactly as it was before the first measurement.
            EXPECT_EQ(toolXs(), before);
            // The result card above the tool row, both inside the window.
            QWidget* card = child(*screen, "measure-result");
            QWidget* tools = child(*screen, "measure-tool-scroll");
            ASSERT_TRUE(card->isVisible());
            const QRect cardRect = rectOf(card), toolRect = rectOf(tools);
            EXPECT_FALSE(cardRect.intersects(toolRect));
            EXPECT_LT(cardRect.bottom(), toolRect.top());
            EXPECT_TRUE(screen->rect().contains(cardRect));
            // Both the card and the tool row stay within the measuring bar's slot.
            EXPECT_TRUE(rectOf(child(*screen, "measure-bar-slot")).contains(cardRect | toolRect));
            // Every row shows whole: within the card, and as high as its text needs at its width.
            const auto rows = card->findChildren<QLabel*>(QStringLiteral("measure-row"));
            ASSERT_FALSE(rows.isEmpty());
            for (QLabel* row : rows) {
                // Hidden rows are skipped, because their geometry is not laid out.
                if (!row->isVisible()) continue;
                EXPECT_TRUE(cardRect.contains(rectOf(row))) << row->text().toStdString();
                // `heightForWidth` gives the height the text needs at the row's actual width. A
                // shorter row would cut text off.
                EXPECT_LE(row->heightForWidth(row->width()), row->height()) << row->text().toStdString();
            }
            auto* hint = child<QLabel>(*screen, "measure-hint");
            EXPECT_LE(hint->heightForWidth(hint->width()), hint->height());
        }
        // The long names of the last measurement: on one line where the window is wide enough, else
        // wrapped over more lines, never cut.
        QLabel* names = nullptr;
        for (QLabel* row : screen->findChildren<QLabel*>(QStringLiteral("measure-row")))
            if (row->isVisible() && row->text().contains(QStringLiteral("↔"))) names = row;
        ASSERT_TRUE(names);
        // 1000 is the width the test treats as wide enough for the long names on one line.
        const bool wraps = size.width() < 1000;
        // Wrapped means taller than about two lines (a 2 px allowance). A row wider than its size
        // hint would mean it did not wrap.
        EXPECT_EQ(names->height() > 2 * names->fontMetrics().height() - 2, wraps);
        EXPECT_EQ(names->width() < names->sizeHint().width(), wraps);
        // Saving screenshots is optional and only happens when the environment variable names a
        // folder.
        if (!qEnvironmentVariableIsEmpty("QV_SAVE_SCREENSHOTS"))
            screen->grab().save(qEnvironmentVariable("QV_SAVE_SCREENSHOTS") +
                                QStringLiteral("/measure-bar-%1.png").arg(size.width()));
        screen->state()->selectMeasureTool(MeasureTool::objects);  // ends measuring
    }
}

// The bow-direction card stands more than 8 px above the measuring bar when both show.
TEST_F(Screen, TheBowCardStandsAboveTheMeasureBar) {
    auto screen = openedScreen(QSize(1280, 720));
    screen->state()->measureSession().add(
        std::make_shared<const Measurement>(MeasureTool::distance, std::vector<Vec3d>{{0, 0, 0}, {700, 0, 0}}));
    screen->state()->selectMeasureTool(MeasureTool::angle);
    awaitTask(screen->state()->startOrientation());
    settle();
    ASSERT_TRUE(screen->state()->choosingBow());
    const QRect bar = child(*screen, "measure-bar-slot")->geometry();
    const QRect card = screen->region(ViewerRegion::orientationCard)->geometry();
    ASSERT_FALSE(bar.isEmpty());
    ASSERT_FALSE(card.isEmpty());
    // The test requires strictly more than an 8 px gap between the card and the bar.
    EXPECT_LT(card.bottom() + 8, bar.top());
}

// A rail action carries a callback, an optional tooltip function and an optional badge count. The
// button shows only while an action with a callback is installed.
TEST_F(Screen, OptionalRailButtonsShowOnceTheirActionIsInstalled) {
    auto screen = openedScreen(QSize(1280, 720));
    int shots = 0;
    screen->setRailAction(QStringLiteral("screenshot"), RailAction{[&] { ++shots; }, {}, {}});
    // The second function supplies the tooltip and the third the badge number, as checked below.
    screen->setRailAction(
        QStringLiteral("notes"),
        RailAction{[] {}, [] { return std::optional<QString>(QStringLiteral("Notlar (3)")); },
                   [] { return 2; }});
    settle();
    ASSERT_TRUE(shown(*screen, "screenshot"));
    QTest::mouseClick(child<RailButton>(*screen, "screenshot"), Qt::LeftButton);
    EXPECT_EQ(shots, 1);
    EXPECT_EQ(child(*screen, "notes")->toolTip(), QStringLiteral("Notlar (3)"));
    EXPECT_TRUE(shown(*screen, "notes-badge"));
    EXPECT_EQ(child<QLabel>(*screen, "notes-badge")->text(), QStringLiteral("2"));
    // Without a bow direction for the model the prompt asks for it, once its action exists.
    screen->setRailAction(QStringLiteral("orientation-prompt"), RailAction{[] {}, {}, {}});
    settle();
    EXPECT_TRUE(shown(*screen, "orientation-prompt"));
    // Directly under the view button, showing its question beside the icon on a wide screen.
    auto* prompt = child<RailButton>(*screen, "orientation-prompt");
    auto* viewButton = child<RailButton>(*screen, "view-menu");
    EXPECT_EQ(prompt->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    EXPECT_EQ(prompt->text(), QStringLiteral("Geminin başı hangi tarafta?"));
    // The prompt lies below the view button and above the screenshot button in screen coordinates.
    EXPECT_GT(prompt->mapTo(screen.get(), QPoint(0, 0)).y(),
              viewButton->mapTo(screen.get(), QPoint(0, 0)).y());
    EXPECT_LT(prompt->mapTo(screen.get(), QPoint(0, 0)).y(),
              child(*screen, "screenshot")->mapTo(screen.get(), QPoint(0, 0)).y());
    // The prompt and the view button share a right edge, so the prompt grows leftwards with its
    // text.
    EXPECT_EQ(prompt->geometry().right(), viewButton->geometry().right());
    if (qEnvironmentVariableIsSet("QV_SAVE_SCREENSHOTS"))
        screen->grab().save(qEnvironmentVariable("QV_SAVE_SCREENSHOTS") + QStringLiteral("/screen-rail.png"));
    // An empty action removes the button again.
    screen->setRailAction(QStringLiteral("screenshot"), RailAction{});
    settle();
    EXPECT_FALSE(shown(*screen, "screenshot"));
}

// After isolating one part, a show-all button appears with a tooltip that says one part is shown.
// With hidden parts the tooltip gives their count instead.
TEST_F(Screen, IsolatingOnePartOffersShowAllWithTheSinglePartTooltip) {
    auto screen = openedScreen(QSize(1280, 720));
    EXPECT_FALSE(shown(*screen, "show-all-objects"));
    selectFirstPart(*screen);
    awaitTask(screen->state()->isolateSelected());
    settle();
    ASSERT_TRUE(shown(*screen, "show-all-objects"));
    const QString tip = child(*screen, "show-all-objects")->toolTip();
    EXPECT_TRUE(tip.startsWith(QStringLiteral("Tek"))) << tip.toStdString();
    EXPECT_EQ(tip, QStringLiteral("Tek parça görünüyor · Hepsini göster"));
    AppLocale::instance().setLanguage(AppLanguage::en);
    settle();
    EXPECT_EQ(child(*screen, "show-all-objects")->toolTip(), QStringLiteral("One part shown · Show all"));
    AppLocale::instance().setLanguage(AppLanguage::tr);
    settle();
    QTest::mouseClick(child<RailButton>(*screen, "show-all-objects"), Qt::LeftButton);
    // Undoing the isolation is asynchronous, so the test waits for `isolatedIds` to become empty.
    ASSERT_TRUE(waitUntil([&] { return !screen->state()->isolatedIds(); }));
    settle();
    EXPECT_FALSE(shown(*screen, "show-all-objects"));

    // Two hidden parts: the count of hidden parts.
    selectFirstPart(*screen);
    awaitTask(screen->state()->hideSelected());
    // After the first part is hidden, `back()` is another visible part. This assumes the model has
    // at least two parts.
    const SceneId second = screen->state()->activeModel()->visibleIds().back();
    awaitTask(screen->state()->selectPart(int(second)));
    awaitTask(screen->state()->hideSelected());
    settle();
    // Two hidden parts give the count form of the tooltip.
    EXPECT_EQ(child(*screen, "show-all-objects")->toolTip(),
              QStringLiteral("2 parça gizli · Hepsini göster"));
}

// The first click sends one plane of four values; the second sends an empty list, which turns the
// section off.
TEST_F(Screen, SectionButtonSendsOnePlaneThenNone) {
    auto screen = openedScreen(QSize(1280, 720));
    auto* section = child<RailButton>(*screen, "section-toggle");
    EXPECT_EQ(section->toolTip(), QStringLiteral("Kesit"));
    EXPECT_FALSE(section->active());
    const std::size_t before = callsOf("setSectionPlanes").size();
    // The section card is filled before the click, so its slot has content to show once the
    // section is on.
    fill(*screen, ViewerRegion::sectionCard, QSize(200, 120));
    QTest::mouseClick(section, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return callsOf("setSectionPlanes").size() == before + 1; }));
    const auto first = callsOf("setSectionPlanes").back();
    // Four values are sent for the single plane.
    EXPECT_EQ(std::get<std::vector<double>>(channel->argument(first, "planes")).size(), 4u);
    settle();
    EXPECT_TRUE(section->active());
    EXPECT_EQ(section->toolTip(), QStringLiteral("Kesiti kapat"));
    // The section card follows the button inside the rail, within its height limit.
    ASSERT_TRUE(shown(*screen, "section-card-slot"));
    auto* card = child(*screen, "section-card-slot");
    EXPECT_GT(card->mapTo(screen.get(), QPoint(0, 0)).y(), section->mapTo(screen.get(), QPoint(0, 0)).y());
    // The card's height limit is the screen height less 376: 720 − 376 = 344.
    EXPECT_EQ(card->maximumHeight(), 720 - 376);

    QTest::mouseClick(section, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return callsOf("setSectionPlanes").size() == before + 2; }));
    // Turning the section off sends an empty plane list, not a separate clear call.
    EXPECT_TRUE(std::get<std::vector<double>>(channel->argument(callsOf("setSectionPlanes").back(), "planes"))
                    .empty());
    settle();
    EXPECT_FALSE(section->active());
    EXPECT_FALSE(shown(*screen, "section-card-slot"));
}

// The menu's visible entries, as "key" for items and "-" for dividers.
QStringList menuEntries(const QMenu& menu) {
    // Hidden actions are skipped, so the list shows only what a user would see in the open menu.
    QStringList entries;
    for (QAction* action : menu.actions()) {
        if (!action->isVisible()) continue;
        // Check items are widget actions. Each one is listed under the object name of the check
        // box inside it.
        if (action->isSeparator())
            entries << QStringLiteral("-");
        else if (auto* widget = qobject_cast<QWidgetAction*>(action))
            entries << widget->defaultWidget()->findChild<QCheckBox*>()->objectName();
        else
            entries << action->objectName();
    }
    return entries;
}

// Without a model the menu holds only the seven views and two check boxes, and clicking a check
// box leaves the menu open.
TEST_F(Screen, ViewMenuWithoutAModelHoldsTheViewsAndTwoCheckItemsThatKeepItOpen) {
    refuseLoads = true;
    auto screen = openedScreen(QSize(1000, 600));
    ASSERT_FALSE(screen->state()->activeModel());
    // The saved-views section is installed here but must not appear without a model.
    screen->setViewMenuItems(ViewMenuSection::savedViews, [](QMenu& menu) {
        menu.addAction(QStringLiteral("kaydet"))->setObjectName(QStringLiteral("view-save"));
    });
    auto* button = child<RailButton>(*screen, "view-menu");
    QTest::mouseClick(button, Qt::LeftButton);
    QMenu* menu = screen->viewMenu();
    // The menu opens in response to the click, so the test waits until it becomes visible.
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    EXPECT_EQ(menuEntries(*menu),
              QStringList({"view-bow", "view-stern", "view-port", "view-starboard", "view-top", "view-bottom",
                           "view-isometric", "-", "view-parallel", "view-grid"}));
    // 6 below the button.
    EXPECT_EQ(menu->geometry().top(), button->mapToGlobal(QPoint(0, button->height())).y() + 6);
    const auto* top = menu->findChild<QAction*>(QStringLiteral("view-top"));
    // The text after the tab is the item's key hint.
    EXPECT_EQ(top->text(), QStringLiteral("Üstten\t5"));

    auto* parallel = menu->findChild<QCheckBox*>(QStringLiteral("view-parallel"));
    EXPECT_FALSE(parallel->isChecked());
    QTest::mouseClick(parallel, Qt::LeftButton);
    settle();
    EXPECT_TRUE(screen->state()->parallel());
    EXPECT_TRUE(parallel->isChecked());
    // A check box toggles its setting but does not close the menu.
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(button->toolTip(), QStringLiteral("Bakış · paralel"));
    auto* grid = menu->findChild<QCheckBox*>(QStringLiteral("view-grid"));
    const bool gridBefore = screen->state()->gridVisible();
    QTest::mouseClick(grid, Qt::LeftButton);
    settle();
    EXPECT_NE(screen->state()->gridVisible(), gridBefore);
    EXPECT_EQ(grid->isChecked(), !gridBefore);
    EXPECT_TRUE(menu->isVisible());
    // The key hint beside the box works the item too.
    QTest::mouseClick(menu->findChild<QLabel*>(QStringLiteral("view-parallel-hint")), Qt::LeftButton);
    settle();
    EXPECT_FALSE(screen->state()->parallel());
    EXPECT_FALSE(parallel->isChecked());
    EXPECT_TRUE(menu->isVisible());

    // A press on the view button closes it.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !menu->isVisible(); }));
}

// With a model the sections follow the fixed items, each behind a divider. Clicking a section item
// or a view item closes the menu.
TEST_F(Screen, ViewMenuItemsTurnTheCameraAndModelItemsFollowWithAnActiveModel) {
    auto screen = openedScreen(QSize(1000, 600));
    int saved = 0;
    screen->setViewMenuItems(ViewMenuSection::partName, [](QMenu& menu) {
        menu.addAction(QStringLiteral("ad"))->setObjectName(QStringLiteral("view-part-name"));
    });
    screen->setViewMenuItems(ViewMenuSection::savedViews, [&saved](QMenu& menu) {
        QAction* save = menu.addAction(QStringLiteral("kaydet"));
        save->setObjectName(QStringLiteral("view-save"));
        QObject::connect(save, &QAction::triggered, [&saved] { ++saved; });
    });
    auto* button = child<RailButton>(*screen, "view-menu");
    QMenu* menu = screen->viewMenu();
    // Two openings must give the same list, so rebuilt sections do not pile up.
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
        EXPECT_EQ(menuEntries(*menu),
                  QStringList({"view-bow", "view-stern", "view-port", "view-starboard", "view-top",
                               "view-bottom", "view-isometric", "-", "view-parallel", "view-grid", "-",
                               "view-save", "-", "view-part-name", "view-reference", "view-orientation"}));
        menu->close();
        settle();
    }
    // An item of a section works like the fixed ones, although the menu drops it as it closes.
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    QAction* save = menu->findChild<QAction*>(QStringLiteral("view-save"));
    ASSERT_NE(save, nullptr);
    // The item is clicked at the centre of its geometry inside the menu, the way a user would
    // click it.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(save).center());
    EXPECT_EQ(saved, 1);
    EXPECT_TRUE(waitUntil([&] { return !menu->isVisible(); }));
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    const std::size_t before = callsOf("cameraOp").size();
    QAction* top = menu->findChild<QAction*>(QStringLiteral("view-top"));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(top).center());
    // The top view sends one camera operation.
    ASSERT_TRUE(waitUntil([&] { return callsOf("cameraOp").size() == before + 1; }));
    EXPECT_TRUE(waitUntil([&] { return !menu->isVisible(); }));
}

// The measure overlay draws projected measurements, and the floor-grid labels name the ship's
// sides once the model's bow direction is known.
TEST_F(Screen, MeasurementsAndTheGridsShipSideWordsAreDrawnOverTheViewport) {
    // The model's bow direction, kept in its folder where the viewer reads it.
    ModelOrientation orientation = ModelOrientation::load(ship);
    // The bow direction is saved before the screen exists, so the open reads it.
    orientation.setBow(BowAxis::plusY);
    adjustServices = [](ViewerServices& services) {
        // The grid service is needed for the labels to have a grid to sit on.
        services.makeFloorGrid = [](const BoundsMm& box) { return FloorGrid::around(box.min, box.max); };
    };
    auto screen = openedScreen(QSize(1000, 600));
    auto* overlay = screen->findChild<MeasureOverlay*>(QStringLiteral("measure-overlay"));
    auto* words = screen->findChild<FloorGridLabels*>(QStringLiteral("floor-grid-labels"));
    ASSERT_TRUE(overlay && words);

    // A finished distance: line, two markers and its label, projected and laid over the whole viewport.
    screen->state()->measureSession().add(
        std::make_shared<const Measurement>(MeasureTool::distance, std::vector<Vec3d>{{0, 0, 0}, {1000, 0, 0}}));
    // The overlay counts four projections for one distance once the scripted projection replies
    // arrive.
    ASSERT_TRUE(waitUntil([&] { return overlay->projections().size() == 4; }));
    settle();
    EXPECT_TRUE(shown(*screen, "measure-overlay-slot"));
    EXPECT_EQ(overlay->geometry(), QRect(0, 0, 1000, 600));
    EXPECT_TRUE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The line runs from (100, 200) to (250, 200) physical: yellow half way along it.
    const QImage drawn = overlay->grab().toImage();
    // The scripted projection puts the points at x = 100 and x = 250, so 175 is the midpoint. The
    // mask drops the alpha byte before comparing.
    EXPECT_EQ(drawn.pixelColor(175, 200).rgb() & 0xFFFFFFu, 0xFFD54Fu);

    // The four words of the active model's bow, the bow word first.
    ASSERT_TRUE(waitUntil([&] { return words->screenLabels().size() == 4; }));
    settle();
    EXPECT_TRUE(shown(*screen, "floor-grid-labels-slot"));
    // The first label is the bow's, and it is flagged as such.
    EXPECT_EQ(words->screenLabels()[0].text, QStringLiteral("BAŞ"));
    EXPECT_TRUE(words->screenLabels()[0].bow);

    // Switched off, the grid takes its words with it.
    awaitTask(screen->state()->setGridVisible(false));
    settle();
    EXPECT_FALSE(shown(*screen, "floor-grid-labels-slot"));
}

// The grid check box names the major line spacing while the grid shows.
TEST_F(Screen, TheGridItemNamesTheShownGridsScale) {
    adjustServices = [](ViewerServices& services) {
        // A 40 m box: 1000 mm lines, every fifth a major one.
        services.makeFloorGrid = [](const BoundsMm&) { return FloorGrid::around({0, 0, 0}, {40000, 8000, 3000}); };
    };
    auto screen = openedScreen(QSize(1000, 600));
    // The grid arrives asynchronously after the open, so the test waits for it.
    ASSERT_TRUE(waitUntil([&] { return screen->state()->floorGrid().has_value(); }));
    settle();
    auto* grid = screen->viewMenu()->findChild<QCheckBox*>(QStringLiteral("view-grid"));
    EXPECT_EQ(grid->text(), QStringLiteral("Zemin ızgarası (5 m)"));
    EXPECT_TRUE(grid->isChecked());
    AppLocale::instance().setLanguage(AppLanguage::en);
    settle();
    EXPECT_EQ(grid->text(), QStringLiteral("Floor grid (5 m)"));
    AppLocale::instance().setLanguage(AppLanguage::tr);
    awaitTask(screen->state()->setGridVisible(false));
    settle();
    // With the grid off, the scale is dropped from the text and the box is unchecked.
    EXPECT_EQ(grid->text(), QStringLiteral("Zemin ızgarası"));
    EXPECT_FALSE(grid->isChecked());
}

// The rail button turns multi-select on and then gives its place to the card. After the selection
// is cleared, the button is back.
TEST_F(Screen, MultiSelectButtonTurnsTheModeOnAndGivesWayToItsCard) {
    auto screen = openedScreen(QSize(1000, 600));
    fill(*screen, ViewerRegion::multiSelectCard, QSize(200, 80));
    EXPECT_FALSE(shown(*screen, "multi-select-card-slot"));
    EXPECT_EQ(child(*screen, "multi-select-open")->toolTip(),
              QStringLiteral("Çoklu seçim (Ctrl ile tıklamak da olur)"));
    QTest::mouseClick(child<RailButton>(*screen, "multi-select-open"), Qt::LeftButton);
    settle();
    EXPECT_TRUE(screen->state()->multiSelect());
    EXPECT_FALSE(shown(*screen, "multi-select-open"));
    EXPECT_TRUE(shown(*screen, "multi-select-card-slot"));
    // The card's content is placed from its size, inside the rail.
    // (the slot holds the stand-in above and the real card below it)
    QWidget* multiSlot = child(*screen, "multi-select-card-slot");
    EXPECT_EQ(multiSlot->size(), multiSlot->sizeHint());
    EXPECT_GE(multiSlot->height(), 80);
    // The rail widens enough for the 200 px card.
    EXPECT_GE(child(*screen, "rail")->width(), 200);
    awaitTask(screen->state()->clearSelection());
    settle();
    EXPECT_TRUE(shown(*screen, "multi-select-open"));
    EXPECT_FALSE(shown(*screen, "multi-select-card-slot"));
}

// Each card follows its own button down the rail, and show-all comes last.
TEST_F(Screen, TheRailKeepsEachCardUnderItsButtonAndShowAllLast) {
    auto screen = openedScreen(QSize(1280, 900));
    // A hidden part, a cut and multi-select mode: every button and both cards at once.
    selectFirstPart(*screen);
    awaitTask(screen->state()->hideSelected());
    awaitTask(screen->state()->addSection());
    screen->state()->setMultiSelect(true);
    settle();
    const char* const order[] = {"frame-all", "view-menu", "section-toggle", "section-card-slot",
                                 "multi-select-card-slot", "show-all-objects"};
    QWidget* column = child(*screen, "rail-column");
    // Starting at −1 lets the first item begin at 0.
    int previousBottom = -1;
    for (const char* name : order) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(shown(*screen, name));
        QWidget* item = child(*screen, name);
        const QRect box(item->mapTo(column, QPoint(0, 0)), item->size());
        // A strictly greater top means the item starts below the previous one, so order holds and
        // nothing overlaps.
        EXPECT_GT(box.top(), previousBottom);
        previousBottom = box.bottom();
    }
    EXPECT_FALSE(shown(*screen, "multi-select-open"));

    // Without the multi-select mode its button takes the card's place above the section button.
    screen->state()->setMultiSelect(false);
    settle();
    ASSERT_TRUE(shown(*screen, "multi-select-open"));
    const auto top = [&](const char* name) { return child(*screen, name)->mapTo(column, QPoint(0, 0)).y(); };
    // With multi-select off, its button stands above the section button.
    EXPECT_LT(top("multi-select-open"), top("section-toggle"));
    EXPECT_LT(top("section-card-slot"), top("show-all-objects"));
}

// A language switch retranslates the rail tooltips, the narrow-screen labels and the menu items.
// At 640 wide the panel toggle exists, so its tooltip can be checked too.
TEST_F(Screen, ALanguageSwitchRetranslatesTheRailAndTheMenu) {
    auto screen = openedScreen(QSize(640, 600));
    AppLocale::instance().setLanguage(AppLanguage::en);
    settle();
    EXPECT_EQ(child(*screen, "frame-all")->toolTip(), QStringLiteral("Fit all"));
    EXPECT_EQ(child<RailButton>(*screen, "frame-all")->text(), QStringLiteral("Fit"));
    EXPECT_EQ(child(*screen, "view-menu")->toolTip(), QStringLiteral("View"));
    EXPECT_EQ(child(*screen, "section-toggle")->toolTip(), QStringLiteral("Section"));
    EXPECT_EQ(child(*screen, "panel-toggle")->toolTip(), QStringLiteral("Model and layers"));
    EXPECT_EQ(screen->viewMenu()->findChild<QAction*>(QStringLiteral("view-bow"))->text(),
              QStringLiteral("From bow\t1"));
    EXPECT_EQ(screen->viewMenu()->findChild<QCheckBox*>(QStringLiteral("view-parallel"))->text(),
              QStringLiteral("Parallel view"));
    AppLocale::instance().setLanguage(AppLanguage::tr);
    settle();
    EXPECT_EQ(child(*screen, "frame-all")->toolTip(), QStringLiteral("Tümünü göster"));
    EXPECT_EQ(screen->viewMenu()->findChild<QCheckBox*>(QStringLiteral("view-parallel"))->text(),
              QStringLiteral("Paralel bakış"));
}

// One snack bar shows the latest message, for that message's own duration. It sits centred above
// the measuring bar.
TEST_F(Screen, MessagesShowInTheSnackBarOneAtATime) {
    auto screen = openedScreen(QSize(1000, 600));
    // The hook read from the state is the screen's wrapper around the services' hook, so it both
    // shows the message and records it.
    const auto& show = screen->state()->services().showMessage;
    ASSERT_TRUE(show);
    show(QStringLiteral("birinci"), std::chrono::milliseconds(60000));
    settle();
    ASSERT_TRUE(shown(*screen, "snack-bar"));
    EXPECT_EQ(child<QLabel>(*screen, "snack-bar-text")->text(), QStringLiteral("birinci"));
    show(QStringLiteral("ikinci"), std::chrono::milliseconds(150));
    settle();
    // The second message replaces the first instead of queueing behind it.
    EXPECT_EQ(child<QLabel>(*screen, "snack-bar-text")->text(), QStringLiteral("ikinci"));
    const QRect bar = child(*screen, "snack-bar")->geometry();
    // Above the measuring bar, which shows with the opened model.
    ASSERT_TRUE(shown(*screen, "measure-bar-slot"));
    // The snack bar ends 8 px above the measuring bar's top.
    EXPECT_EQ(bar.bottom() + 1, child(*screen, "measure-bar-slot")->geometry().top() - 8);
    // The bar is centred on the 1000 px screen (x = 500). One pixel of slack covers rounding.
    EXPECT_LE(std::abs(bar.center().x() - 500), 1);
    // The caller's own message function still hears every message.
    EXPECT_EQ(messages, QStringList({"birinci", "ikinci"}));
    // The second message's short duration ends it, not the first's long one.
    EXPECT_TRUE(waitUntil([&] { return !shown(*screen, "snack-bar"); }));
    // With a measuring bar the message shows above it.
    fill(*screen, ViewerRegion::measureBar, QSize(300, 40));
    // A long duration keeps the third message up while its place is checked.
    show(QStringLiteral("üçüncü"), std::chrono::milliseconds(60000));
    settle();
    EXPECT_EQ(child(*screen, "snack-bar")->geometry().bottom() + 1 + 8,
              child(*screen, "measure-bar-slot")->y());
}

// The frame rate appears only after two polls. It is derived from the difference in frame counts:
// 142 − 100 = 42.
TEST_F(Screen, FrameRateShowsMutedInTheBottomLeftCorner) {
    auto screen = openedScreen(QSize(1000, 600));
    // With no poll yet there is no rate, so the label stays hidden.
    EXPECT_FALSE(shown(*screen, "fps"));
    // 100 frames, then 142 a second later: 42 frames per second.
    awaitTask(screen->state()->pollStats());
    statsFrames = 142;
    awaitTask(screen->state()->pollStats());
    settle();
    ASSERT_EQ(screen->state()->framesPerSecond(), 42);
    ASSERT_TRUE(shown(*screen, "fps"));
    auto* fps = child<QLabel>(*screen, "fps");
    EXPECT_EQ(fps->text(), QStringLiteral("42 FPS"));
    EXPECT_EQ(fps->geometry().left(), 16);
    // The label sits 16 px from the left edge and ends 10 px above the bottom: 600 − 10 = 590.
    EXPECT_EQ(fps->geometry().bottom() + 1, 600 - 10);
    EXPECT_TRUE(fps->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(fps->palette().color(QPalette::WindowText), quorVanelTheme().colors.onSurfaceVariant);
}

// The screen takes keyboard focus itself once its window is active.
TEST_F(Screen, TheScreenHoldsTheKeyboardWhenShown) {
    auto screen = openedScreen(QSize(1000, 600));
    EXPECT_EQ(screen->focusPolicy(), Qt::StrongFocus);
    screen->activateWindow();
    // Focus is only given to an active window, so the test waits for activation before checking.
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    EXPECT_EQ(QApplication::focusWidget(), screen.get());
}

}  // namespace
}  // namespace qv::testing

// The `QApplication` must exist before any widget is made. It is constructed first and takes its
// own options out of argc/argv before Google Test reads the rest.
int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
