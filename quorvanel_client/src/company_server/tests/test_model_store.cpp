// The model store operations of the company-server client against the company test server's store:
// chunked publishing, listing, deleting and the resumable download, with the server's scripted
// misbehaviour.
#include <company_test_server/company_test_server.h>
#include <company_test_server/test_model_store.h>
#include <gtest/gtest.h>
#include <model_file/model_file.h>

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>

#include "company_server/company_server_client.h"
#include "company_server/hex.h"
#include "company_server/sha256_digest.h"
#include "qt_test_application.h"

using namespace std::chrono_literals;
using nlohmann::ordered_json;

namespace qv {
namespace {

using test::ChunkScript;
using test::CompanyTestServer;
using test::FileScript;

const std::string kPassword = "mavi-liman-42";

struct Failure {
    std::string kind;  // "unreachable", "refusal", "file", "none" or "other"
    std::string code;
    std::string message;
};

Failure failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ServerUnreachable& e) {
        return {"unreachable", "", e.message()};
    } catch (const ServerRefusal& e) {
        return {"refusal", e.code(), e.message()};
    } catch (const FileSystemError& e) {
        return {"file", "", e.message().toStdString()};
    } catch (const std::exception& e) {
        return {"other", "", e.what()};
    }
    return {"none", "", ""};
}

