/*
 * Tests the signed JSON POST transport of CompanyServerClient against an in-process
 * CompanyTestServer that checks the device's signature on each request and answers either with a
 * scripted reply or with its default success reply. Each test builds a client from the fixture's
 * key, identity and the server's address and public key, posts, and drives the coroutine to its
 * end with test::runTask. It then compares what the server recorded with what came back or what
 * was thrown. failureOf flattens thrown exceptions into a kind, code and message, so the
 * table-driven tests can compare each row's failure as one value.
 */
#include <company_test_server/company_test_server.h>
#include <gtest/gtest.h>
#include <sodium.h>
#include <zlib.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>

#include "company_server/company_server_client.h"
#include "qt_test_application.h"

using namespace std::chrono_literals;
using nlohmann::ordered_json;

namespace qv {
namespace {

using test::CompanyTestServer;
using test::ScriptedReply;

// Every byte of the seed is 7, so the key pair is the same on every run, and each server built
// from it trusts the same public key.
DeviceKeyPair testKey() {
    std::array<std::uint8_t, 32> seed{};
    seed.fill(7);
    return DeviceKeyPair::fromSeed(seed);
}

// What a failed post threw, as one comparable value.
struct Failure {
    // code is filled only for a refusal. message is empty only when nothing was thrown.
    std::string kind;  // "unreachable", "refusal", "none" or "other"
    std::string code;
    std::string message;
};

// The two server exception types are tried before std::exception, so a refusal and an unreachable
// server stay apart even if they derive from it. A normal return gives kind "none", so a test that
// expects a failure fails on a readable mismatch rather than on an escaped exception.
Failure failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ServerUnreachable& e) {
        return {"unreachable", "", e.message()};
    } catch (const ServerRefusal& e) {
        return {"refusal", e.code(), e.message()};
    } catch (const std::exception& e) {
        return {"other", "", e.what()};
    }
    return {"none", "", ""};
}

// A server that accepts this key's signatures on any path and answers {"ok":true} where nothing is
// scripted: these tests look at the transport, not at the endpoints.
CompanyTestServer::Options transportOptions(const DeviceKeyPair& key) {
    CompanyTestServer::Options options;
    options.trustedClientKey = key.publicKey();
    return options;
}

// The server is held on the heap so the fixture can bind a lasting reference to it. Tests that
// need a fresh server per row call this too.
std::unique_ptr<CompanyTestServer> makeTransportServer(const DeviceKeyPair& key) {
    auto server = std::make_unique<CompanyTestServer>(transportOptions(key));
    server->handleOthers([](const ordered_json&) { return ordered_json::object(); });
    return server;
}

class CompanyServerClientTest : public testing::Test {
protected:
    // The three limits are, as the timing tests use them, for connecting, for waiting for the
    // headers and for reading the body.
    CompanyServerClient makeClient(TransportLimits limits = {2000ms, 2000ms, 2000ms}) const {
        return CompanyServerClient(
            identity, key,
            CompanyServerSettings::fromValues(server.baseAddress().toString().toStdString(),
                                              server.publicKeyBase64()),
            "0.1.14", limits);
    }

    // Posts with a client that is gone before the reply arrives: the post must not need it.
    ordered_json post(const std::string& path, const ordered_json& fields,
                      TransportLimits limits = {2000ms, 2000ms, 2000ms}) {
        // The client from makeClient is a temporary that is destroyed at the end of this
        // statement, before runTask drives the task. So every test that goes through post also
        // checks that the coroutine keeps nothing that points into the client.
        QCoro::Task<ordered_json> task = makeClient(limits).post(path, fields);
        return test::runTask(std::move(task));
    }

    Failure postFailure(const ordered_json& fields = ordered_json::object(),
                        TransportLimits limits = {2000ms, 2000ms, 2000ms}) {
        // Always posts to /v1/test, so the answer is the next scripted reply or the server's
        // default.
        return failureOf([&] { post("/v1/test", fields, limits); });
    }

    // Declaration order matters here. key must be initialized before serverOwner, because
    // makeTransportServer reads it. server binds to *serverOwner, so it must come after
    // serverOwner.
    DeviceKeyPair key = testKey();
    DeviceIdentity identity{"0123456789abcdef0123456789abcdef", "test-host"};
    std::unique_ptr<CompanyTestServer> serverOwner = makeTransportServer(key);
    CompanyTestServer& server = *serverOwner;
};

