#pragma once

// Shared pieces of the notes book tests: a temporary model folder, file helpers, a fixed clock, and
// a company test server with the notes service and two signed-in users of one company.

#include <company_server/company_server_client.h>
#include <company_server/server_errors.h>
#include <company_test_server/company_test_server.h>
#include <company_test_server/notes_sync_service.h>
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "notes/note_book.h"
#include "qt_test_application.h"

namespace qv::test {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using namespace std::chrono_literals;

inline const std::string kModel = "model-7f3a";
inline const std::string kObject = "5f0c4a4e-8c2b-4c1e-9a7e-2f1d3b4c5d6e";

inline std::optional<ordered_json> readJson(const fs::path& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    ordered_json value = ordered_json::parse(text.str(), nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

inline void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A model folder of its own and a clock the test moves.
class NoteBookFiles : public testing::Test {
protected:
    fs::path cachePath() const { return folder / "notes-cache.json"; }
    fs::path legacyPath() const { return folder / "notes.json"; }

    NoteBook::Timing timing() {
        NoteBook::Timing t;
        t.clock = [this] { return clockValue; };
        return t;
    }

    // A local book (no sender) of `user` in the folder.
    std::unique_ptr<NoteBook> localBook(NoteLevel level = NoteLevel::lead, const std::string& user = "") {
        return std::make_unique<NoteBook>(folder, level, user, kModel, "Ben", "", NoteBook::SyncSender(),
                                          timing());
    }

    QTemporaryDir temp;
    fs::path folder = fs::path(temp.path().toStdString());
    std::int64_t clockValue = 1741154820;
};

struct ServerUser {
    std::string user;
    std::string name;
    std::string level;
};

// The company test server with its notes service, users "ayse" (write unless changed) and "mehmet"
// (write) of company DEMO, each signed in from a device of their own.
class NoteBookServer : public NoteBookFiles {
protected:
    NoteBookServer() {
        for (const ServerUser& u :
             {ServerUser{"ayse", "Ayşe Kaya", "write"}, ServerUser{"mehmet", "", "write"},
              ServerUser{"lale", "Lale Yıldız", "lead"}}) {
            TestAccount account;
            account.firm = "DEMO";
            account.license = "lic-demo";
            account.customer = "Demo Tersanesi";
            account.user = u.user;
            account.name = u.name;
            account.notes = u.level;
            server.addAccount(account, kPassword);
        }
    }

    // A client on a device of the user's own.
    CompanyServerClient clientFor(const std::string& user) const {
        std::array<std::uint8_t, 32> seed{};
        seed.fill(static_cast<std::uint8_t>(user[0] + user.size()));
        return CompanyServerClient(
            DeviceIdentity(std::string(40, 'd') + user, "test-host"), DeviceKeyPair::fromSeed(seed),
            CompanyServerSettings::fromValues(server.baseAddress().toString().toStdString(),
                                              server.publicKeyBase64()),
            "0.1.14", {1500ms, 1500ms, 1500ms});
    }

    struct Session {
        std::shared_ptr<CompanyServerClient> client;
        SessionToken token;
    };

    Session signIn(const std::string& user) {
        auto client = std::make_shared<CompanyServerClient>(clientFor(user));
        auto login = client->login("DEMO", user, kPassword);
        return Session{client, runTask(std::move(login)).token};
    }

    // Called before each request the sender passes on; a test uses it to act during a pass.
    std::function<void()> beforeSend;
    // While set, the sender fails as an unreachable server would, without a request.
    bool offline = false;

    NoteBook::SyncSender senderFor(const Session& session) {
        return [this, session](std::string model, std::int64_t since,
                               ordered_json ops) -> QCoro::Task<ordered_json> {
            if (beforeSend) beforeSend();
            if (offline) throw ServerUnreachable("bağlantı kurulamadı (test)");
            QCoro::Task<ordered_json> posting = session.client->syncNotes(session.token, model, ops, since);
            co_return co_await std::move(posting);
        };
    }

    // A shared book of `user` in the folder, as the viewer makes one from the session token.
    // `in`: the model folder, the test's own unless another computer's is wanted.
    std::unique_ptr<NoteBook> sharedBook(const std::string& user, std::optional<fs::path> in = std::nullopt) {
        Session session = signIn(user);
        const SessionToken& token = session.token;
        return std::make_unique<NoteBook>(in ? *in : folder, parseNoteLevel(token.notes), token.user, kModel,
                                          token.name.empty() ? token.user : token.name,
                                          token.account + "/" + token.user, senderFor(session), timing());
    }

    // The bodies of the sync requests the server received, in order.
    std::vector<ordered_json> syncRequests() const {
        std::vector<ordered_json> bodies;
        for (const ReceivedRequest& request : server.requests())
            if (request.path == "/v1/notes/sync")
                bodies.push_back(ordered_json::parse(request.body.toStdString()));
        return bodies;
    }

    // The same model's folder on another user's computer.
    QTemporaryDir otherTemp;
    fs::path otherFolder = fs::path(otherTemp.path().toStdString());

    static constexpr const char* kPassword = "kırmızı-gemi-7";
    CompanyTestServer server{CompanyTestServer::Options{}};
    NotesSyncService notesService{server};
};

// Runs the event loop until `book` has no sync run (at most five seconds).
inline void waitIdle(NoteBook& book) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!book.syncing()) loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    if (book.syncing()) loop.exec();
}

// Runs a sync of `book` to its end.
inline void syncNow(NoteBook& book) {
    runTask(book.sync());
}

}  // namespace qv::test
