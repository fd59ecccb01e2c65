// The session controller against the company test server, with a temporary account store.
#include <company_test_server/company_test_server.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "company_server/account_store.h"
#include "company_server/session_controller.h"
#include "qt_test_application.h"

using namespace std::chrono_literals;
using nlohmann::ordered_json;

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::CompanyTestServer;
using test::ScriptedReply;

// The password has non-ASCII letters, and the tests compare it byte for byte against the login
// body sent and search for it in account.json.
const std::string kPassword = "kırmızı-gemi-7";

// Each test gets a fresh temporary directory, account store and test server. The server holds one
// account that accepts kPassword. `states` collects every state that any controller made by
// makeController reports through `changed`, in order.
class SessionControllerTest : public testing::Test {
protected:
    SessionControllerTest() {
        test::TestAccount account;
        account.firm = "DEMO";
        account.license = "lic-demo";
        account.customer = "Demo Tersanesi";
        account.user = "ayse";
        account.name = "Ayşe Kaya";
        account.role = "admin";
        account.notes = "lead";
        server.addAccount(account, kPassword);
    }

    // Every controller shares the fixture's store and device identity and takes its device key
    // from the store. Its app version "0.1.14" is the one the login body must carry, and the rows
    // below that delay a reply by 2500ms go past the 1500ms durations given here.
    std::unique_ptr<SessionController> makeController() {
        const DeviceKeyPair key = test::runTask(store.deviceKey(identity));
        CompanyServerClient client(
            identity, key,
            CompanyServerSettings::fromValues(server.baseAddress().toString().toStdString(),
                                              server.publicKeyBase64()),
            "0.1.14", {1500ms, 1500ms, 1500ms});
        auto controller = std::make_unique<SessionController>(std::move(client), store);
        // The lambda reads the state at each `changed` signal, so the tests can compare the exact
        // order of states a call went through, not just the final one.
        QObject::connect(controller.get(), &SessionController::changed,
                         [this, c = controller.get()] { states.push_back(c->state()); });
        return controller;
    }

    // Signs in once with a first controller, so that account.json holds a remember token.
    void signInOnce() {
        // The first controller is destroyed when this helper returns. Its login has already
        // written a remember token to account.json through the shared store, which later
        // controllers find on start().
        auto first = makeController();
        test::runTask(first->login("DEMO", "ayse", kPassword));
        // A fatal assertion here only leaves this helper, not the calling test, so a failed
        // sign-in shows up as later failures too.
        ASSERT_EQ(first->state(), SessionState::active);
        // Cleared so that the states seen afterwards belong only to the controller under test.
        states.clear();
    }

    // Reads back what the store holds for this identity: nullopt when nothing is stored.
    std::optional<StoredAccount> stored() { return test::runTask(store.account(identity)); }

    QTemporaryDir temp;
    // Members start in declaration order: `file` needs `temp`'s path and `store` needs `file`, so
    // they must keep this order.
    fs::path file = fs::path(temp.path().toStdString()) / "account.json";
    AccountStore store{file};
    // The device field of a token must match this identity; the login table swaps it for 64 'f'
    // characters to get a token for another device.
    DeviceIdentity identity{std::string(64, 'c'), "test-host"};
    CompanyTestServer server{CompanyTestServer::Options{}};
    std::vector<SessionState> states;
};