QByteArray patterned(qsizetype size, unsigned seed = 1) {
    QByteArray bytes(size, Qt::Uninitialized);
    std::mt19937 random(seed);
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

std::string sha(const QByteArray& bytes) {
    return hex(digest(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

class ModelStoreTest : public testing::Test {
protected:
    ModelStoreTest() {
        test::TestAccount account;
        account.firm = "DEMO";
        account.license = "lic-demo";
        account.customer = "Demo Tersanesi";
        account.user = "ayse";
        account.role = "user";
        server.addAccount(account, kPassword);
        token = test::runTask(client.login("DEMO", "ayse", kPassword)).token;
        transfer.wait = [this](std::chrono::milliseconds delay) -> QCoro::Task<> {
            waits.push_back(delay);
            co_return;
        };
    }

    QString file(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    void publish(const QString& path, const std::string& id = "gemi-1") {
        QCoro::Task<> task = client.publishModel(
            token, path, id, "Gemi 1.quenmoor", 42,
            [this](std::int64_t done, std::int64_t total) { progress.emplace_back(done, total); }, transfer);
        test::runTask(std::move(task));
    }

    RemoteModel listed(const std::string& id) {
        for (const RemoteModel& m : test::runTask(client.listModels(token)).models)
            if (m.id == id) return m;
        ADD_FAILURE() << "not listed: " << id;
        return {};
    }

    void download(const RemoteModel& model, const QString& target) {
        QCoro::Task<> task = client.downloadModel(
            token, model, target,
            [this](std::int64_t done, std::int64_t total) { progress.emplace_back(done, total); }, transfer);
        test::runTask(std::move(task));
    }

    // Offsets of the chunk uploads the server received, in order.
    std::vector<std::int64_t> chunkOffsets() const {
        std::vector<std::int64_t> offsets;
        for (const test::ReceivedRequest& r : server.requests())
            if (r.method == "PUT") offsets.push_back(r.path.mid(r.path.indexOf("offset=") + 7).toLongLong());
        return offsets;
    }

    // The Range header of each file request ("" when none).
    std::vector<std::string> fileRanges() const {
        std::vector<std::string> ranges;
        for (const test::ReceivedRequest& r : server.requests())
            if (r.method == "GET") {
                const auto range = r.headers.find("range");
                ranges.push_back(range == r.headers.end() ? "" : range->second.toStdString());
            }
        return ranges;
    }

    QTemporaryDir dir;
    CompanyTestServer server{CompanyTestServer::Options{}};
    DeviceIdentity identity{std::string(64, 'd'), "test-host"};
    CompanyServerClient client{identity,
                               DeviceKeyPair::fromSeed(std::array<std::uint8_t, 32>{3}),
                               CompanyServerSettings::fromValues(
                                   server.baseAddress().toString().toStdString(), server.publicKeyBase64()),
                               "0.1.14",
                               {2000ms, 2000ms, 2000ms}};
    SessionToken token;
    StoreTransferLimits transfer;
    std::vector<std::chrono::milliseconds> waits;
    std::vector<std::pair<std::int64_t, std::int64_t>> progress;
};

TEST_F(ModelStoreTest, PublishSendsDefaultChunksAndTheStoreListsTheModel) {
    const QByteArray bytes = patterned(10'000'000);
    writeAll(file("model.quenmoor"), bytes);
    publish(file("model.quenmoor"));

    EXPECT_EQ(chunkOffsets(), (std::vector<std::int64_t>{0, 4'194'304, 8'388'608}));
    using P = std::pair<std::int64_t, std::int64_t>;
    EXPECT_EQ(
        progress,
        (std::vector<P>{
            {0, 10'000'000}, {4'194'304, 10'000'000}, {8'388'608, 10'000'000}, {10'000'000, 10'000'000}}));
    EXPECT_EQ(server.requestCount("/v1/models/finish"), 1);
    EXPECT_EQ(server.modelStore().fileOf("gemi-1"), bytes);
    // Chunks are octet streams of their own length.
    for (const test::ReceivedRequest& r : server.requests())
        if (r.method == "PUT") EXPECT_EQ(r.contentType, "application/octet-stream");

    const ModelList list = test::runTask(client.listModels(token));
    ASSERT_EQ(list.models.size(), 1u);
    const RemoteModel& model = list.models[0];
    EXPECT_EQ(model.id, "gemi-1");
    EXPECT_EQ(model.name, "Gemi 1.quenmoor");
    EXPECT_EQ(model.size, 10'000'000);
    EXPECT_EQ(model.sha256, sha(bytes));
    EXPECT_EQ(model.objects, 42);
    EXPECT_EQ(model.by, "ayse");
    EXPECT_EQ(list.used, 10'000'000);
    EXPECT_EQ(list.quota, 10LL << 30);
}

TEST_F(ModelStoreTest, ServerChunkSizeAndShortAndBackwardsAnswersDecideTheNextOffset) {
    const QByteArray bytes = patterned(3000);
    writeAll(file("m"), bytes);
    server.modelStore().setChunkSize(1000);
    // 0 → keeps 400; 400 → goes back to 100 (no progress: one failed attempt); then on as acknowledged.
    server.modelStore().scriptChunk({ChunkScript::Kind::Short, 400});
    server.modelStore().scriptChunk({ChunkScript::Kind::Backwards, 100});
    publish(file("m"));
    EXPECT_EQ(chunkOffsets(), (std::vector<std::int64_t>{0, 400, 100, 1100, 2100}));
    EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{1000ms}));
    EXPECT_EQ(server.modelStore().fileOf("gemi-1"), bytes);
}

TEST_F(ModelStoreTest, AServerThatLostItsPartialUploadIsFollowedBackButNotForEver) {
    using K = ChunkScript::Kind;
    struct Row {
        const char* name;
        std::vector<ChunkScript> scripts;
        std::vector<std::int64_t> offsets;
        std::size_t waits;
        bool published;
    };
    const std::vector<Row> rows = {
        // Five chunks held, then everything lost: one failed attempt, then the upload starts over.
        {"forgets everything late",
         {{K::Own}, {K::Own}, {K::Own}, {K::Own}, {K::Own}, {K::Backwards, 0}},
         {0, 500, 1000, 1500, 2000, 2500, 0, 500, 1000, 1500, 2000, 2500},
         1,
         true},
        // Going back to 0 after every chunk never gains new ground: five failed attempts end it.
        {"forgets everything again and again",
         {{K::Own},
          {K::Backwards, 0},
          {K::Own},
          {K::Backwards, 0},
          {K::Own},
          {K::Backwards, 0},
          {K::Own},
          {K::Backwards, 0},
          {K::Own},
          {K::Backwards, 0}},
         {0, 500, 0, 500, 0, 500, 0, 500, 0, 500},
         4,
         false},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        const std::size_t before = chunkOffsets().size();
        waits.clear();
        const QByteArray bytes = patterned(3000, static_cast<unsigned>(i + 7));
        writeAll(file("m"), bytes);
        server.modelStore().setChunkSize(500);
        for (const ChunkScript& script : row.scripts) server.modelStore().scriptChunk(script);
        const std::string id = "geri-" + std::to_string(i);
        const Failure failure = failureOf([&] { publish(file("m"), id); });
        const std::vector<std::int64_t> all = chunkOffsets();
        EXPECT_EQ(std::vector<std::int64_t>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()),
                  row.offsets);
        EXPECT_EQ(waits.size(), row.waits);
        if (row.published) {
            EXPECT_EQ(failure.kind, "none") << failure.message;
            EXPECT_EQ(server.modelStore().fileOf(id), bytes);
        } else {
            EXPECT_EQ(failure.kind, "refusal");
            EXPECT_EQ(failure.code, "upload");
            EXPECT_FALSE(server.modelStore().fileOf(id));
        }
    }
}

TEST_F(ModelStoreTest, StuckAcknowledgementsEndAfterFiveAttempts) {
    writeAll(file("m"), patterned(5000));
    for (int i = 0; i < 6; ++i) server.modelStore().scriptChunk({ChunkScript::Kind::Stuck});
    const Failure failure = failureOf([&] { publish(file("m")); });
    EXPECT_EQ(failure.kind, "refusal");
    EXPECT_EQ(failure.code, "upload");
    EXPECT_EQ(failure.message, "Yükleme reddedildi.");
    EXPECT_EQ(chunkOffsets(), (std::vector<std::int64_t>{0, 0, 0, 0, 0}));
    EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{1000ms, 2000ms, 3000ms, 4000ms}));
    EXPECT_EQ(server.requestCount("/v1/models/finish"), 0);
}

