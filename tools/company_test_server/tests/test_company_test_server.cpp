// The company test server through the app's own client: state kept across restarts, and requests
// that are not signed by the registered device or name no live session are refused.
#include <company_server/company_server_client.h>
#include <company_test_server/company_test_server.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCoroTask>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTimer>
#include <fstream>

using namespace std::chrono_literals;
using nlohmann::ordered_json;

namespace qv {
namespace {

using test::CompanyTestServer;

// Runs a task to its end in a nested event loop.
template <typename T>
T run(QCoro::Task<T> task) {
    // A void task has no value to keep, so a bool stands in as the completion marker;
    // std::optional cannot hold void.
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
    bool finished = false;
    QEventLoop loop;
    auto driver = [&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                value.emplace(true);
            } else {
                value.emplace(co_await std::move(task));
            }
        } catch (...) {
            error = std::current_exception();
        }
        finished = true;
        loop.quit();
    };
    auto running = driver();
    // The event loop is entered only while the task is still pending: if it already ran to its
    // end, the loop.quit() it issued came before exec() and would not stop the loop.
    if (!finished) {
        // The timer belongs to the loop, so it cannot fire once the loop is gone; 20 s caps the
        // wait.
        QTimer::singleShot(20s, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Throwing here makes a stalled task fail the test instead of hanging it; an exception caught
    // inside the coroutine is rethrown next, on the caller's stack.
    if (!finished) throw std::runtime_error("the task did not complete in time");
    if (error) std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>) return std::move(*value);
}

// Every byte of the seed is `fill`, so the same fill always gives the same key pair; keyOf(3) is
// the registered device and keyOf(9) a different signer.
DeviceKeyPair keyOf(std::uint8_t fill) {
    std::array<std::uint8_t, 32> seed{};
    seed.fill(fill);
    return DeviceKeyPair::fromSeed(seed);
}

CompanyServerClient clientOf(const CompanyTestServer& server, const DeviceIdentity& identity,
                             const DeviceKeyPair& key) {
    // The three 2000 ms client limits are well under run()'s 20 s, so a silent server should show
    // up as a client error rather than as run()'s timeout.
    return CompanyServerClient(identity, key,
                               CompanyServerSettings::fromValues(
                                   server.baseAddress().toString().toStdString(), server.publicKeyBase64()),
                               "0.1.14", {2000ms, 2000ms, 2000ms});
}

CompanyTestServer::Options at(const std::filesystem::path& folder) {
    CompanyTestServer::Options options;
    options.dataFolder = folder;
    return options;
}

test::TestAccount account() {
    test::TestAccount a;
    a.firm = "TERS";
    a.license = "lic-1";
    a.customer = "Tersane";
    a.user = "ali";
    return a;
}

// A ServerRefusal is turned into its code and a normal return into "accepted"; any other exception
// propagates and fails the test.
std::string refusalCode(const std::function<void()>& action) {
    try {
        action();
    } catch (const ServerRefusal& refusal) {
        return refusal.code();
    }
    return "accepted";
}

class CompanyTestServerTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // argc and argv are static because QCoreApplication keeps references to them for as long
        // as it lives.
        static int argc = 1;
        static char name[] = "test_company_test_server";
        static char* argv[] = {name, nullptr};
        // Only one application object is created for the whole suite, and only if none exists yet.
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    }

    QTemporaryDir temp;
    // The "server" subfolder does not exist yet; a test that writes into it first must create it.
    std::filesystem::path folder = std::filesystem::path(temp.path().toStdString()) / "server";
    DeviceIdentity identity{std::string(64, 'd'), "host"};
    DeviceKeyPair key = keyOf(3);
};

