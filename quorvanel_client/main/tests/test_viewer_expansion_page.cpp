// The shell expansion opened from the viewer: the progress dialog over a real parent widget while the
// scripted viewport answers the stations, then the page through a recording navigator, the failure
// message, and a failed query closing the dialog.
#include <section_drawing_page/section_drawing_page.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTest>

#include "../src/destroyed_awaiter.h"
#include "main/page_stack.h"
#include "main/progress_dialog.h"
#include "package_fixture.h"
#include "recording_navigator.h"
#include "viewer_fixture.h"

namespace qv::testing {
namespace {

// A 2000 mm bottom plate along X (scene id 1).
FixturePackage onePlate() {
    FixtureObject plate;
    plate.name = "Kabuk";
    plate.layer = 0;
    plate.boundsMm = {0, 0, 0, 2000, 1500, 12};
    FixturePackage package;
    package.layers = {{"Tekne", std::nullopt, {1, 2, 3, 255}, true}};
    package.objects = {plate};
    package.boundsMm = plate.boundsMm;
    return package;
}

// The plate cut at x (scene metres): its moulded face across the ship.
std::vector<double> plateAt(double x) {
    return {1, 1, 1, 0xFFFF00, x, 0, 0, x, 1.5, 0};
}

QCoro::Task<> runOpening(ViewerScreenState* viewer, QSet<SceneId> ids, bool* finished, bool* failed) {
    try {
        co_await viewer->openShellExpansion(std::move(ids));
    } catch (const ViewportCallError&) {
        *failed = true;
    }
    *finished = true;
}

class ExpansionOpening : public ViewerFixture {
protected:
    ExpansionOpening() {
        // The parent is sized and shown so the progress dialog opens over a real visible widget
        // rather than a hidden one.
        parent.resize(800, 600);
        parent.show();
        auto base = channel->responder;
        // The fixture's own responder is kept as base so every call this wrapper does not take
        // over still gets the fixture's usual reply.
        channel->responder = [this, base](const std::string& method, const EncodableMap& arguments) {
            // Only query calls whose kind is 9 are taken over; at() throws if a call carries no
            // kind argument.
            if (method == "query" && *arguments.at(EncodableValue("kind")).IntegerValue() == 9) {
                // The second test sets failing to make every such query throw, which drives the
                // failure path of the opening.
                if (failing) throw ViewportCallError("query_failed", "lost the scene");
                const auto args = std::get<std::vector<double>>(arguments.at(EncodableValue("args")));
                // The reply is the plate cut at the negated fourth argument, so an argument of
                // -0.5 gives a cut at x 0.5.
                return EncodableValue(plateAt(-args[3]));
            }
            return base(method, arguments);
        };
        // Navigator, message and progress hooks are replaced so the tests can see the opened
        // pages, the texts shown and the dialog; all hooks are set before start(folder) runs.
        adjustServices = [this](ViewerServices& services) {
            services.navigator = navigator;
            services.showMessage = [this](const QString& text, std::chrono::milliseconds) {
                messages.push_back(text);
            };
            services.showProgress = [this](const QString& key, const QString& title,
                                           std::shared_ptr<ProgressValue> progress) {
                // The dialog is parented to parent, which lets dialog() find it by object name.
                return showProgressDialog(&parent, key, title, std::move(progress));
            };
        };
        const QString folder = temp.filePath(QStringLiteral("model"));
        writePackageFiles(folder, buildPackageFiles(onePlate()));
        start(folder);
    }

    // Returns null when no progress dialog exists under parent, either not yet opened or already
    // deleted.
    QWidget* dialog() const { return parent.findChild<QWidget*>(QStringLiteral("expansion-progress")); }