TEST_F(ModelStoreTest, EmptyFileIsBegunAndFinishedWithoutChunks) {
    writeAll(file("empty"), QByteArray());
    publish(file("empty"));
    using P = std::pair<std::int64_t, std::int64_t>;
    EXPECT_EQ(progress, (std::vector<P>{{0, 0}}));
    EXPECT_TRUE(chunkOffsets().empty());
    EXPECT_EQ(server.requestCount("/v1/models/finish"), 1);
    EXPECT_EQ(listed("gemi-1").size, 0);

    // The empty model downloads as an empty file, without a ticket: there is nothing to fetch.
    const QString target = file("indirilen.quenmoor");
    download(listed("gemi-1"), target);
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_EQ(QFile(target).size(), 0);
    EXPECT_FALSE(QFile::exists(target + ".part"));
    EXPECT_EQ(server.modelStore().ticketsIssued(), 0);
}

TEST_F(ModelStoreTest, ConnectionFailuresWaitOneThenTwoSecondsAndTheCountStartsAgainPerChunk) {
    const QByteArray bytes = patterned(3000);
    writeAll(file("m"), bytes);
    server.modelStore().setChunkSize(1000);
    for (ChunkScript::Kind kind : {ChunkScript::Kind::CloseAbruptly, ChunkScript::Kind::CloseAbruptly,
                                   ChunkScript::Kind::Own, ChunkScript::Kind::CloseAbruptly})
        server.modelStore().scriptChunk({kind});
    publish(file("m"));
    EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{1000ms, 2000ms, 1000ms}));
    EXPECT_EQ(chunkOffsets(), (std::vector<std::int64_t>{0, 0, 0, 1000, 1000, 2000}));
    EXPECT_EQ(server.modelStore().fileOf("gemi-1"), bytes);
}

TEST_F(ModelStoreTest, FiveConnectionFailuresAndFiveTimeOutsGiveUp) {
    writeAll(file("m"), patterned(100));
    for (int i = 0; i < 5; ++i) server.modelStore().scriptChunk({ChunkScript::Kind::CloseAbruptly});
    Failure failure = failureOf([&] { publish(file("m")); });
    EXPECT_EQ(failure.kind, "unreachable");
    EXPECT_EQ(failure.message.rfind("bağlantı kurulamadı (", 0), 0u) << failure.message;
    EXPECT_EQ(failure.message.find("http"), std::string::npos) << failure.message;

    waits.clear();
    transfer.chunkAnswer = 150ms;
    for (int i = 0; i < 5; ++i) server.modelStore().scriptChunk({ChunkScript::Kind::Stall, 0, "", 5000ms});
    failure = failureOf([&] { publish(file("m"), "gemi-2"); });
    EXPECT_EQ(failure.kind, "unreachable");
    EXPECT_EQ(failure.message, "sunucu yanıt vermedi");
    EXPECT_EQ(waits.size(), 4u);
}

