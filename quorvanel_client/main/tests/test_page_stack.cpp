// The page stack over the viewer: pages fill it over the base, which stays alive beneath; a page's
// wait ends when it is closed, and when the stack goes with pages still open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QPointer>

#include "main/page_stack.h"
#include "main/viewer_screen_state.h"

namespace qv {
namespace {

bool waitUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 3000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

TEST(PageStack, APageFillsTheStackOverTheLiveBaseAndItsWaitEndsWhenItCloses) {
    auto base = std::make_unique<QWidget>();
    QPointer<QWidget> baseWidget = base.get();
    PageStack stack(std::move(base));
    stack.resize(640, 400);
    stack.show();
    EXPECT_EQ(baseWidget->geometry(), stack.rect());

    auto page = std::make_unique<QWidget>();
    QPointer<QWidget> first = page.get();
    QCoro::Task<> firstShown = stack.showPage(std::move(page));
    EXPECT_EQ(first->geometry(), stack.rect());
    EXPECT_TRUE(first->isVisible());
    stack.resize(800, 500);
    EXPECT_EQ(first->geometry(), stack.rect());
    EXPECT_EQ(baseWidget->geometry(), stack.rect());

    QPointer<QWidget> second = new QWidget;
    QCoro::Task<> secondShown = stack.showPage(std::unique_ptr<QWidget>(second.data()));
    EXPECT_EQ(stack.pages(), (std::vector<QWidget*>{first, second}));
    EXPECT_EQ(stack.childAt(10, 10), second.data());

    second->close();
    ASSERT_TRUE(waitUntil([&] { return secondShown.isReady(); }));
    EXPECT_TRUE(second.isNull());
    EXPECT_FALSE(firstShown.isReady());
    EXPECT_EQ(stack.pages(), std::vector<QWidget*>{first});

    first->close();
    ASSERT_TRUE(waitUntil([&] { return firstShown.isReady(); }));
    EXPECT_TRUE(stack.pages().empty());
    ASSERT_FALSE(baseWidget.isNull());
    EXPECT_TRUE(baseWidget->isVisible());
}

TEST(PageStack, APageThatRefusesToCloseStays) {
    class Stubborn : public QWidget {
    protected:
        void closeEvent(QCloseEvent* event) override { event->ignore(); }
    };
    PageStack stack(std::make_unique<QWidget>());
    stack.show();
    QPointer<QWidget> page = new Stubborn;
    QCoro::Task<> shown = stack.showPage(std::unique_ptr<QWidget>(page.data()));
    page->close();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(page.isNull());
    EXPECT_FALSE(shown.isReady());
    EXPECT_EQ(stack.pages().size(), 1u);
}

TEST(PageStack, WaitsEndWhenTheStackGoesWithPagesOpen) {
    auto stack = std::make_unique<PageStack>(std::make_unique<QWidget>());
    stack->show();
    QCoro::Task<> first = stack->showPage(std::make_unique<QWidget>());
    QCoro::Task<> second = stack->showPage(std::make_unique<QWidget>());
    stack.reset();
    EXPECT_TRUE(waitUntil([&] { return first.isReady() && second.isReady(); }));
}

TEST(PageStackNavigator, ShowsOnItsStackAndDropsPagesWithoutOne) {
    PageStackNavigator navigator;
    QPointer<QWidget> dropped = new QWidget;
    QCoro::Task<> none = navigator.showPage(std::unique_ptr<QWidget>(dropped.data()));
    EXPECT_TRUE(none.isReady());
    EXPECT_TRUE(dropped.isNull());

    PageStack stack(std::make_unique<QWidget>());
    navigator.attach(&stack);
    QPointer<QWidget> page = new QWidget;
    QCoro::Task<> shown = navigator.showPage(std::unique_ptr<QWidget>(page.data()));
    EXPECT_EQ(stack.pages(), std::vector<QWidget*>{page});
    page->close();
    EXPECT_TRUE(waitUntil([&] { return shown.isReady(); }));
}

// The viewer shows its pages through the navigator of the stack it lies on: the wait of a page ends
// when it is closed, and when the viewer and its stack go (sign-out) with the page still open.
TEST(PageStackNavigator, TheViewersPageWaitEndsOnCloseAndWhenTheViewerGoesWithAPageOpen) {
    auto stack = std::make_unique<PageStack>(std::make_unique<QWidget>());
    stack->show();
    auto navigator = std::make_shared<PageStackNavigator>();
    navigator->attach(stack.get());
    ViewerServices services;
    services.navigator = navigator;
    auto viewer = std::make_unique<ViewerScreenState>(std::nullopt, services);

    QCoro::Task<> first = viewer->openGuide();
    ASSERT_EQ(stack->pages().size(), 1u);
    EXPECT_FALSE(first.isReady());
    stack->pages().front()->close();
    ASSERT_TRUE(waitUntil([&] { return first.isReady(); }));
    EXPECT_TRUE(stack->pages().empty());

    QCoro::Task<> second = viewer->openGuide();
    ASSERT_EQ(stack->pages().size(), 1u);
    QPointer<QWidget> page = stack->pages().front();
    viewer.reset();
    EXPECT_FALSE(page.isNull());  // the page outlives the viewer's state until its stack goes
    stack.reset();
    EXPECT_TRUE(page.isNull());
    EXPECT_TRUE(waitUntil([&] { return second.isReady(); }));

    // A page asked for after the stack went is dropped at once.
    QPointer<QWidget> late = new QWidget;
    QCoro::Task<> dropped = navigator->showPage(std::unique_ptr<QWidget>(late.data()));
    EXPECT_TRUE(dropped.isReady());
    EXPECT_TRUE(late.isNull());
}

}  // namespace
}  // namespace qv

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