    QWidget parent;
    std::shared_ptr<RecordingNavigator> navigator = std::make_shared<RecordingNavigator>();
    std::vector<QString> messages;
    bool failing = false;
};

TEST_F(ExpansionOpening, TheDialogShowsProgressWhileTheStationsComeThenThePageOpens) {
    ASSERT_TRUE(state->activeModel());
    // Held queries get no automatic reply, so the loop below answers them one by one and can watch
    // the bar between stations.
    channel->held.insert("query");
    bool finished = false, failed = false;
    // The returned task is dropped; the test follows the opening only through the two flags, which
    // live until the test ends.
    runOpening(state.get(), {1}, &finished, &failed);

    // The dialog is up and the event loop runs (no nested loop): the first query is waiting.
    ASSERT_TRUE(waitUntil([&] { return dialog() && dialog()->isVisible() && !callsOf("query").empty(); }));
    // QPointer turns null if the dialog is deleted, so the later checks stay valid whether it is
    // hidden or destroyed.
    QPointer<QWidget> shown = dialog();
    EXPECT_TRUE(shown->isModal());
    EXPECT_EQ(shown->findChild<QLabel*>(QStringLiteral("progress-title"))->text(),
              QStringLiteral("Kaplama açınımı hazırlanıyor"));
    auto* bar = shown->findChild<QProgressBar*>(QStringLiteral("progress-bar"));
    EXPECT_EQ(bar->value(), 0);
    // Neither Escape nor closing dismisses it.
    QTest::keyClick(shown, Qt::Key_Escape);
    shown->close();
    QCoreApplication::processEvents();
    ASSERT_TRUE(shown && shown->isVisible());

    // Each answered station moves the bar.
    int answered = 0;
    // The loop stops when the opening ends, a page opens, or after 100 answers; each pass answers
    // at most one new query.
    while (!finished && answered < 100 && navigator->pages.empty()) {
        const std::vector<std::size_t> queries = callsOf("query");
        if (queries.size() > std::size_t(answered)) {
            const auto& args = std::get<std::vector<double>>(
                channel->calls[queries[answered]].arguments.at(EncodableValue("args")));
            channel->answer(queries[answered], EncodableValue(plateAt(-args[3])));
            ++answered;
            // After the first answer the bar must move above 0 yet stay below 1000, so one station
            // does not fill it.
            if (answered == 1) {
                ASSERT_TRUE(waitUntil([&] { return bar->value() > 0; }));
                EXPECT_LT(bar->value(), 1000);
            }
        }
        // Short event processing lets the coroutine go on and issue its next query.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ASSERT_TRUE(waitUntil([&] { return !navigator->pages.empty(); }));
    EXPECT_TRUE(waitUntil([&] { return shown.isNull() || !shown->isVisible(); }));
    auto* page = qobject_cast<SectionDrawingPage*>(navigator->pages[0].data());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->state()->drawing()->title().startsWith(QStringLiteral("Kaplama açınımı · 1 sac · ")));
    EXPECT_FALSE(page->state()->sourceId());
    // No plane to step, no cut.
    EXPECT_FALSE(page->state()->callbacks().stepPlane);
    EXPECT_FALSE(page->state()->callbacks().planeLabel);
    // The opening does not complete while its page is open; closing the page at the next step is
    // what sets finished.
    EXPECT_FALSE(finished);
    page->close();
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_FALSE(failed);
    EXPECT_TRUE(messages.empty());
}

TEST_F(ExpansionOpening, NothingToUnfoldSaysSoAndAFailedQueryClosesTheDialog) {
    ASSERT_TRUE(state->activeModel());
    bool finished = false, failed = false;
    // Id 42 is not in the one-plate package, so the opening finds nothing to unfold and ends with
    // a message instead of a page.
    runOpening(state.get(), {42}, &finished, &failed);
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_FALSE(failed);
    EXPECT_TRUE(navigator->pages.empty());
    EXPECT_EQ(messages, std::vector<QString>{
                            QStringLiteral("Açınım çıkarılamadı: seçilen parça gemi boyunca kesilemedi.")});
    EXPECT_TRUE(waitUntil([&] { return !dialog() || !dialog()->isVisible(); }));

    // The flag is set after the first run so only this second opening sees failing queries; failed
    // is still false from the first run.
    failing = true;
    finished = false;
    runOpening(state.get(), {1}, &finished, &failed);
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_TRUE(failed);
    EXPECT_TRUE(navigator->pages.empty());
    EXPECT_TRUE(waitUntil([&] { return !dialog() || !dialog()->isVisible(); }));
    // The failed query adds no message of its own: only the one from the first run is there.
    EXPECT_EQ(messages.size(), 1u);
}

}  // namespace
}  // namespace qv::testing

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
