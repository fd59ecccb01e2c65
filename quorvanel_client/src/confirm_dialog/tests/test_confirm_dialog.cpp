// The shared yes/no question on real widgets: the order and look of its buttons and every way it ends.
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <optional>

#include "confirm_dialog/confirm_dialog.h"

namespace qv {
namespace {

// The keys are the object names the tests use to find the dialog and its two buttons.
Confirmation question() {
    return {QStringLiteral("Not silinsin mi?"), QStringLiteral("Not, yanıtları ve geçmişiyle birlikte herkesten silinir."),
            QStringLiteral("Sil"), QStringLiteral("thing-delete-yes"), QStringLiteral("thing-delete-no"),
            QStringLiteral("thing-delete-dialog")};
}

// Pumps the event loop in slices of up to 10ms for at most 5000ms, then returns the condition once
// more, so a timeout reads as false.
bool runUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Starts the question and keeps its answer when it comes.
struct Asked {
    // Stays empty until the coroutine gets its answer, which comes from the event loop after the
    // dialog is destroyed.
    std::optional<bool> answer;
    QDialog* dialog = nullptr;

    // askConfirmation builds and opens the dialog before anything waits, so it is already a child
    // of `parent` when the lambda's coroutine suspends. findChild can then find it at once.
    explicit Asked(QWidget* parent) {
        [](Asked* self, QWidget* on) -> QCoro::Task<> {
            self->answer = co_await askConfirmation(on, question());
        }(this, parent);
        dialog = parent->findChild<QDialog*>(QStringLiteral("thing-delete-dialog"));
    }
};

// Vazgeç sits left of the answer button, and only the answer carries the filled style. The dialog
// is reachable for assistive technology under its question, and pressing the answer through that
// tree gives true.
TEST(Confirmation, CancelComesFirstAndTheFilledAnswerSecond) {
    QWidget parent;
    parent.resize(600, 400);
    parent.show();
    Asked asked(&parent);
    ASSERT_NE(asked.dialog, nullptr);
    ASSERT_TRUE(runUntil([&] { return asked.dialog->isVisible(); }));
    EXPECT_TRUE(asked.dialog->isModal());
    EXPECT_EQ(asked.dialog->windowTitle(), QStringLiteral("Not silinsin mi?"));
    EXPECT_EQ(asked.dialog->findChild<QLabel*>(QStringLiteral("confirm-title"))->text(),
              QStringLiteral("Not silinsin mi?"));
    auto* no = asked.dialog->findChild<QPushButton*>(QStringLiteral("thing-delete-no"));
    auto* yes = asked.dialog->findChild<QPushButton*>(QStringLiteral("thing-delete-yes"));
    ASSERT_TRUE(no && yes);
    EXPECT_EQ(no->text(), QStringLiteral("Vazgeç"));
    EXPECT_EQ(yes->text(), QStringLiteral("Sil"));
    // Both buttons share one layout, so comparing geometries in their common parent's coordinates
    // checks that Vazgeç comes first.
    EXPECT_LT(no->geometry().right(), yes->geometry().left());
    EXPECT_EQ(yes->property("buttonStyle").toString(), QStringLiteral("filled"));
    EXPECT_FALSE(no->property("buttonStyle").isValid());
    // A window of the program for assistive technology, named by its question, its buttons by their
    // texts; pressed through the tree like a screen reader would.
    QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
    QAccessibleInterface* window = nullptr;
    for (int i = 0; i < application->childCount(); ++i)
        if (application->child(i)->object() == asked.dialog) window = application->child(i);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("Not silinsin mi?"));
    QAccessibleInterface* answer = QAccessible::queryAccessibleInterface(yes);
    EXPECT_EQ(answer->text(QAccessible::Name), QStringLiteral("Sil"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(no)->text(QAccessible::Name), QStringLiteral("Vazgeç"));
    answer->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(runUntil([&] { return asked.answer.has_value(); }));
    EXPECT_TRUE(*asked.answer);
}

// Every ending other than the answer button gives false, because the shared answer starts false
// and only that button sets it.
TEST(Confirmation, EveryOtherEndingIsNo) {
    const struct {
        const char* how;
        std::function<void(QDialog*, std::unique_ptr<QWidget>&)> end;
    } cases[] = {
        {"Vazgeç", [](QDialog* d, auto&) { d->findChild<QPushButton*>(QStringLiteral("thing-delete-no"))->click(); }},
        {"Escape", [](QDialog* d, auto&) { QTest::keyClick(d, Qt::Key_Escape); }},
        {"closed", [](QDialog* d, auto&) { d->close(); }},
        {"parent gone", [](QDialog*, std::unique_ptr<QWidget>& parent) { parent.reset(); }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.how);
        auto parent = std::make_unique<QWidget>();
        parent->show();
        Asked asked(parent.get());
        ASSERT_NE(asked.dialog, nullptr);
        // The parent is passed by reference so the "parent gone" row can delete it, which deletes
        // the dialog with it and fires its `destroyed` signal.
        row.end(asked.dialog, parent);
        ASSERT_TRUE(runUntil([&] { return asked.answer.has_value(); }));
        EXPECT_FALSE(*asked.answer);
    }
}

}  // namespace
}  // namespace qv

int main(int argc, char** argv) {
    // Set before QApplication is built, so the widgets run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