// Comparing dumped text catches changes in member order, and it catches an integer turned into a
// float (1 versus 1.0), which json equality would accept.
std::string jsonText(const ordered_json& value) {
    return value.dump();
}

TEST_F(CompanyServerClientTest, BodyKeepsFieldOrderWithNonceLastAndIsSignedByTheDevice) {
    // The members are given as b before a, and a is a float, to show that the body keeps the
    // caller's order and writes 1.0 rather than 1.
    const ordered_json reply = post("/v1/test", ordered_json{{"b", 2}, {"a", 1.0}});

    ASSERT_EQ(server.requests().size(), 1u);
    const test::ReceivedRequest& request = server.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/v1/test");
    EXPECT_EQ(request.contentType, "application/json; charset=utf-8");
    // The nonce must be exactly 32 lowercase hex characters.
    EXPECT_TRUE(std::regex_match(request.nonce, std::regex("[0-9a-f]{32}"))) << request.nonce;
    // The exact text pins the compact dump with no spaces, the caller's members first and the
    // fresh nonce appended as the last member.
    EXPECT_EQ(request.body.toStdString(), R"({"b":2,"a":1.0,"nonce":")" + request.nonce + R"("})");

    // The device signs: request label, path, one line feed, the body.
    ASSERT_TRUE(request.signatureHeader.has_value());
    EXPECT_EQ(request.signatureHeader->size(), 88);  // Base64 of 64 bytes, with padding
    const QByteArray signature = QByteArray::fromBase64(*request.signatureHeader);
    const std::string covered = "KV-REQUEST-1\n/v1/test\n" + request.body.toStdString();
    // libsodium returns 0 only when the detached signature matches the message and the key.
    // Checking here, apart from the server's own signatureValid below, keeps the test from resting
    // on the server's verifier alone.
    EXPECT_EQ(crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                          reinterpret_cast<const unsigned char*>(covered.data()),
                                          covered.size(), key.publicKey().data()),
              0);
    EXPECT_TRUE(request.signatureValid);
    // The default reply comes back with an added "_nonce" member that holds the nonce sent in the
    // request.
    EXPECT_EQ(reply.value("_nonce", ""), request.nonce);
}

TEST_F(CompanyServerClientTest, CallersNonceMemberIsReplacedByTheFreshOneAtTheEnd) {
    // The caller's "nonce" is first and "a" comes after it. The expected body below shows that the
    // caller's member is removed from its place and the fresh nonce is appended at the end, not
    // written over in place.
    post("/v1/test", ordered_json{{"nonce", "mine"}, {"a", 1}});
    ASSERT_EQ(server.requests().size(), 1u);
    const test::ReceivedRequest& request = server.requests()[0];
    EXPECT_NE(request.nonce, "mine");
    EXPECT_EQ(request.body.toStdString(), R"({"a":1,"nonce":")" + request.nonce + R"("})");
}

TEST_F(CompanyServerClientTest, SessionBoundBodyStartsWithTheSessionFields) {
    const CompanyServerClient client = makeClient();
    // sessionFields builds the four session members in a fixed order, taking device_id from the
    // client's identity rather than from the arguments. Members the caller adds afterwards follow
    // them, and the nonce still goes last.
    ordered_json fields = client.sessionFields("lic-9", "ayse", "sess-1");
    fields["model_id"] = "m-1";
    test::runTask(client.post("/v1/models/delete", fields));

    ASSERT_EQ(server.requests().size(), 1u);
    const ordered_json sent = ordered_json::parse(server.requests()[0].body.toStdString());
    std::vector<std::string> keys;
    for (const auto& [name, value] : sent.items()) {
        keys.push_back(name);
    }
    EXPECT_EQ(keys,
              (std::vector<std::string>{"license", "user", "device_id", "session", "model_id", "nonce"}));
    EXPECT_EQ(sent["license"], "lic-9");
    EXPECT_EQ(sent["user"], "ayse");
    EXPECT_EQ(sent["device_id"], identity.id());
    EXPECT_EQ(sent["session"], "sess-1");
}

TEST_F(CompanyServerClientTest, EveryRequestCarriesAFreshNonce) {
    const ordered_json first = post("/v1/test", ordered_json::object());
    const ordered_json second = post("/v1/test", ordered_json::object());
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_NE(server.requests()[0].nonce, server.requests()[1].nonce);
    EXPECT_EQ(first["_nonce"], server.requests()[0].nonce);
    EXPECT_EQ(second["_nonce"], server.requests()[1].nonce);
    // newNonce is static, so the two calls need no client. Two calls must differ.
    EXPECT_NE(CompanyServerClient::newNonce(), CompanyServerClient::newNonce());
}