TEST_F(ModelStoreTest, ChunkAnswersWithoutAUsableHaveAreRefused) {
    struct Row {
        const char* name;
        std::string body;
        Failure expected;
    };
    const Row rows[] = {
        {"error member", R"({"error":"quota_full"})", {"refusal", "quota_full", "Yükleme reddedildi."}},
        {"not an object", R"([1,2])", {"refusal", "upload", "Yükleme reddedildi."}},
        {"have as text", R"({"have":"100"})", {"refusal", "upload", "Yükleme reddedildi."}},
        {"negative have", R"({"have":-1})", {"refusal", "upload", "Yükleme reddedildi."}},
        {"have past the size", R"({"have":101})", {"refusal", "upload", "Yükleme reddedildi."}},
        {"fractional have", R"({"have":50.5})", {"refusal", "upload", "Yükleme reddedildi."}},
        {"not JSON", "<html>oops</html>", {"unreachable", "", "yanıt okunamadı"}},
        {"malformed UTF-8", "{\"have\":100,\"x\":\"\xC3\x28\"}", {"unreachable", "", "yanıt okunamadı"}},
        {"nested without limit",
         "{\"have\":100,\"x\":" + std::string(100000, '[') + std::string(100000, ']') + "}",
         {"unreachable", "", "yanıt okunamadı"}},
    };
    writeAll(file("m"), patterned(100));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server.modelStore().scriptChunk({ChunkScript::Kind::Body, 0, row.body});
        const Failure failure = failureOf([&] { publish(file("m")); });
        EXPECT_EQ(failure.kind, row.expected.kind);
        EXPECT_EQ(failure.code, row.expected.code);
        EXPECT_EQ(failure.message, row.expected.message);
    }
    EXPECT_TRUE(waits.empty());
    EXPECT_EQ(server.requestCount("/v1/models/finish"), 0);
}

TEST_F(ModelStoreTest, QuotaAndUnreadableFileFailBeforeAnyChunk) {
    writeAll(file("m"), patterned(2000));
    server.modelStore().setQuota(1000);
    Failure failure = failureOf([&] { publish(file("m")); });
    EXPECT_EQ(failure.kind, "refusal");
    EXPECT_EQ(failure.code, "quota");
    failure = failureOf([&] { publish(file("missing")); });
    EXPECT_EQ(failure.kind, "file");
    EXPECT_TRUE(chunkOffsets().empty());
    EXPECT_EQ(server.requestCount("/v1/models/begin"), 1);
}