TEST_F(CompanyTestServerTest, RestartKeepsKeyAccountsRememberTokensAndSections) {
    std::string remember;
    std::string publicKey;
    {
        // The inner scope destroys the first server before the second one opens the same folder.
        CompanyTestServer first(at(folder));
        first.addAccount(account(), "parola-123");
        first.setSection("notes", ordered_json{{"rev", 7}});
        publicKey = first.publicKeyBase64();
        // The firm is sent as "ters" here and as "TERS" on resume, and the token is expected to
        // name "TERS".
        remember = run(clientOf(first, identity, key).login("ters", "ali", "parola-123")).remember;
    }
    CompanyTestServer second(at(folder));
    EXPECT_EQ(second.publicKeyBase64(), publicKey);
    EXPECT_EQ(second.section("notes"), (ordered_json{{"rev", 7}}));
    const SessionToken token = run(clientOf(second, identity, key).resume("TERS", "ali", remember));
    EXPECT_EQ(token.user, "ali");
    EXPECT_EQ(token.firm, "TERS");
    // The token itself is not stored, only its digest.
    std::ifstream in(folder / "state.json");
    const std::string state((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The raw remember token must not appear in the saved state.
    EXPECT_EQ(state.find(remember), std::string::npos);
    std::ifstream accounts(folder / "accounts.json");
    const std::string accountsText((std::istreambuf_iterator<char>(accounts)),
                                   std::istreambuf_iterator<char>());
    // Likewise, the password must not appear in plain text in the accounts file.
    EXPECT_EQ(accountsText.find("parola-123"), std::string::npos);
}

TEST_F(CompanyTestServerTest, RequestsMustComeFromTheRegisteredDeviceAndItsSession) {
    CompanyTestServer server(at({}));
    server.addAccount(account(), "parola-123");
    const CompanyServerClient client = clientOf(server, identity, key);
    const auto login = run(client.login("TERS", "ali", "parola-123"));

    struct Row {
        const char* name;
        std::function<void()> action;
        std::string code;
    };
    const DeviceIdentity stranger{std::string(64, 'e'), "other"};
    // Each copy differs from the real token in exactly one field, so each row tests a single
    // mismatch.
    SessionToken otherSession = login.token;
    otherSession.session = std::string(32, '0');
    SessionToken otherLicense = login.token;
    otherLicense.account = "lic-2";
    // The rows run in order against one server: the logout row ends login.token, so the last row
    // depends on coming after it, and no earlier row may end the session.
    const Row rows[] = {
        {"resume by the device", [&] { run(client.resume("TERS", "ali", login.remember)); }, "accepted"},
        {"resume signed with another key",
         [&] { run(clientOf(server, identity, keyOf(9)).resume("TERS", "ali", login.remember)); },
         "bad_signature"},
        {"resume from an unknown device",
         [&] { run(clientOf(server, stranger, key).resume("TERS", "ali", login.remember)); },
         "not_signed_in"},
        {"resume with another user's name", [&] { run(client.resume("TERS", "veli", login.remember)); },
         "sign_in_again"},
        {"session request with another session id", [&] { run(client.logout(otherSession)); },
         "not_signed_in"},
        {"session request with another licence", [&] { run(client.logout(otherLicense)); }, "not_signed_in"},
        {"unknown path",
         [&] {
             run(client.post("/v1/nothing", ordered_json{{"device_id", identity.id()}}));
         },
         "not_found"},
        {"wrong password", [&] { run(client.login("TERS", "ali", "parola-124")); }, "bad_login"},
        {"logout of the session", [&] { run(client.logout(login.token)); }, "accepted"},
        {"session request after logout", [&] { run(client.changePassword(login.token, "parola-123", "x")); },
         "not_signed_in"},
    };
    for (const Row& row : rows) {
        // SCOPED_TRACE tags any failure with the name of the row that caused it.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(refusalCode(row.action), row.code);
    }
}

TEST_F(CompanyTestServerTest, RoutesAnswerUnsignedRequestsAsTheyAre) {
    CompanyTestServer server(at({}));
    // The route is a prefix: a GET for ".../file/m1" reaches it, and request.path holds the full
    // path.
    server.route("GET", "/v1/models/file/", [](const test::ReceivedRequest& request) {
        test::RawReply reply;
        reply.status = 206;
        reply.headers.push_back({"Content-Range", "bytes 2-4/10"});
        // The header is looked up as "range" although the client sends "Range".
        reply.body = request.path + "|" + request.headers.at("range");
        return reply;
    });
    QNetworkAccessManager manager;
    QNetworkRequest request(server.baseAddress().resolved(QUrl(QStringLiteral("/v1/models/file/m1"))));
    request.setRawHeader("Range", "bytes=2-4");
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The 5 s timer also ends the loop, so a reply that never finishes fails the checks below
    // instead of blocking.
    QTimer::singleShot(5s, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 206);
    EXPECT_EQ(reply->rawHeader("Content-Range"), "bytes 2-4/10");
    EXPECT_EQ(reply->readAll(), "/v1/models/file/m1|bytes=2-4");
    // Raw route replies are returned as they are, with no signature header added.
    EXPECT_FALSE(reply->hasRawHeader("X-KV-Signature"));
    // The reply comes from the manager, so it is released with deleteLater rather than deleted
    // directly.
    reply->deleteLater();
}

TEST_F(CompanyTestServerTest, CorruptAccountsFileStopsTheServerFromStarting) {
    std::filesystem::create_directories(folder);
    // The accounts file is left as cut-off JSON, so it cannot be parsed.
    std::ofstream(folder / "accounts.json") << "{\"accounts\": [";
    // The server refuses to start on this file: its constructor throws.
    EXPECT_THROW(CompanyTestServer(at(folder)), std::runtime_error);
}

}  // namespace
}  // namespace qv