// As long as the body is signed and ok is true, the HTTP status is ignored, so 500 and 404 come
// back the same as 200. A "nonce" member in a success reply is neither checked nor removed.
TEST_F(CompanyServerClientTest, AcceptedRepliesComeBackAsSentWithTheRequestNonce) {
    struct Row {
        const char* name;
        int status;
        std::string body;
    };
    const Row rows[] = {
        {"plain", 200, R"({"ok":true,"n":1,"r":1.0,"s":"ş","list":[1,2]})"},
        {"status 500 is not looked at", 500, R"({"ok":true,"n":1,"r":1.0,"s":"ş","list":[1,2]})"},
        {"status 404 is not looked at", 404, R"({"ok":true,"n":1,"r":1.0,"s":"ş","list":[1,2]})"},
        {"ok placed last, foreign nonce ignored on success", 200,
         R"({"n":1,"r":1.0,"s":"ş","list":[1,2],"nonce":"x","ok":true})"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedReply reply;
        reply.status = row.status;
        reply.body = row.body;
        server.script(reply);
        const ordered_json got = post("/v1/test", ordered_json::object());
        ordered_json expected = ordered_json::parse(row.body);
        // The expected value is the parsed body with "_nonce" appended after its own members. In
        // the last row it therefore holds both "nonce":"x" and "_nonce".
        expected["_nonce"] = server.requests().back().nonce;
        EXPECT_EQ(jsonText(got), jsonText(expected));
        // Integer and float members must keep their JSON types through parsing and through the
        // copy that adds "_nonce".
        EXPECT_TRUE(got["n"].is_number_integer());
        EXPECT_TRUE(got["r"].is_number_float());
    }
}

// Every row must fail as unreachable, never as a refusal. Rows with no signature header share one
// message, and rows whose signature was made with another key or over another path share a second.
// Rows whose signature cannot be decoded, or whose signed body is not a readable JSON object,
// share a third. The 302 row shows that a redirect is not followed.
TEST_F(CompanyServerClientTest, UntrustedOrUnreadableRepliesAreUnreachable) {
    struct Row {
        const char* name;
        ScriptedReply::Signing signing;
        std::string body;
        int status;
        const char* message;
    };
    const std::string good = R"({"ok":true})";
    const Row rows[] = {
        {"no signature header", ScriptedReply::Signing::Missing, good, 200,
         "yanıt firma sunucusundan gelmedi"},
        {"redirect without signature", ScriptedReply::Signing::Missing, good, 302,
         "yanıt firma sunucusundan gelmedi"},
        {"signed by another key", ScriptedReply::Signing::ForeignKey, good, 200, "sunucunun imzası geçersiz"},
        {"signed over another path", ScriptedReply::Signing::OtherPath, good, 200,
         "sunucunun imzası geçersiz"},
        {"signature not Base64", ScriptedReply::Signing::NotBase64, good, 200, "yanıt okunamadı"},
        {"signature of 63 bytes", ScriptedReply::Signing::ShortSignature, good, 200, "yanıt okunamadı"},
        // Qt's HTTP parser drops a header line with an empty value: it arrives as no header.
        {"empty signature header", ScriptedReply::Signing::Empty, good, 200,
         "yanıt firma sunucusundan gelmedi"},
        {"body is an array", ScriptedReply::Signing::Valid, R"([{"ok":true}])", 200, "yanıt okunamadı"},
        {"body is malformed JSON", ScriptedReply::Signing::Valid, R"({"ok":true)", 200, "yanıt okunamadı"},
        {"body is empty", ScriptedReply::Signing::Valid, "", 200, "yanıt okunamadı"},
        {"body has ill-formed UTF-8", ScriptedReply::Signing::Valid, "{\"ok\":true,\"s\":\"\xC3\x28\"}", 200,
         "yanıt okunamadı"},
        // Nested deep enough to overflow the stack when built or copied (adding "_nonce" copies it).
        {"signed body nested too deeply", ScriptedReply::Signing::Valid,
         "{\"ok\":true,\"deep\":" + std::string(100000, '[') + std::string(100000, ']') + ",\"x\":1}", 200,
         "yanıt okunamadı"},
        {"signed refusal nested too deeply", ScriptedReply::Signing::Valid,
         "{\"ok\":false,\"nonce\":\"\",\"error\":" + std::string(100000, '[') + std::string(100000, ']') +
             "}",
         200, "yanıt okunamadı"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedReply reply;
        reply.signing = row.signing;
        reply.body = row.body;
        reply.status = row.status;
        server.script(reply);
        const Failure failure = postFailure();
        EXPECT_EQ(failure.kind, "unreachable");
        EXPECT_EQ(failure.message, row.message);
    }
}

// gzip of `text`, as a server would compress its reply.
QByteArray gzipped(const std::string& text) {
    z_stream stream{};
    // zlib's window bits of 15 + 16 select the gzip wrapper rather than raw zlib. EXPECT is used
    // instead of ASSERT because an ASSERT cannot appear in a function that returns a value.
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound sizes the buffer for the whole input, so the single deflate call with Z_FINISH
    // below must reach Z_STREAM_END. The buffer is then cut to total_out.
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, text.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    return out;
}

TEST_F(CompanyServerClientTest, RepliesAreAskedForUncompressedAndAnEncodedReplyIsAConnectionFailure) {
    // A reply the server signed before compressing it: Qt would decompress it on its own and the
    // signature would check out over bytes that never crossed the wire. It is refused instead.
    const std::string body = R"({"ok":true,"a":")" + std::string(4000, 'x') + R"("})";
    // Answers `path` with `wire` as the bytes sent, in `encoding`, signed over `body`.
    const auto answer = [&](const std::string& path, const QByteArray& encoding, const QByteArray& wire) {
        // The signature covers the uncompressed body, not the bytes on the wire. So the client
        // could only accept the reply by decompressing it first.
        const QByteArray signature = QByteArray::fromStdString(server.sign(path, body));
        server.route("POST", path, [encoding, wire, signature](const test::ReceivedRequest&) {
            test::RawReply reply;
            reply.headers = {{"Content-Type", "application/json; charset=utf-8"},
                             {"X-KV-Signature", signature},
                             {"Content-Encoding", encoding}};
            reply.body = wire;
            return reply;
        });
    };
    // The same gzip bytes are sent under each encoding label. Each one must be refused with Qt's
    // "Unsupported content encoding" text, whether or not the bytes match the label.
    for (const QByteArray& encoding : {QByteArray("gzip"), QByteArray("deflate"), QByteArray("br")}) {
        SCOPED_TRACE(encoding.toStdString());
        const std::string path = "/v1/encoded-" + encoding.toStdString();
        answer(path, encoding, gzipped(body));
        const Failure failure = failureOf([&] { post(path, ordered_json::object()); });
        EXPECT_EQ(failure.kind, "unreachable");
        EXPECT_EQ(failure.message, "bağlantı kurulamadı (Unsupported content encoding)");
    }

    // The identity encoding, named, is the plain body.
    answer("/v1/identity", "identity", QByteArray::fromStdString(body));
    EXPECT_EQ(post("/v1/identity", ordered_json::object()).value("a", "").size(), 4000u);

    // There are four requests: the three encoded ones and the identity one. Every one of them,
    // including the refused ones, must have asked for the identity encoding.
    ASSERT_EQ(server.requests().size(), 4u);
    for (const test::ReceivedRequest& request : server.requests()) {
        // The server records header names in lower case, so the lookup uses "accept-encoding".
        const auto acceptEncoding = request.headers.find("accept-encoding");
        ASSERT_NE(acceptEncoding, request.headers.end());
        EXPECT_EQ(acceptEncoding->second, QByteArray("identity"));
    }
}

// A refusal is accepted only when its "nonce" equals the request's nonce or is the empty string. A
// missing, null, numeric or foreign nonce makes the reply unreachable. Any ok other than boolean
// true counts as a refusal, including a missing ok, the text "true" and the number 1. A missing
// error or message, or a numeric one, is reported as its JSON dump: "null" or "42".
TEST_F(CompanyServerClientTest, RefusalsMustBelongToTheRequest) {
    // How the refusal's "nonce" member is made from the request's nonce.
    enum class NonceForm { Same, Empty, Foreign, Missing, Null, Number };
    struct Row {
        const char* name;
        std::string members;  // the members after "nonce" (or on their own when it is missing)
        NonceForm nonce;
        Failure expected;
    };
    const Row rows[] = {
        {"matching nonce",
         R"("ok":false,"error":"bad_login","message":"Şifre yanlış.")",
         NonceForm::Same,
         {"refusal", "bad_login", "Şifre yanlış."}},
        {"empty nonce",
         R"("ok":false,"error":"sign_in_again","message":"Yeniden girin.")",
         NonceForm::Empty,
         {"refusal", "sign_in_again", "Yeniden girin."}},
        {"no error nor message", R"("ok":false)", NonceForm::Empty, {"refusal", "null", "null"}},
        {"no ok member at all", R"("error":"x","message":"y")", NonceForm::Same, {"refusal", "x", "y"}},
        {"ok is the text true",
         R"("ok":"true","error":"x","message":"y")",
         NonceForm::Empty,
         {"refusal", "x", "y"}},
        {"ok is the number 1", R"("ok":1,"error":"x","message":"y")", NonceForm::Same, {"refusal", "x", "y"}},
        {"numeric code",
         R"("ok":false,"error":42,"message":null)",
         NonceForm::Same,
         {"refusal", "42", "null"}},
        {"nonce of another request",
         R"("ok":false,"error":"x","message":"y")",
         NonceForm::Foreign,
         {"unreachable", "", "sunucunun yanıtı bu isteğe ait değil"}},
        {"no nonce member",
         R"("ok":false,"error":"x","message":"y")",
         NonceForm::Missing,
         {"unreachable", "", "sunucunun yanıtı bu isteğe ait değil"}},
        {"null nonce",
         R"("ok":false,"error":"x","message":"y")",
         NonceForm::Null,
         {"unreachable", "", "sunucunun yanıtı bu isteğe ait değil"}},
        {"numeric nonce",
         R"("ok":false,"error":"x","message":"y")",
         NonceForm::Number,
         {"unreachable", "", "sunucunun yanıtı bu isteğe ait değil"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedReply reply;
        // The row is captured by value because the body is built later, from the request the
        // server receives, so the Same form can echo that request's nonce.
        reply.makeBody = [row](const test::ReceivedRequest& request) {
            switch (row.nonce) {
                case NonceForm::Same:
                    return R"({"nonce":")" + request.nonce + "\"," + row.members + "}";
                case NonceForm::Empty:
                    return R"({"nonce":"",)" + row.members + "}";
                case NonceForm::Foreign:
                    // This nonce has the shape of a real nonce but is not the one sent, so only
                    // the equality check can reject it.
                    return R"({"nonce":"00000000000000000000000000000000",)" + row.members + "}";
                case NonceForm::Missing:
                    return "{" + row.members + "}";
                case NonceForm::Null:
                    return R"({"nonce":null,)" + row.members + "}";
                case NonceForm::Number:
                    return R"({"nonce":7,)" + row.members + "}";
            }
            // Unreachable for the six listed forms. It keeps every path of the lambda returning a
            // string.
            return std::string();
        };
        server.script(reply);
        const Failure failure = postFailure();
        EXPECT_EQ(failure.kind, row.expected.kind);
        EXPECT_EQ(failure.code, row.expected.code);
        EXPECT_EQ(failure.message, row.expected.message);
    }
}

TEST_F(CompanyServerClientTest, ReplyOfExactlyOneMebibyteIsAcceptedAndOneByteMoreIsNot) {
    const std::string head = R"({"ok":true,"pad":")";
    const std::string tail = R"("})";
    // head has 18 characters and tail has 2, so the padding is 1,048,576 − 20 = 1,048,556 'x'
    // characters and the whole body is exactly 1 MiB.
    const std::string exact = head + std::string(1'048'576 - head.size() - tail.size(), 'x') + tail;
    ASSERT_EQ(exact.size(), 1'048'576u);
    ScriptedReply accepted;
    accepted.body = exact;
    server.script(accepted);
    // The returned "pad" must hold all 1,048,556 characters, so a body of exactly the cap is read
    // whole.
    EXPECT_EQ(post("/v1/test", ordered_json::object())["pad"].get_ref<const std::string&>().size(),
              exact.size() - head.size() - tail.size());

    // One byte more fails before the signature is looked at (it is a bad one here).
    ScriptedReply tooLarge;
    tooLarge.body = head + std::string(1'048'577 - head.size() - tail.size(), 'x') + tail;
    // This reply is one byte over the cap and is also signed with a foreign key. It gets the same
    // message as a missing signature, not the bad-signature one, which shows that the size check
    // comes first.
    tooLarge.signing = ScriptedReply::Signing::ForeignKey;
    server.script(tooLarge);
    const Failure failure = postFailure();
    EXPECT_EQ(failure.kind, "unreachable");
    EXPECT_EQ(failure.message, "yanıt firma sunucusundan gelmedi");
}