TEST_F(ModelStoreTest, ListReadsWrongKindsAsTextFormOrZero) {
    server.modelStore().put("a", "A.quenmoor", "abc", 3, "ayse", 1738573500);
    server.modelStore().put("b", "B.quenmoor", "12345", 1, "ayse", 1738573500);
    server.modelStore().alterEntry("a", "size", R"("12")");
    server.modelStore().alterEntry("a", "objects", "7.9");
    server.modelStore().alterEntry("a", "by", "5");
    server.modelStore().alterEntry("a", "name", "");
    server.modelStore().alterEntry("a", "updated", "null");
    const ModelList list = test::runTask(client.listModels(token));
    ASSERT_EQ(list.models.size(), 2u);
    EXPECT_EQ(list.models[0].size, 0);
    EXPECT_EQ(list.models[0].objects, 7);
    EXPECT_EQ(list.models[0].by, "5");
    EXPECT_EQ(list.models[0].name, "null");
    EXPECT_EQ(list.models[0].updated.toSecsSinceEpoch(), 0);
    EXPECT_EQ(list.used, 5);  // the store counts only sizes that are numbers
    EXPECT_EQ(list.models[1].size, 5);

    // A reply without "models", "used" or "quota".
    server.handle("/v1/models/list", [](const ordered_json&) { return ordered_json{{"models", "x"}}; });
    EXPECT_EQ(test::runTask(client.listModels(token)), ModelList{});

    const ordered_json element =
        ordered_json::parse(R"({"id":12,"size":1e300,"objects":-3.7,"sha256":true})");
    const RemoteModel model = RemoteModel::fromJson(element);
    EXPECT_EQ(model.id, "12");
    EXPECT_EQ(model.size, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(model.objects, -3);
    EXPECT_EQ(model.sha256, "true");
    EXPECT_EQ(model.by, "null");
}

TEST_F(ModelStoreTest, DeleteIsForThePublisherAndAdministrators) {
    server.modelStore().put("mine", "Mine.quenmoor", "1", 1, "ayse", 100);
    server.modelStore().put("theirs", "Theirs.quenmoor", "2", 1, "mert", 100);
    const Failure failure = failureOf([&] { test::runTask(client.deleteModel(token, "theirs")); });
    EXPECT_EQ(failure.kind, "refusal");
    EXPECT_EQ(failure.code, "forbidden");
    test::runTask(client.deleteModel(token, "mine"));
    EXPECT_FALSE(server.modelStore().fileOf("mine"));
    EXPECT_TRUE(server.modelStore().fileOf("theirs"));
}

// Sends `request` to the server again, byte for byte (its signature header included); the answer's body.
ordered_json resend(const CompanyTestServer& server, const test::ReceivedRequest& request) {
    QNetworkAccessManager manager;
    QNetworkRequest again(server.baseAddress().resolved(QUrl(QString::fromLatin1(request.path))));
    again.setHeader(QNetworkRequest::ContentTypeHeader, request.contentType);
    if (request.signatureHeader) again.setRawHeader("X-KV-Signature", *request.signatureHeader);
    QNetworkReply* reply = manager.post(again, request.body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10s, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) loop.exec();
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return ordered_json::parse(body.toStdString(), nullptr, false);
}

TEST_F(ModelStoreTest, ARequestSentAgainByteForByteIsRefused) {
    writeAll(file("m"), patterned(100));
    publish(file("m"));
    test::runTask(client.deleteModel(token, "gemi-1"));
    const test::ReceivedRequest captured = server.requests().back();
    ASSERT_EQ(captured.path, "/v1/models/delete");
    ASSERT_TRUE(captured.signatureValid);
    publish(file("m"));

    // The captured delete, replayed: refused, and the model published since stays.
    const ordered_json answer = resend(server, captured);
    EXPECT_EQ(answer.value("ok", true), false) << answer.dump();
    EXPECT_EQ(answer.value("error", ""), "replayed");
    EXPECT_TRUE(server.modelStore().fileOf("gemi-1"));
    EXPECT_EQ(listed("gemi-1").size, 100);
    // A fresh request of the same kind still goes through.
    test::runTask(client.deleteModel(token, "gemi-1"));
    EXPECT_FALSE(server.modelStore().fileOf("gemi-1"));
}

TEST_F(ModelStoreTest, PublishingOverAModelIsForItsPublisherAndAdministrators) {
    test::TestAccount admin;
    admin.firm = "DEMO";
    admin.license = "lic-demo";
    admin.customer = "Demo Tersanesi";
    admin.user = "yonetici";
    admin.role = "admin";
    server.addAccount(admin, kPassword);
    CompanyServerClient adminClient{
        DeviceIdentity{std::string(64, 'a'), "admin-host"},
        DeviceKeyPair::fromSeed(std::array<std::uint8_t, 32>{9}),
        CompanyServerSettings::fromValues(server.baseAddress().toString().toStdString(),
                                          server.publicKeyBase64()),
        "0.1.14",
        {2000ms, 2000ms, 2000ms}};
    const SessionToken adminToken = test::runTask(adminClient.login("DEMO", "yonetici", kPassword)).token;
    const QByteArray bytes = patterned(700, 3);
    writeAll(file("m"), bytes);

    struct Row {
        const char* name;
        const char* by;  // the publisher of the model already under the id
        bool asAdmin;
        bool colleagueMidway;  // a colleague publishes under the id after the upload began
        std::string outcome;   // "none" or the refusal's code
    };
    const Row rows[] = {
        {"own model", "ayse", false, false, "none"},
        {"a colleague's model", "mert", false, false, "forbidden"},
        {"a colleague's model, by an administrator", "mert", true, false, "none"},
        {"a colleague's model published meanwhile", nullptr, false, true, "forbidden"},
    };
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string id = "model-" + std::to_string(index++);
        if (row.by) server.modelStore().put(id, "Eski.quenmoor", "eski", 1, row.by, 100);
        const CompanyServerClient& who = row.asAdmin ? adminClient : client;
        const SessionToken& whose = row.asAdmin ? adminToken : token;
        Failure failure = failureOf([&] {
            test::runTask(who.publishModel(
                whose, file("m"), id, "Yeni.quenmoor", 1,
                [&](std::int64_t done, std::int64_t) {
                    if (row.colleagueMidway && done == 0)
                        server.modelStore().put(id, "Onun.quenmoor", "onun", 1, "mert", 100);
                },
                transfer));
        });
        if (row.outcome == "none") {
            EXPECT_EQ(failure.kind, "none") << failure.message;
            EXPECT_EQ(server.modelStore().fileOf(id), bytes);
        } else {
            EXPECT_EQ(failure.kind, "refusal");
            EXPECT_EQ(failure.code, row.outcome);
            EXPECT_NE(server.modelStore().fileOf(id), bytes);
            EXPECT_TRUE(server.modelStore().fileOf(id));
        }
    }
}