// Every start without a usable remember token must go straight to needsLogin with one change and
// no message or refusal. A prior account without a token still fills in firm and user for the
// form.
TEST_F(SessionControllerTest, StartWithoutRememberTokenGoesToTheFormWithoutAsking) {
    struct Row {
        const char* name;
        std::function<void(const fs::path&)> arrange;
        std::string firm, user;
    };
    // A corrupt file and a JSON array are both read as no account at all, so firm and user stay
    // empty, just as when the file is missing.
    const Row rows[] = {
        {"no account.json", [](const fs::path&) {}, "", ""},
        {"account.json is corrupt", [](const fs::path& f) { std::ofstream(f) << "{\"firm\": \"DE"; }, "", ""},
        {"account.json is an array", [](const fs::path& f) { std::ofstream(f) << "[1,2]"; }, "", ""},
        {"account after a sign-out",
         [this](const fs::path&) { test::runTask(store.setAccount(identity, "DEMO", "ayse", std::nullopt)); },
         "DEMO", "ayse"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // std::filesystem::remove returns false on a missing file instead of throwing, so each row
        // starts with no account.json.
        fs::remove(file);
        row.arrange(file);
        states.clear();
        auto controller = makeController();
        // Before start() the state is `starting`, and no signal has fired yet, since `states` ends
        // up holding only needsLogin.
        EXPECT_EQ(controller->state(), SessionState::starting);
        test::runTask(controller->start());
        EXPECT_EQ(controller->state(), SessionState::needsLogin);
        EXPECT_EQ(controller->message(), std::nullopt);
        EXPECT_EQ(controller->refusal(), std::nullopt);
        EXPECT_EQ(controller->firm(), row.firm);
        EXPECT_EQ(controller->username(), row.user);
        EXPECT_FALSE(controller->hasRemember());
        EXPECT_EQ(states, std::vector<SessionState>{SessionState::needsLogin});
    }
    // Checked once after the loop: across all four rows the server never got a resume request.
    EXPECT_EQ(server.requestCount("/v1/resume"), 0);
}

TEST_F(SessionControllerTest, StartResumesWithTheRememberToken) {
    // A new controller finds the token left by signInOnce and resumes with one /v1/resume request,
    // going through signingIn to active.
    signInOnce();
    auto controller = makeController();
    test::runTask(controller->start());
    EXPECT_EQ(controller->state(), SessionState::active);
    ASSERT_TRUE(controller->token());
    EXPECT_EQ(controller->token()->user, "ayse");
    // The token's `account` carries the fixture's license value, and `notes` carries the account's
    // notes, not the role.
    EXPECT_EQ(controller->token()->account, "lic-demo");
    EXPECT_EQ(controller->token()->notes, "lead");
    EXPECT_EQ(states, (std::vector<SessionState>{SessionState::signingIn, SessionState::active}));
    EXPECT_EQ(server.requestCount("/v1/resume"), 1);
}

// Each row ends on the form with firm and user kept. Only the refusals that force a new sign-in
// (sign_in_again, not_signed_in, bad_login), and only when bound to this request, drop the
// remember token. Every other failure keeps it, and a timeout or a bad signature leaves no refusal
// code.
TEST_F(SessionControllerTest, ResumeFailuresEndOnTheFormAndDropTheTokenOnlyForSignInRefusalsOfThisRequest) {
    struct Row {
        const char* name;
        std::function<void(CompanyTestServer&)> arrange;
        std::optional<std::string> message;
        std::optional<std::string> refusal;
        bool rememberKept;
    };
    const std::string unreachable = serverUnreachableSentence("sunucu yanıt vermedi");
    const Row rows[] = {
        {"server forgot the token", [](CompanyTestServer& s) { s.endSessionsOf("DEMO", "ayse"); },
         "Bu cihazda yeniden giriş yapmanız gerekiyor.", "sign_in_again", false},
        {"sign_in_again for this request",
         [](CompanyTestServer& s) {
             s.script("/v1/resume", ScriptedReply::refusal("sign_in_again", "Yeniden."));
         },
         "Yeniden.", "sign_in_again", false},
        {"not_signed_in for this request",
         [](CompanyTestServer& s) {
             s.script("/v1/resume", ScriptedReply::refusal("not_signed_in", "Yok."));
         },
         "Yok.", "not_signed_in", false},
        {"bad_login for this request",
         [](CompanyTestServer& s) { s.script("/v1/resume", ScriptedReply::refusal("bad_login", "Hatalı.")); },
         "Hatalı.", "bad_login", false},
        {"sign_in_again bound to no request",
         [](CompanyTestServer& s) {
             // The extra `false` gives the same refusal as two rows above, not bound to the
             // request, and here the token must survive.
             s.script("/v1/resume", ScriptedReply::refusal("sign_in_again", "Yeniden.", false));
         },
         "Yeniden.", "sign_in_again", true},
        {"another refusal",
         [](CompanyTestServer& s) {
             s.script("/v1/resume", ScriptedReply::refusal("user_disabled", "Kapalı."));
         },
         "Kapalı.", "user_disabled", true},
        {"no answer in time",
         [](CompanyTestServer& s) {
             ScriptedReply late;
             // 2500ms before the headers is longer than the 1500ms durations given to the client
             // in makeController, so the client ends with the unreachable message for a missing
             // answer.
             late.delayBeforeHeaders = 2500ms;
             s.script("/v1/resume", late);
         },
         unreachable, std::nullopt, true},
        {"reply signed by another key",
         [](CompanyTestServer& s) {
             ScriptedReply foreign;
             foreign.signing = ScriptedReply::Signing::ForeignKey;
             s.script("/v1/resume", foreign);
         },
         serverUnreachableSentence("sunucunun imzası geçersiz"), std::nullopt, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Signing in again for each row gives a fresh remember token, since an earlier row may
        // have dropped it, and clears `states`.
        signInOnce();
        row.arrange(server);
        auto controller = makeController();
        test::runTask(controller->start());
        EXPECT_EQ(controller->state(), SessionState::needsLogin);
        EXPECT_EQ(controller->token(), std::nullopt);
        EXPECT_EQ(controller->message(), row.message);
        EXPECT_EQ(controller->refusal(), row.refusal);
        // The controller's hasRemember and the stored account checked below must agree in every
        // row.
        EXPECT_EQ(controller->hasRemember(), row.rememberKept);
        EXPECT_EQ(controller->firm(), "DEMO");
        EXPECT_EQ(controller->username(), "ayse");
        const auto account = stored();
        ASSERT_TRUE(account);
        EXPECT_EQ(account->remember.has_value(), row.rememberKept);
    }
}

// Firm and user are trimmed of spaces and tabs before sending, but the case is kept: "demo" goes
// out lowercase, while the controller and the store take the server's "DEMO" from the token.
TEST_F(SessionControllerTest, LoginTrimsFirmAndUserAndKeepsTheServersSpelling) {
    auto controller = makeController();
    test::runTask(controller->start());
    states.clear();
    test::runTask(controller->login("  demo\t", " ayse ", kPassword));
    EXPECT_EQ(states, (std::vector<SessionState>{SessionState::signingIn, SessionState::active}));
    ASSERT_EQ(server.requestCount("/v1/login"), 1);
    // The last recorded request is the login, since the check above found exactly one.
    const ordered_json sent = ordered_json::parse(server.requests().back().body.toStdString());
    EXPECT_EQ(sent["firm"], "demo");
    EXPECT_EQ(sent["username"], "ayse");
    EXPECT_EQ(sent["password"], kPassword);
    EXPECT_EQ(sent["platform"], "windows");
    EXPECT_EQ(sent["app_version"], "0.1.14");
    // Only the length of the encoded device key is pinned, not its value.
    EXPECT_EQ(sent["device_key"].get<std::string>().size(), 44u);
    EXPECT_EQ(controller->firm(), "DEMO");
    EXPECT_TRUE(controller->hasRemember());
    ASSERT_TRUE(controller->token());
    EXPECT_EQ(controller->token()->firm, "DEMO");
    EXPECT_EQ(controller->token()->name, "Ayşe Kaya");
    EXPECT_TRUE(controller->token()->isAdmin());
    const auto account = stored();
    ASSERT_TRUE(account);
    EXPECT_EQ(account->firm, "DEMO");
    EXPECT_TRUE(account->remember);
    // The password is in the signed request only, never in the store.
    std::ifstream in(file);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content.find(kPassword), std::string::npos);
}

// A field that is empty or only blanks after trimming is refused locally with code bad_request and
// a fixed message. One controller is reused for every row.
TEST_F(SessionControllerTest, LoginWithABlankFieldSendsNothing) {
    struct Row {
        const char* name;
        std::string firm, user, password;
    };
    const Row rows[] = {
        {"user of blanks", "DEMO", "   ", kPassword},
        {"no firm", "", "ayse", kPassword},
        {"no password", "DEMO", "ayse", ""},
    };
    auto controller = makeController();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::runTask(controller->login(row.firm, row.user, row.password));
        EXPECT_EQ(controller->state(), SessionState::needsLogin);
        EXPECT_EQ(controller->message(), "Firma kodu, kullanıcı adı ve şifre gerekli.");
        EXPECT_EQ(controller->refusal(), "bad_request");
    }
    // Checked after all rows: none of them reached the server.
    EXPECT_TRUE(server.requests().empty());
}