TEST_F(CompanyServerClientTest, EndlessReplyIsCutOffNearTheCapWhileReading) {
    // 256 MiB is offered. The read limit is raised to 10 s so that the size cap, not the timer,
    // has to stop the read.
    constexpr qint64 kOffered = 256LL * 1024 * 1024;
    ScriptedReply reply;
    reply.streamFillerBytes = kOffered;
    server.script(reply);
    const Failure failure = postFailure(ordered_json::object(), {2000ms, 2000ms, 10000ms});
    EXPECT_EQ(failure.kind, "unreachable");
    EXPECT_EQ(failure.message, "yanıt firma sunucusundan gelmedi");
    // Socket buffers hold some megabytes on their own; reading everything would take all 256.
    EXPECT_LT(server.streamedBytes(), 48LL * 1024 * 1024);
}

// Each row gets its own server, so stalled connections or unanswered scripts cannot spill into the
// fixture's server. With all limits at 300 ms and the server's delays at 1500 ms, an elapsed time
// under 1400 ms shows that the client's limit ended the wait, not the server finally answering.
TEST_F(CompanyServerClientTest, EachStepOverItsTimeLimitGivesNoAnswer) {
    struct Row {
        const char* name;
        std::function<void(CompanyTestServer&)> arrange;
    };
    const Row rows[] = {
        {"connection never completes", [](CompanyTestServer& s) { s.stallConnections(); }},
        {"request read, never answered",
         [](CompanyTestServer& s) {
             ScriptedReply r;
             r.neverAnswer = true;
             s.script(r);
         }},
        {"headers too late",
         [](CompanyTestServer& s) {
             ScriptedReply r;
             r.delayBeforeHeaders = 1500ms;
             s.script(r);
         }},
        {"body stalls after the headers",
         [](CompanyTestServer& s) {
             ScriptedReply r;
             // Three body bytes arrive, then the stream stalls, so the read limit rather than the
             // header limit has to fire.
             r.bytesBeforeStall = 3;
             r.delayBeforeRest = 1500ms;
             s.script(r);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::unique_ptr<CompanyTestServer> ownServer = makeTransportServer(key);
        CompanyTestServer& own = *ownServer;
        row.arrange(own);
        const CompanyServerClient client(
            identity, key,
            CompanyServerSettings::fromValues(own.baseAddress().toString().toStdString(),
                                              own.publicKeyBase64()),
            "0.1.14", {300ms, 300ms, 300ms});
        QElapsedTimer clock;
        clock.start();
        const Failure failure =
            failureOf([&] { test::runTask(client.post("/v1/test", ordered_json::object())); });
        EXPECT_EQ(failure.kind, "unreachable");
        EXPECT_EQ(failure.message, "sunucu yanıt vermedi");
        EXPECT_LT(clock.elapsed(), 1400);
    }
}

TEST_F(CompanyServerClientTest, EveryStepHasItsOwnLimit) {
    // Headers after 900 ms and the rest of the body 900 ms later: 1.8 s in all, each step under 1.5 s.
    ScriptedReply reply;
    reply.delayBeforeHeaders = 900ms;
    reply.bytesBeforeStall = 4;
    reply.delayBeforeRest = 900ms;
    reply.body = R"({"ok":true,"late":1})";
    server.script(reply);
    // Each wait of 900 ms fits its 1500 ms limit, but 1800 ms in total would not. Success shows
    // that the limits are not one timer for the whole request.
    EXPECT_EQ(post("/v1/test", ordered_json::object(), {1500ms, 1500ms, 1500ms})["late"], 1);

    // A slow answer is bounded by the waiting limit alone, not by the (short) connecting limit.
    ScriptedReply slowAnswer;
    slowAnswer.delayBeforeHeaders = 900ms;
    server.script(slowAnswer);
    // Only the waiting limit, 3000 ms, covers the 900 ms delay. The 500 ms connecting and reading
    // limits must not apply to it.
    EXPECT_EQ(post("/v1/test", ordered_json::object(), {500ms, 3000ms, 500ms})["ok"], true);
}

TEST_F(CompanyServerClientTest, TimedOutRequestClosesItsConnection) {
    ScriptedReply reply;
    reply.neverAnswer = true;
    server.script(reply);
    EXPECT_EQ(postFailure(ordered_json::object(), {300ms, 300ms, 300ms}).message, "sunucu yanıt vermedi");
    QElapsedTimer clock;
    clock.start();
    // The server sees the close asynchronously, so events are pumped for up to 3 s until it counts
    // one closed connection.
    while (server.closedConnections() < 1 && clock.elapsed() < 3000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    EXPECT_EQ(server.closedConnections(), 1);
}

TEST_F(CompanyServerClientTest, InputOutputFailuresNameTheirCauseWithoutAddresses) {
    struct Row {
        const char* name;
        std::function<QUrl()> address;
    };
    const Row rows[] = {
        {"connection refused",
         [] {
             // Listening on port 0 takes a free port from the system. Closing it right away leaves
             // an address where a connection should be refused.
             QTcpServer closed;
             closed.listen(QHostAddress::LocalHost, 0);
             const quint16 port = closed.serverPort();
             closed.close();
             return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port));
         }},
        {"connection dropped without a reply",
         [this] {
             // Qt sends a request again, a few times, when a fresh connection closes before any
             // reply byte; every attempt is dropped here.
             for (int attempt = 0; attempt < 8; ++attempt) {
                 ScriptedReply r;
                 r.closeAbruptly = true;
                 server.script(r);
             }
             return server.baseAddress();
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Whatever the cause, the message must keep the fixed prefix with a non-empty cause in
        // brackets, and must not contain a scheme or the host address.
        const CompanyServerClient client(
            identity, key,
            CompanyServerSettings::fromValues(row.address().toString().toStdString(),
                                              server.publicKeyBase64()),
            "0.1.14", {2000ms, 2000ms, 2000ms});
        const Failure failure =
            failureOf([&] { test::runTask(client.post("/v1/test", ordered_json::object())); });
        EXPECT_EQ(failure.kind, "unreachable");
        EXPECT_EQ(failure.message.rfind("bağlantı kurulamadı (", 0), 0u) << failure.message;
        EXPECT_EQ(failure.message.back(), ')');
        EXPECT_GT(failure.message.size(), std::string("bağlantı kurulamadı ()").size());
        EXPECT_EQ(failure.message.find("://"), std::string::npos);
        EXPECT_EQ(failure.message.find("127.0.0.1"), std::string::npos);
    }
}

TEST_F(CompanyServerClientTest, PathsAreResolvedAgainstTheBaseAddress) {
    // The base has an "api/" path, but a leading "/" in the request path replaces it under URL
    // resolution. The server therefore sees /v1/models/list and not /api/v1/models/list.
    const QString base = server.baseAddress().toString() + QStringLiteral("api/");
    const CompanyServerClient client(
        identity, key, CompanyServerSettings::fromValues(base.toStdString(), server.publicKeyBase64()),
        "0.1.14", {2000ms, 2000ms, 2000ms});
    test::runTask(client.post("/v1/models/list", ordered_json::object()));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].path, "/v1/models/list");
}

TEST_F(CompanyServerClientTest, UnusableSettingsFailEveryRequestWithoutSending) {
    // An ftp address makes the settings unusable. Every post must then fail with the settings' own
    // problem text, and nothing may reach the server.
    CompanyServerSettings settings =
        CompanyServerSettings::fromValues("ftp://example.com/", server.publicKeyBase64());
    ASSERT_FALSE(settings.usable());
    const CompanyServerClient client(identity, key, settings, "0.1.14");
    const Failure failure =
        failureOf([&] { test::runTask(client.post("/v1/test", ordered_json::object())); });
    EXPECT_EQ(failure.kind, "unreachable");
    EXPECT_EQ(failure.message, settings.problem);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(CompanyServerClientTest, CallerMistakesAreNotServerErrors) {
    const CompanyServerClient client = makeClient();
    // A non-object field set, and a path starting with "//" that would resolve to another host,
    // both throw invalid_argument before anything is sent, rather than being reported as a server
    // failure.
    EXPECT_THROW(test::runTask(client.post("/v1/test", ordered_json::array({1}))), std::invalid_argument);
    EXPECT_THROW(test::runTask(client.post("//elsewhere.example/v1/test", ordered_json::object())),
                 std::invalid_argument);
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace qv