class ModelDownloadTest : public ModelStoreTest {
protected:
    ModelDownloadTest() {
        server.modelStore().put("gemi-7", "Gemi 7.quenmoor", bytes, 5, "mert", 1738573500);
        model = listed("gemi-7");
    }
    QByteArray bytes = patterned(300'000, 7);
    RemoteModel model;
    QString target = file("gemi-7.quenmoor");
    QString partial = target + ".part";
};

TEST_F(ModelDownloadTest, FreshDownloadAsksWithoutRangeAndRenamesTheVerifiedFile) {
    writeAll(target, "older copy");
    download(model, target);
    EXPECT_EQ(readAll(target), bytes);
    EXPECT_FALSE(QFile::exists(partial));
    EXPECT_EQ(fileRanges(), (std::vector<std::string>{""}));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), (std::pair<std::int64_t, std::int64_t>(300000, 300000)));
    EXPECT_EQ(QFile(target).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
}

TEST_F(ModelDownloadTest, PartialFileResumesWithRangeAppendingOn206AndRewritingOn200) {
    writeAll(partial, bytes.left(1000));
    download(model, target);
    EXPECT_EQ(fileRanges(), (std::vector<std::string>{"bytes=1000-"}));
    EXPECT_EQ(readAll(target), bytes);
    ASSERT_FALSE(progress.empty());
    EXPECT_GT(progress.front().first, 1000);

    QFile::remove(target);
    writeAll(partial, bytes.left(1000));
    server.modelStore().scriptFile({FileScript::Kind::IgnoreRange});
    download(model, target);
    EXPECT_EQ(fileRanges().back(), "bytes=1000-");
    EXPECT_EQ(readAll(target), bytes);
}

TEST_F(ModelDownloadTest, OversizePartialIsDeletedAndFullPartialSkipsTheTicket) {
    writeAll(partial, bytes + QByteArray(10, 'z'));
    download(model, target);
    EXPECT_EQ(fileRanges(), (std::vector<std::string>{""}));
    EXPECT_EQ(readAll(target), bytes);

    const int tickets = server.modelStore().ticketsIssued();
    QFile::remove(target);
    writeAll(partial, bytes);
    download(model, target);
    EXPECT_EQ(server.modelStore().ticketsIssued(), tickets);
    EXPECT_EQ(readAll(target), bytes);
}

TEST_F(ModelDownloadTest, StatusOtherThan200Or206FailsAtOnce) {
    server.modelStore().scriptFile({FileScript::Kind::Status, 404});
    const Failure failure = failureOf([&] { download(model, target); });
    EXPECT_EQ(failure.kind, "unreachable");
    EXPECT_EQ(failure.message, "model indirilemedi (404)");
    EXPECT_EQ(server.modelStore().ticketsIssued(), 1);
    EXPECT_TRUE(waits.empty());
}

TEST_F(ModelDownloadTest, DigestMismatchDeletesThePartialAndKeepsTheOlderTarget) {
    writeAll(target, "older copy");
    server.modelStore().scriptFile({FileScript::Kind::WrongBytes});
    const Failure failure = failureOf([&] { download(model, target); });
    EXPECT_EQ(failure.kind, "unreachable");
    EXPECT_EQ(failure.message, "indirilen model bozuk; yeniden deneyin");
    EXPECT_EQ(readAll(target), "older copy");
    EXPECT_FALSE(QFile::exists(partial));
}