// Login replies that do not match the request never open a session, store no remember token and
// give no refusal code. A token for another device or nonce, a token version of 1, 4 or the text
// "2", or a malformed token counts as not belonging to the request. A missing remember counts as
// unreadable, and a foreign key or another path as a bad signature.
TEST_F(SessionControllerTest, LoginRepliesThatDoNotBelongToTheRequestNeverOpenASession) {
    const std::string notOurs = serverUnreachableSentence("sunucunun yanıtı bu isteğe ait değil");
    struct Row {
        const char* name;
        std::function<void(ordered_json&)> alter;
        ScriptedReply::Signing signing = ScriptedReply::Signing::Valid;
        std::string message;
    };
    const Row rows[] = {
        {"token of another device",
         [](ordered_json& r) { r["token"]["device"] = std::string(64, 'f'); },
         {},
         notOurs},
        {"token of another request",
         [](ordered_json& r) { r["token"]["nonce"] = std::string(32, '0'); },
         {},
         notOurs},
        {"token version 1", [](ordered_json& r) { r["token"]["v"] = 1; }, {}, notOurs},
        {"token version 4", [](ordered_json& r) { r["token"]["v"] = 4; }, {}, notOurs},
        {"token version as text", [](ordered_json& r) { r["token"]["v"] = "2"; }, {}, notOurs},
        {"token without customer", [](ordered_json& r) { r["token"].erase("customer"); }, {}, notOurs},
        {"token is not an object", [](ordered_json& r) { r["token"] = "x"; }, {}, notOurs},
        {"reply without remember",
         [](ordered_json& r) { r.erase("remember"); },
         {},
         serverUnreachableSentence("yanıt okunamadı")},
        {"reply signed by another key", [](ordered_json&) {}, ScriptedReply::Signing::ForeignKey,
         serverUnreachableSentence("sunucunun imzası geçersiz")},
        {"reply signed over another path", [](ordered_json&) {}, ScriptedReply::Signing::OtherPath,
         serverUnreachableSentence("sunucunun imzası geçersiz")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove(file);
        ScriptedReply reply;
        // `alter` edits the reply JSON before it is sent and `signing` picks how it is signed, so
        // each row breaks exactly one thing.
        reply.alter = row.alter;
        reply.signing = row.signing;
        server.script("/v1/login", reply);
        auto controller = makeController();
        test::runTask(controller->login("DEMO", "ayse", kPassword));
        EXPECT_EQ(controller->state(), SessionState::needsLogin);
        EXPECT_EQ(controller->token(), std::nullopt);
        EXPECT_EQ(controller->message(), row.message);
        EXPECT_EQ(controller->refusal(), std::nullopt);
        const auto account = stored();
        // Either nothing was stored or the stored account has no remember token.
        EXPECT_TRUE(!account || !account->remember);
    }
}

TEST_F(SessionControllerTest, RefusedLoginShowsTheServersMessage) {
    auto controller = makeController();
    // The message and code shown come from the server's refusal, not from a local check.
    test::runTask(controller->login("DEMO", "ayse", "yanlış"));
    EXPECT_EQ(controller->state(), SessionState::needsLogin);
    EXPECT_EQ(controller->message(), "Firma kodu, kullanıcı adı veya şifre hatalı.");
    EXPECT_EQ(controller->refusal(), "bad_login");
    EXPECT_FALSE(controller->hasRemember());
}

// When `notes` is missing or is not text, it falls back to "write". isAdmin holds only for the
// role spelled exactly "admin": "Admin", "ADMIN" and "user" all give false.
TEST_F(SessionControllerTest, TokenFieldsAndNotesLevelDefault) {
    struct Row {
        const char* name;
        std::function<void(ordered_json&)> alter;
        std::string notes;
        bool admin;
    };
    const Row rows[] = {
        {"as sent", [](ordered_json&) {}, "lead", true},
        {"no notes member", [](ordered_json& r) { r["token"].erase("notes"); }, "write", true},
        {"notes not a text", [](ordered_json& r) { r["token"]["notes"] = 3; }, "write", true},
        {"role Admin", [](ordered_json& r) { r["token"]["role"] = "Admin"; }, "lead", false},
        {"role ADMIN", [](ordered_json& r) { r["token"]["role"] = "ADMIN"; }, "lead", false},
        {"role user", [](ordered_json& r) { r["token"]["role"] = "user"; }, "lead", false},
    };
    // Each row scripts one altered login reply and signs in with a fresh controller against the
    // same account.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedReply reply;
        reply.alter = row.alter;
        server.script("/v1/login", reply);
        auto controller = makeController();
        test::runTask(controller->login("DEMO", "ayse", kPassword));
        ASSERT_TRUE(controller->token());
        EXPECT_EQ(controller->token()->notes, row.notes);
        EXPECT_EQ(controller->token()->isAdmin(), row.admin);
    }
}

