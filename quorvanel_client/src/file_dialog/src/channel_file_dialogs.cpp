/*
 * Implements the file dialogs over a method channel. Each open or save call encodes its type
 * groups, and a suggested name if one is given, into a map and invokes the named method. It
 * returns a coroutine that waits on a shared PendingPath. The reply callbacks fill in either the
 * path or an error there and resume the coroutine if it has already suspended. The awaiter then
 * hands back the path or rethrows the error. Two helpers strip folders from a path: one splits at
 * "/" only, the other at either separator.
 */
#include <embedding/method_channel.h>
#include <file_dialog/file_dialogs.h>

#include <algorithm>
#include <coroutine>
#include <exception>
#include <utility>

namespace qv {
namespace {

// The outcome of one channel call, filled by the reply callback and read by the coroutine awaiting
// it; the reply may come before or after the coroutine suspends.
struct PendingPath {
    // Set by finish, so the awaiter skips suspending when the reply already came while
    // InvokeMethod was running.
    bool done = false;
    std::optional<QString> path;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;

    void finish() {
        done = true;
        // The handle is cleared before resuming, so a second finish cannot resume the same
        // coroutine again.
        if (waiter) std::exchange(waiter, nullptr).resume();
    }
};

struct PendingPathAwaiter {
    std::shared_ptr<PendingPath> pending;
    bool await_ready() const noexcept { return pending->done; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { pending->waiter = handle; }
    std::optional<QString> await_resume() {
        // An error recorded by any reply callback surfaces here as the exception of the awaiting
        // task.
        if (pending->error) std::rethrow_exception(pending->error);
        return std::move(pending->path);
    }
};

// Each group becomes {"label": text, "extensions": [text, ...]}. An empty vector encodes as an
// empty list, so "typeGroups" is always sent.
embedding::EncodableValue encodeGroups(const std::vector<FileTypeGroup>& groups) {
    embedding::EncodableList list;
    for (const FileTypeGroup& group : groups) {
        embedding::EncodableList extensions;
        for (const QString& extension : group.extensions) extensions.emplace_back(extension.toStdString());
        embedding::EncodableMap map;
        map[embedding::EncodableValue("label")] = embedding::EncodableValue(group.label.toStdString());
        map[embedding::EncodableValue("extensions")] = embedding::EncodableValue(std::move(extensions));
        list.emplace_back(std::move(map));
    }
    return embedding::EncodableValue(std::move(list));
}

class ChannelFileDialogs final : public FileDialogs {
public:
    explicit ChannelFileDialogs(embedding::BinaryMessenger* messenger)
        : channel_(messenger, kFileDialogChannelName) {}

    QCoro::Task<std::optional<QString>> openFile(std::vector<FileTypeGroup> typeGroups) override {
        embedding::EncodableMap arguments;
        arguments[embedding::EncodableValue("typeGroups")] = encodeGroups(typeGroups);
        return call("openFile", std::move(arguments));
    }

    QCoro::Task<std::optional<QString>> saveFile(QString suggestedName,
                                                 std::vector<FileTypeGroup> typeGroups) override {
        embedding::EncodableMap arguments;
        arguments[embedding::EncodableValue("typeGroups")] = encodeGroups(typeGroups);
        // An empty name sends no "suggestedName" key at all rather than an empty string.
        if (!suggestedName.isEmpty())
            arguments[embedding::EncodableValue("suggestedName")] =
                embedding::EncodableValue(suggestedName.toStdString());
        return call("saveFile", std::move(arguments));
    }

private:
    // Sends the call at once; the coroutine only waits for the reply.
    QCoro::Task<std::optional<QString>> call(std::string method, embedding::EncodableMap arguments) {
        // The state is shared with all three callbacks, so it stays valid for whichever of them
        // runs, independent of this coroutine's frame.
        auto pending = std::make_shared<PendingPath>();
        channel_.InvokeMethod(
            method, embedding::EncodableValue(std::move(arguments)),
            std::make_unique<embedding::MethodResultFunctions>(
                [pending](const embedding::EncodableValue& value) {
                    // A string reply is the chosen path. Null leaves path empty, which means
                    // cancelled. Any other value becomes a bad_reply error.
                    if (const auto* text = std::get_if<std::string>(&value)) {
                        pending->path = QString::fromStdString(*text);
                    } else if (!value.IsNull()) {
                        pending->error =
                            std::make_exception_ptr(FileDialogError("bad_reply", "the reply is no path"));
                    }
                    pending->finish();
                },
                [pending](const std::string& code, const std::string& message,
                          const embedding::EncodableValue&) {
                    pending->error = std::make_exception_ptr(FileDialogError(code, message));
                    pending->finish();
                },
                [pending, method] {
                    pending->error = std::make_exception_ptr(
                        FileDialogError("not_implemented", "no handler answered \"" + method + "\""));
                    pending->finish();
                }));
        // A named awaiter: GCC 12 mishandles braced temporaries inside co_await expressions.
        PendingPathAwaiter awaiter{pending};
        co_return co_await awaiter;
    }

    embedding::MethodChannel channel_;
};

}  // namespace

std::shared_ptr<FileDialogs> makeChannelFileDialogs(embedding::BinaryMessenger* messenger) {
    return std::make_shared<ChannelFileDialogs>(messenger);
}

QString lastPathSegment(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

QString bareFileName(const QString& name) {
    const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    return slash < 0 ? name : name.mid(slash + 1);
}

}  // namespace qv
