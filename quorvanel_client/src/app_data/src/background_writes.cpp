#include <app_data/background_writes.h>

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QThreadPool>
#include <mutex>

namespace qv {

namespace {

// One thread: the pool runs its tasks one after the other, in the order they were started.
QThreadPool& writerThread() {
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(1);
        // A change made just before the program ends still reaches the disk.
        qAddPostRoutine(&waitForBackgroundWrites);
        return made;
    }();
    return *pool;
}

// The newest waiting write of each key; a key is here from its request until its write starts.
struct LatestWrite {
    std::function<bool()> write;
    bool hasContext = false;
    QPointer<QObject> context;
    std::function<void(bool)> done;
};

std::mutex& latestMutex() {
    static std::mutex mutex;
    return mutex;
}

QHash<QString, LatestWrite>& latestWrites() {
    static QHash<QString, LatestWrite> writes;
    return writes;
}

}  // namespace

void writeInBackground(std::function<void()> write) {
    writerThread().start(std::move(write));
}

void writeLatestInBackground(const QString& key, std::function<bool()> write, QObject* context,
                             std::function<void(bool)> done) {
    {
        std::lock_guard lock(latestMutex());
        auto& writes = latestWrites();
        const bool waiting = writes.contains(key);
        writes.insert(key, LatestWrite{std::move(write), context != nullptr, context, std::move(done)});
        // The write already waiting takes this state when its turn comes.
        if (waiting) return;
    }
    writerThread().start([key] {
        LatestWrite latest;
        {
            std::lock_guard lock(latestMutex());
            latest = latestWrites().take(key);
        }
        const bool written = latest.write ? latest.write() : true;
        if (!latest.done || !QCoreApplication::instance()) return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [hasContext = latest.hasContext, context = latest.context, done = std::move(latest.done), written] {
                if (!hasContext || context) done(written);
            },
            Qt::QueuedConnection);
    });
}

void waitForBackgroundWrites() {
    writerThread().waitForDone();
}

}  // namespace qv