// Sign-out always lands on the form with no message and no remember token, in memory and in the
// store, and keeps firm and user for the next login. Only when the server is reachable does its
// session count drop by one.
TEST_F(SessionControllerTest, SignOutEndsTheSessionAndForgetsTheRememberTokenEvenOffline) {
    for (const bool reachable : {true, false}) {
        SCOPED_TRACE(reachable ? "server reachable" : "server unreachable");
        auto controller = makeController();
        test::runTask(controller->login("DEMO", "ayse", kPassword));
        ASSERT_EQ(controller->state(), SessionState::active);
        const int sessionsBefore = server.sessionCount();
        if (!reachable) {
            ScriptedReply dropped;
            dropped.closeAbruptly = true;
            // Logout replies are scripted to close the connection abruptly, so the server's
            // session stays open, yet the local sign-out still completes.
            for (int i = 0; i < 8; ++i) server.script("/v1/logout", dropped);
        }
        test::runTask(controller->signOut());
        EXPECT_EQ(controller->state(), SessionState::needsLogin);
        EXPECT_EQ(controller->message(), std::nullopt);
        EXPECT_FALSE(controller->hasRemember());
        EXPECT_EQ(controller->firm(), "DEMO");
        EXPECT_EQ(controller->username(), "ayse");
        EXPECT_EQ(server.sessionCount(), reachable ? sessionsBefore - 1 : sessionsBefore);
        const auto account = stored();
        ASSERT_TRUE(account);
        EXPECT_FALSE(account->remember);
    }
}

