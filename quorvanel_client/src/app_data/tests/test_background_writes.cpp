// The background writer: writes in the order asked, a burst of rewrites of one file collapsed into
// its last state, results handed back on the UI thread, and waiting for what was asked.
#include <app_data/background_writes.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using qv::waitForBackgroundWrites;
using qv::writeInBackground;
using qv::writeLatestInBackground;

// What the writes did, in the order they ran.
struct Log {
    std::mutex mutex;
    std::vector<QString> entries;
    void add(const QString& entry) {
        std::lock_guard lock(mutex);
        entries.push_back(entry);
    }
};

// Holds the writer thread until released, so that later requests wait behind it.
struct Gate {
    std::promise<void> open;
    std::shared_future<void> opened = open.get_future().share();
    void block() {
        writeInBackground([opened = opened] { opened.wait(); });
    }
};

void processEvents() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

TEST(BackgroundWrites, RunInTheOrderAskedAndWaitingSeesThemAll) {
    Log log;
    for (int i = 0; i < 50; ++i) {
        if (i % 2)
            writeInBackground([&log, i] { log.add(QString::number(i)); });
        else
            writeLatestInBackground(QStringLiteral("file-%1").arg(i), [&log, i] {
                log.add(QString::number(i));
                return true;
            });
    }
    waitForBackgroundWrites();
    ASSERT_EQ(log.entries.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(log.entries[std::size_t(i)], QString::number(i));
}

TEST(BackgroundWrites, ABurstOfOneFileWritesOnlyItsLastStateInItsPlace) {
    Log log;
    Gate gate;
    gate.block();
    std::vector<std::pair<QString, bool>> results;
    QObject context;
    const auto rewrite = [&](const QString& key, int state, bool succeeds) {
        writeLatestInBackground(
            key,
            [&log, key, state, succeeds] {
                log.add(key + QString::number(state));
                return succeeds;
            },
            &context, [&results, key](bool written) { results.emplace_back(key, written); });
    };
    rewrite(QStringLiteral("a"), 1, true);
    writeInBackground([&log] { log.add(QStringLiteral("other")); });
    rewrite(QStringLiteral("a"), 2, true);
    rewrite(QStringLiteral("b"), 1, false);
    rewrite(QStringLiteral("a"), 3, true);
    gate.open.set_value();
    waitForBackgroundWrites();
    // a's last state took its first request's place, before the other write.
    EXPECT_EQ(log.entries, (std::vector<QString>{"a3", "other", "b1"}));
    // The results arrive on this thread, once per write made.
    EXPECT_TRUE(results.empty());
    processEvents();
    EXPECT_EQ(results, (std::vector<std::pair<QString, bool>>{{"a", true}, {"b", false}}));

    // Once a write has started, the next request writes again after it.
    rewrite(QStringLiteral("a"), 4, true);
    waitForBackgroundWrites();
    rewrite(QStringLiteral("a"), 5, true);
    waitForBackgroundWrites();
    EXPECT_EQ(log.entries, (std::vector<QString>{"a3", "other", "b1", "a4", "a5"}));
}

TEST(BackgroundWrites, NoResultReachesAContextThatIsGone) {
    bool called = false;
    auto context = std::make_unique<QObject>();
    writeLatestInBackground(QStringLiteral("c"), [] { return true; }, context.get(),
                            [&called](bool) { called = true; });
    waitForBackgroundWrites();
    context.reset();
    processEvents();
    EXPECT_FALSE(called);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