TEST_F(ModelDownloadTest, PassesThatAddNothingAreBoundedAndKeepThePartialFile) {
    writeAll(partial, bytes.left(1000));
    for (int i = 0; i < 6; ++i) server.modelStore().scriptFile({FileScript::Kind::Empty});
    const Failure failure = failureOf([&] { download(model, target); });
    EXPECT_EQ(failure.kind, "unreachable");
    EXPECT_EQ(failure.message, "sunucu yanıt vermedi");
    EXPECT_EQ(server.modelStore().ticketsIssued(), 5);
    EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{1000ms, 2000ms, 3000ms, 4000ms}));
    EXPECT_EQ(readAll(partial), bytes.left(1000));
}

TEST_F(ModelDownloadTest, MisbehavingPassesAreRetriedAndTheDownloadCompletes) {
    struct Row {
        const char* name;
        FileScript script;
        int retries;
    };
    const Row rows[] = {
        {"short answer continues with a new ticket", {FileScript::Kind::Short, 0, 5000}, 0},
        {"dropped connection resumes", {FileScript::Kind::CloseAbruptly, 0, 70'000}, 1},
        {"stall past the piece gap", {FileScript::Kind::Stall, 0, 1000, 3000ms}, 1},
        {"remainder from another offset", {FileScript::Kind::WrongRange, 0, 10}, 1},
        {"body longer than the model", {FileScript::Kind::Oversize, 0, 1'000'000}, 0},
    };
    transfer.pieceGap = 300ms;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(target);
        writeAll(partial, bytes.left(2000));
        waits.clear();
        server.modelStore().scriptFile(row.script);
        download(model, target);
        EXPECT_EQ(readAll(target), bytes);
        EXPECT_EQ(static_cast<int>(waits.size()), row.retries);
        for (const auto& [done, total] : progress) EXPECT_LE(done, total);
    }
}

TEST_F(ModelDownloadTest, UnsafeModelRecordsAreNotDownloaded) {
    struct Row {
        const char* name;
        std::int64_t size;
        std::string sha256;
    };
    const Row rows[] = {
        {"negative size", -1, model.sha256},
        {"upper-case digest", model.size, QString::fromStdString(model.sha256).toUpper().toStdString()},
        {"short digest", model.size, model.sha256.substr(1)},
        {"digest of another kind", model.size, "null"},
    };
    const std::size_t before = server.requests().size();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RemoteModel unsafe = model;
        unsafe.size = row.size;
        unsafe.sha256 = row.sha256;
        const Failure failure = failureOf([&] { download(unsafe, target); });
        EXPECT_EQ(failure.kind, "unreachable");
        EXPECT_EQ(failure.message, "yanıt okunamadı");
    }
    EXPECT_EQ(server.requests().size(), before);
    EXPECT_FALSE(QFile::exists(partial));
}

TEST_F(ModelDownloadTest, PartialFileIsNeverWrittenThroughALink) {
    const QString elsewhere = file("elsewhere");
    writeAll(elsewhere, "not yours");
    ASSERT_TRUE(QFile::link(elsewhere, partial));
    const Failure failure = failureOf([&] { download(model, target); });
    EXPECT_EQ(failure.kind, "unreachable");
    EXPECT_EQ(failure.message.rfind("bağlantı kurulamadı (", 0), 0u) << failure.message;
    EXPECT_EQ(readAll(elsewhere), "not yours");
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(ModelDownloadTest, TicketsAreSingleUse) {
    download(model, target);
    const test::ReceivedRequest* get = nullptr;
    for (const test::ReceivedRequest& r : server.requests())
        if (r.method == "GET") get = &r;
    ASSERT_NE(get, nullptr);
    // The same ticket again: the store answers 404.
    QFile::remove(target);
    server.handle("/v1/models/ticket", [ticket = get->path.mid(get->path.lastIndexOf('/') + 1).toStdString()](
                                           const ordered_json&) {
        return ordered_json{{"ticket", ticket}};
    });
    const Failure failure = failureOf([&] { download(model, target); });
    EXPECT_EQ(failure.message, "model indirilemedi (404)");
}

}  // namespace
}  // namespace qv