// changePassword returns the message to show, or nullopt on success. Without a session it gives a
// message right away.
TEST_F(SessionControllerTest, ChangePasswordResults) {
    auto controller = makeController();
    EXPECT_EQ(test::runTask(controller->changePassword("a", "bbbbbbbb")), "Oturum yok.");

    test::runTask(controller->login("DEMO", "ayse", kPassword));
    EXPECT_EQ(test::runTask(controller->changePassword("yanlış", "yeni-şifre-1")), "Şimdiki şifre yanlış.");
    // "kısa" is 4 letters (5 bytes in UTF-8), below 8 either way, so it is refused.
    EXPECT_EQ(test::runTask(controller->changePassword(kPassword, "kısa")), "Şifre en az 8 karakter olmalı.");

    // The server makes the change but its answer comes too late: the user is told it failed.
    ScriptedReply late;
    late.delayBeforeHeaders = 2500ms;
    server.script("/v1/password", late);
    EXPECT_EQ(test::runTask(controller->changePassword(kPassword, "yeni-şifre-1")),
              serverUnreachableSentence("sunucu yanıt vermedi"));

    // Using "yeni-şifre-1" as the current password and succeeding shows that the change whose
    // answer came too late did take effect on the server.
    EXPECT_EQ(test::runTask(controller->changePassword("yeni-şifre-1", "yeni-şifre-2")), std::nullopt);
    EXPECT_EQ(controller->state(), SessionState::active);

    // The new password signs in; the old one no longer does.
    auto other = makeController();
    test::runTask(other->login("DEMO", "ayse", kPassword));
    EXPECT_EQ(other->refusal(), "bad_login");
    test::runTask(other->login("DEMO", "ayse", "yeni-şifre-2"));
    EXPECT_EQ(other->state(), SessionState::active);
}

// After dispose() the login still runs to active, but no `changed` signal reaches the listener.
TEST_F(SessionControllerTest, DisposedControllerNotifiesNobody) {
    auto controller = makeController();
    controller->dispose();
    test::runTask(controller->login("DEMO", "ayse", kPassword));
    EXPECT_EQ(controller->state(), SessionState::active);
    EXPECT_TRUE(states.empty());
}

TEST_F(SessionControllerTest, ControllerGoneBeforeTheReplyStopsQuietly) {
    auto controller = makeController();
    ScriptedReply late;
    late.delayBeforeHeaders = 300ms;
    server.script("/v1/login", late);
    // The login task is kept and only run after its controller is destroyed, while the delayed
    // reply is still pending.
    QCoro::Task<> login = controller->login("DEMO", "ayse", kPassword);
    controller.reset();
    test::runTask(std::move(login));
    // No account was stored before, and the abandoned login must not write one.
    EXPECT_FALSE(stored().has_value());
}

}  // namespace
}  // namespace qv
