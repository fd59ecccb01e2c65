#pragma once

#include <QObject>
#include <QString>
#include <functional>

namespace qv {

// The one thread that writes the app's stored files in the background. A crash-safe replace waits
// for the disk (tens of milliseconds, hundreds for a large file), far longer than a frame, so the UI
// thread hands such writes over instead of making them itself. Writes run one at a time, in the order
// asked; every write asked before the program ends is finished before it ends.

// Runs `write` on the writer thread after every write asked before it.
void writeInBackground(std::function<void()> write);

// For a file rewritten whole after every change: runs `write` like writeInBackground, except that
// while an earlier write of the same `key` (the file's path) still waits for its turn, that one is
// dropped and this one takes its place, so a burst of changes writes the file once, with the last
// state. Writes of one key thus land in the order asked and the last state always wins. `done`, when
// given, receives write's result on the UI thread, unless `context` is gone by then; a dropped
// write's `done` is never called.
void writeLatestInBackground(const QString& key, std::function<bool()> write, QObject* context = nullptr,
                             std::function<void(bool)> done = {});

// Blocks until every write asked so far has finished. Readers of a file written in the background call
// it first, so they never see an older state. Never call it from a write.
void waitForBackgroundWrites();

}  // namespace qv
