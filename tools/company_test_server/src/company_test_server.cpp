#include "company_test_server/company_test_server.h"

#include <app_data/safe_file_write.h>
#include <company_server/hex.h>
#include <company_server/random_bytes.h>
#include <company_server/request_signing.h>
#include <company_server/sha256_digest.h>
#include <sodium.h>

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QTimer>
#include <cstring>

#include "company_test_server/test_model_store.h"

namespace qv::test {

namespace {

std::string base64(const std::uint8_t* data, std::size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))
        .toBase64()
        .toStdString();
}

// Covers the response label, the path and the body together, so a signature made for one path does
// not verify for another; the result is the 64-byte detached signature in Base64.
std::string signWith(const std::array<std::uint8_t, 64>& secretKey, const std::string& path,
                     const std::string& body) {
    const std::vector<std::uint8_t> covered = detail::signedBytes(detail::kResponseLabel, path, body);
    std::array<std::uint8_t, 64> signature{};
    crypto_sign_detached(signature.data(), nullptr, covered.data(), covered.size(), secretKey.data());
    return base64(signature.data(), signature.size());
}

// Any status other than 200 gets the generic reason phrase, e.g. 404 gives "HTTP/1.1 404 Status".
QByteArray statusLine(int status) {
    return "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Status") + "\r\n";
}

// An absent file gives nullopt, so a first start creates fresh state. A file that exists but
// cannot be opened throws instead of being taken as absent.
std::optional<std::string> readFile(const std::filesystem::path& path) {
    QFile file(QString::fromStdString(path.string()));
    if (!file.exists()) return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.string());
    return file.readAll().toStdString();
}

// Replaces `path` safely and keeps it readable by its owner only: the files hold password hashes
// and the server's secret key.
void writePrivate(const std::filesystem::path& path, const std::string& content) {
    const QString name = QString::fromStdString(path.string());
    if (!writeFileReplacing(name, QByteArray::fromStdString(content)))
        throw std::runtime_error("cannot write " + path.string());
    QFile::setPermissions(name, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

std::string randomHex(std::size_t bytes) {
    return hex(randomBytes(bytes));
}

// Remember tokens are kept only as their SHA-256 digest in Base64, so the stored state does not
// hold the token a client presents; /v1/resume hashes what it receives and looks that up.
std::string tokenDigest(const std::string& token) {
    const Sha256 sum = digest(std::string_view(token));
    return base64(sum.data(), sum.size());
}

// Lowercases only A–Z, so firm codes match without case for ASCII letters only, e.g. "Demo"
// matches "DEMO".
std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// A missing key or a non-string value yields an empty string, so handlers treat it like an empty
// field instead of throwing.
std::string text(const nlohmann::ordered_json& body, const char* key) {
    const auto member = body.find(key);
    return member != body.end() && member->is_string() ? member->get<std::string>() : std::string();
}

nlohmann::ordered_json accountJson(const TestAccount& a) {
    return {{"firm", a.firm},
            {"license", a.license},
            {"customer", a.customer},
            {"user", a.user},
            {"password_hash", a.passwordHash},
            {"role", a.role},
            {"name", a.name},
            {"notes", a.notes}};
}

// A missing role becomes "user" and a missing notes becomes "write"; a present but non-string
// value becomes empty.
TestAccount accountOf(const nlohmann::ordered_json& j) {
    TestAccount a;
    a.firm = text(j, "firm");
    a.license = text(j, "license");
    a.customer = text(j, "customer");
    a.user = text(j, "user");
    a.passwordHash = text(j, "password_hash");
    a.role = j.contains("role") ? text(j, "role") : "user";
    a.name = text(j, "name");
    a.notes = j.contains("notes") ? text(j, "notes") : "write";
    return a;
}

const char* kNotSignedIn = "Bu cihazda oturum yok; yeniden giriş yapın.";

}  // namespace

struct CompanyTestServer::State {
    std::vector<TestAccount> accounts;
    // {"devices": {id: {"key", "name", "platform"}}, "remember": {digest: {"firm", "user", "device"}},
    //  "sessions": {id: {"firm", "user", "device"}}, and the sections of other endpoints}
    nlohmann::ordered_json data = nlohmann::ordered_json::object();

    // Firm is compared without case and user exactly; the first match wins, and addAccount relies
    // on this to keep each pair once.
    TestAccount* find(const std::string& firm, const std::string& user) {
        for (TestAccount& a : accounts)
            if (lower(a.firm) == lower(firm) && a.user == user) return &a;
        return nullptr;
    }
};

// The body is built when the answer is sent, so it can echo the request's nonce when
// boundToRequest is set; otherwise the nonce is an empty string.
ScriptedReply ScriptedReply::refusal(std::string code, std::string message, bool boundToRequest) {
    ScriptedReply reply;
    reply.makeBody = [code, message, boundToRequest](const ReceivedRequest& request) {
        return nlohmann::ordered_json{{"ok", false},
                                      {"error", code},
                                      {"message", message},
                                      {"nonce", boundToRequest ? request.nonce : std::string()}}
            .dump();
    };
    return reply;
}

std::string hashPassword(const std::string& password) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium did not initialise");
    // The buffer receives the NUL-terminated encoded string, which carries the salt and
    // parameters, so crypto_pwhash_str_verify needs nothing else.
    char hash[crypto_pwhash_STRBYTES];
    // Argon2id with 8 MiB instead of the interactive 64: this server runs on a developer's computer
    // and in parallel tests, where every sign-in verifies a hash; the form of the hash is the same.
    constexpr std::size_t kMemory = 8u << 20;
    if (crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          kMemory) != 0)
        throw std::runtime_error("password hashing ran out of memory");
    return hash;
}

std::string randomPassword() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium did not initialise");
    static const char* letters = "abcdefghjkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    const std::uint32_t count = static_cast<std::uint32_t>(std::strlen(letters));
    std::string password;
    // randombytes_uniform picks without modulo bias; 16 picks from 55 characters.
    for (int i = 0; i < 16; ++i) password += letters[randombytes_uniform(count)];
    return password;
}

CompanyTestServer::CompanyTestServer(Options options) : options_(std::move(options)), state_(new State) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium did not initialise");
    const std::filesystem::path& folder = options_.dataFolder;
    if (!folder.empty()) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) throw std::runtime_error("cannot create " + folder.string() + ": " + error.message());
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
    }

    std::array<std::uint8_t, 32> seed{};
    // The file holds the Base64 seed with a trailing newline that is trimmed. With no data folder,
    // each server gets a fresh random key.
    std::optional<std::string> storedSeed = folder.empty() ? std::nullopt : readFile(folder / "server-key");
    if (storedSeed) {
        const QByteArray decoded = QByteArray::fromBase64(QByteArray::fromStdString(*storedSeed).trimmed());
        // A 32-byte seed is 44 Base64 characters.
        if (decoded.size() != 32) throw std::runtime_error("server-key is not a 32-byte Base64 seed");
        std::copy(decoded.begin(), decoded.end(), seed.begin());
    } else {
        randombytes_buf(seed.data(), seed.size());
        if (!folder.empty()) writePrivate(folder / "server-key", base64(seed.data(), seed.size()) + "\n");
    }
    // Only the seed is stored; the key pair derives from it deterministically, so restarting on
    // the same folder keeps the same public key.
    crypto_sign_seed_keypair(publicKey_.data(), secretKey_.data(), seed.data());
    sodium_memzero(seed.data(), seed.size());
    PublicKey foreignPublic{};
    // A second, unrelated key pair used only for ForeignKey signing; its public half is dropped.
    crypto_sign_keypair(foreignPublic.data(), foreignSecretKey_.data());

    if (!folder.empty()) {
        if (const auto accounts = readFile(folder / "accounts.json")) {
            // Parsing without exceptions yields a discarded value on bad JSON, which fails
            // is_object and throws the format error.
            const auto parsed = nlohmann::ordered_json::parse(*accounts, nullptr, false);
            if (!parsed.is_object() || !parsed.contains("accounts") || !parsed["accounts"].is_array())
                throw std::runtime_error("accounts.json is not {\"accounts\": [...]}");
            for (const auto& entry : parsed["accounts"]) state_->accounts.push_back(accountOf(entry));
        }
        if (const auto stored = readFile(folder / "state.json")) {
            const auto parsed = nlohmann::ordered_json::parse(*stored, nullptr, false);
            if (!parsed.is_object()) throw std::runtime_error("state.json is not a JSON object");
            state_->data = parsed;
        }
    }
    // These three sections are made objects whatever state.json held, because the handlers index
    // and iterate them.
    for (const char* member : {"devices", "remember", "sessions"})
        if (!state_->data.contains(member) || !state_->data[member].is_object())
            state_->data[member] = nlohmann::ordered_json::object();

    addSessionEndpoints();
    // A transport test's server (one trusted key, no sessions) answers every path alike.
    if (!options_.trustedClientKey)
        modelStore_ = std::make_unique<TestModelStore>(
            *this, folder.empty() ? std::filesystem::path() : folder / "models");
    connect(&server_, &QTcpServer::newConnection, this, &CompanyTestServer::onNewConnection);
    if (!server_.listen(QHostAddress::LocalHost, options_.port))
        throw std::runtime_error("the company test server could not listen on 127.0.0.1");
}

// Disconnecting stops queued readyRead and disconnected lambdas that capture this from running
// after destruction; the secret key is then wiped.
CompanyTestServer::~CompanyTestServer() {
    for (auto& [socket, buffer] : pending_) socket->disconnect(this);
    sodium_memzero(secretKey_.data(), secretKey_.size());
}

QUrl CompanyTestServer::baseAddress() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server_.serverPort()));
}

std::string CompanyTestServer::publicKeyBase64() const {
    return base64(publicKey_.data(), publicKey_.size());
}

nlohmann::ordered_json CompanyTestServer::settingsJson() const {
    return {{"base_address", baseAddress().toString().toStdString()}, {"public_key", publicKeyBase64()}};
}

std::string CompanyTestServer::sign(const std::string& path, const std::string& body) const {
    return signWith(secretKey_, path, body);
}

std::string CompanyTestServer::signWithForeignKey(const std::string& path, const std::string& body) const {
    return signWith(foreignSecretKey_, path, body);
}

// Both files are rewritten whole on every change; without a data folder the state lives only in
// memory.
void CompanyTestServer::save() const {
    if (options_.dataFolder.empty()) return;
    nlohmann::ordered_json accounts = nlohmann::ordered_json::array();
    for (const TestAccount& a : state_->accounts) accounts.push_back(accountJson(a));
    writePrivate(options_.dataFolder / "accounts.json",
                 nlohmann::ordered_json{{"accounts", accounts}}.dump(2) + "\n");
    writePrivate(options_.dataFolder / "state.json", state_->data.dump(2) + "\n");
}

// An account with the same firm (in any case) and user is replaced entirely, including the firm's
// spelling.
void CompanyTestServer::addAccount(TestAccount account, const std::string& password) {
    account.passwordHash = hashPassword(password);
    if (TestAccount* existing = state_->find(account.firm, account.user))
        *existing = std::move(account);
    else
        state_->accounts.push_back(std::move(account));
    save();
}

std::optional<TestAccount> CompanyTestServer::account(const std::string& firm,
                                                      const std::string& user) const {
    if (const TestAccount* a = state_->find(firm, user)) return *a;
    return std::nullopt;
}

std::vector<TestAccount> CompanyTestServer::accountsOf(const std::string& firm) const {
    std::vector<TestAccount> result;
    for (const TestAccount& a : state_->accounts)
        if (lower(a.firm) == lower(firm)) result.push_back(a);
    return result;
}

// A later call on the same exact path replaces the earlier handler.
void CompanyTestServer::handle(const std::string& path, Handler handler) {
    handlers_[path] = std::move(handler);
}

// Used for any path without an exact handler; without it such paths get not_found.
void CompanyTestServer::handleOthers(Handler handler) {
    others_ = std::move(handler);
}

// Routes are tried in the order added, and the first whose method and path prefix match answers.
void CompanyTestServer::route(const QByteArray& method, const std::string& pathPrefix, RawHandler handler) {
    routes_.push_back(Route{method, pathPrefix, std::move(handler)});
}

void CompanyTestServer::routeSocket(const QByteArray& method, const std::string& pathPrefix,
                                    SocketHandler handler) {
    socketRoutes_.push_back(SocketRoute{method, pathPrefix, std::move(handler)});
}

// A missing section gives a null JSON value, not an empty object.
nlohmann::ordered_json CompanyTestServer::section(const std::string& name) const {
    const auto found = state_->data.find(name);
    return found == state_->data.end() ? nlohmann::ordered_json() : *found;
}

void CompanyTestServer::setSection(const std::string& name, nlohmann::ordered_json value) {
    state_->data[name] = std::move(value);
    save();
}

// Counts every recorded request whose path matches exactly, including refused and scripted ones.
int CompanyTestServer::requestCount(const std::string& path) const {
    int count = 0;
    for (const ReceivedRequest& r : requests_) count += r.path.toStdString() == path;
    return count;
}

int CompanyTestServer::sessionCount() const {
    return static_cast<int>(state_->data["sessions"].size());
}

int CompanyTestServer::rememberCount() const {
    return static_cast<int>(state_->data["remember"].size());
}

// The session must exist, belong to the device and user the body names, and the account's license
// must equal the body's license; any mismatch is not_signed_in. The session's firm is not compared
// with a firm in the body. The account is returned as a copy.
SessionOwner CompanyTestServer::sessionOf(const nlohmann::ordered_json& body) const {
    const nlohmann::ordered_json& sessions = state_->data["sessions"];
    const std::string id = text(body, "session");
    const auto found = sessions.find(id);
    if (id.empty() || found == sessions.end() || text(*found, "device") != text(body, "device_id") ||
        text(*found, "user") != text(body, "user"))
        throw Refusal("not_signed_in", kNotSignedIn);
    const TestAccount* account = state_->find(text(*found, "firm"), text(*found, "user"));
    if (!account || account->license != text(body, "license")) throw Refusal("not_signed_in", kNotSignedIn);
    return SessionOwner{id, text(body, "device_id"), *account};
}

// Removes the user's sessions and remember tokens on every device, matching the firm without case.
void CompanyTestServer::endSessionsOf(const std::string& firm, const std::string& user) {
    for (const char* member : {"sessions", "remember"}) {
        nlohmann::ordered_json kept = nlohmann::ordered_json::object();
        for (const auto& [key, entry] : state_->data[member].items())
            if (!(lower(text(entry, "firm")) == lower(firm) && text(entry, "user") == user))
                kept[key] = entry;
        state_->data[member] = kept;
    }
    save();
}

void CompanyTestServer::addSessionEndpoints() {
    // Registers a new session for the device and returns the token's fields; the request's nonce
    // is echoed so the token belongs to that sign-in.
    auto tokenFor = [this](const TestAccount& account, const std::string& device, const std::string& nonce) {
        const std::string session = randomHex(16);
        state_->data["sessions"][session] = {
            {"firm", account.firm}, {"user", account.user}, {"device", device}};
        return nlohmann::ordered_json{{"v", 2},
                                      {"license", account.license},
                                      {"firm", account.firm},
                                      {"customer", account.customer},
                                      {"user", account.user},
                                      {"name", account.name},
                                      {"role", account.role},
                                      {"notes", account.notes},
                                      {"device", device},
                                      {"session", session},
                                      {"nonce", nonce}};
    };

    handle("/v1/login", [this, tokenFor](const nlohmann::ordered_json& body) {
        // An unknown user and a wrong password get the same refusal.
        const TestAccount* account = state_->find(text(body, "firm"), text(body, "username"));
        const std::string password = text(body, "password");
        if (!account ||
            crypto_pwhash_str_verify(account->passwordHash.c_str(), password.data(), password.size()) != 0)
            throw Refusal("bad_login", "Firma kodu, kullanıcı adı veya şifre hatalı.");
        const std::string device = text(body, "device_id");
        // The device's key is recorded (or replaced) at login; verify uses it for that device's
        // later requests.
        state_->data["devices"][device] = {{"key", text(body, "device_key")},
                                           {"name", text(body, "device_name")},
                                           {"platform", text(body, "platform")}};
        // Each login adds a new remember token; earlier tokens for the same device stay.
        const std::string remember = randomHex(32);
        state_->data["remember"][tokenDigest(remember)] = {
            {"firm", account->firm}, {"user", account->user}, {"device", device}};
        // The plain token goes only into the reply; the state keeps its digest.
        nlohmann::ordered_json reply = {{"remember", remember},
                                        {"token", tokenFor(*account, device, text(body, "nonce"))}};
        save();
        return reply;
    });

    // The token is looked up by digest and must match the device, the firm (in any case) and the
    // user. It is not used up, so it can resume again.
    handle("/v1/resume", [this, tokenFor](const nlohmann::ordered_json& body) {
        const auto found = state_->data["remember"].find(tokenDigest(text(body, "remember")));
        const std::string device = text(body, "device_id");
        if (found == state_->data["remember"].end() || text(*found, "device") != device ||
            lower(text(*found, "firm")) != lower(text(body, "firm")) ||
            text(*found, "user") != text(body, "username"))
            throw Refusal("sign_in_again", "Bu cihazda yeniden giriş yapmanız gerekiyor.");
        const TestAccount* account = state_->find(text(*found, "firm"), text(*found, "user"));
        // A token can outlive its account, e.g. after accounts.json is edited, so the account is
        // looked up again.
        if (!account) throw Refusal("sign_in_again", "Bu cihazda yeniden giriş yapmanız gerekiyor.");
        nlohmann::ordered_json reply = {{"token", tokenFor(*account, device, text(body, "nonce"))}};
        save();
        return reply;
    });

    // Ends this session and this device's remember tokens for the user; sessions on other devices
    // stay.
    handle("/v1/logout", [this](const nlohmann::ordered_json& body) {
        const SessionOwner owner = sessionOf(body);
        state_->data["sessions"].erase(owner.session);
        nlohmann::ordered_json kept = nlohmann::ordered_json::object();
        for (const auto& [key, entry] : state_->data["remember"].items())
            if (!(text(entry, "device") == owner.deviceId && text(entry, "user") == owner.account.user &&
                  text(entry, "firm") == owner.account.firm))
                kept[key] = entry;
        state_->data["remember"] = kept;
        save();
        return nlohmann::ordered_json::object();
    });

    handle("/v1/password", [this](const nlohmann::ordered_json& body) {
        const SessionOwner owner = sessionOf(body);
        const std::string oldPassword = text(body, "old_password");
        const std::string newPassword = text(body, "new_password");
        if (crypto_pwhash_str_verify(owner.account.passwordHash.c_str(), oldPassword.data(),
                                     oldPassword.size()) != 0)
            throw Refusal("bad_password", "Şimdiki şifre yanlış.");
        // Characters, not bytes: a Turkish letter is two bytes in UTF-8.
        if (QString::fromStdString(newPassword).size() < 8)
            throw Refusal("weak_password", "Şifre en az 8 karakter olmalı.");
        // Not null: sessionOf has just found this account.
        TestAccount* account = state_->find(owner.account.firm, owner.account.user);
        account->passwordHash = hashPassword(newPassword);
        // Every other sign-in of the user ends; this session goes on.
        for (const char* member : {"sessions", "remember"}) {
            nlohmann::ordered_json kept = nlohmann::ordered_json::object();
            for (const auto& [key, entry] : state_->data[member].items()) {
                const bool mine =
                    text(entry, "firm") == account->firm && text(entry, "user") == account->user;
                // In "sessions" only this session is current; in "remember" every token of this
                // device is.
                const bool current = std::string(member) == "sessions"
                                         ? key == owner.session
                                         : text(entry, "device") == owner.deviceId;
                if (!mine || current) kept[key] = entry;
            }
            state_->data[member] = kept;
        }
        save();
        return nlohmann::ordered_json::object();
    });
}

// The server listens on a new port, so baseAddress reports that port afterwards; the filler socket
// is kept in fillers_ so the queue stays full.
void CompanyTestServer::stallConnections() {
    // Listen again with the smallest queue of completed-but-unaccepted connections, stop accepting,
    // and fill the queue with one connection: Linux then drops further connection requests, so a
    // client's connect does not complete.
    server_.close();
    server_.setListenBacklogSize(0);
    if (!server_.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("the company test server could not listen");
    server_.pauseAccepting();
    auto filler = std::make_unique<QTcpSocket>();
    filler->connectToHost(QHostAddress::LocalHost, server_.serverPort());
    // Waits up to one second for the filler to connect.
    filler->waitForConnected(1000);
    fillers_.push_back(std::move(filler));
}

// Each connection gets an empty buffer; on disconnect it is counted in closed_, its buffer dropped
// and the socket deleted later.
void CompanyTestServer::onNewConnection() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        pending_[socket] = QByteArray();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            ++closed_;
            pending_.erase(socket);
            socket->deleteLater();
        });
    }
}

// The key is the trusted one if set, otherwise for /v1/login the key the body offers, otherwise
// the key stored for the body's device_id. The signature covers the request label, path and raw
// body bytes as sent.
bool CompanyTestServer::verify(const ReceivedRequest& request, const nlohmann::ordered_json& body) const {
    if (!request.signatureHeader) return false;
    std::optional<QByteArray> key;
    if (options_.trustedClientKey) {
        key = QByteArray(reinterpret_cast<const char*>(options_.trustedClientKey->data()), 32);
    } else if (request.path == "/v1/login") {
        key = QByteArray::fromBase64(QByteArray::fromStdString(text(body, "device_key")));
    } else {
        const auto& devices = state_->data["devices"];
        const auto device = devices.find(text(body, "device_id"));
        if (device != devices.end())
            key = QByteArray::fromBase64(QByteArray::fromStdString(text(*device, "key")));
    }
    const QByteArray signature = QByteArray::fromBase64(*request.signatureHeader);
    // A key that is not 32 bytes or a signature that is not 64 bytes fails, e.g. a header that is
    // not Base64 decodes to the wrong length.
    if (!key || key->size() != 32 || signature.size() != 64) return false;
    const std::vector<std::uint8_t> covered =
        detail::signedBytes(detail::kRequestLabel, request.path.toStdString(), request.body.toStdString());
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                       covered.data(), covered.size(),
                                       reinterpret_cast<const unsigned char*>(key->constData())) == 0;
}

void CompanyTestServer::onReadable(QTcpSocket* socket) {
    auto found = pending_.find(socket);
    // Bytes arriving after the request was taken are read and thrown away; one request is served
    // per connection.
    if (found == pending_.end()) {
        socket->readAll();
        return;
    }
    QByteArray& buffer = found->second;
    buffer += socket->readAll();
    // The head is near the start; searching only there keeps a large body from being rescanned
    // on every read.
    const qsizetype headerEnd = QByteArrayView(buffer)
                                    .first(std::min<qsizetype>(buffer.size(), 16 * 1024))
                                    .indexOf(QByteArrayView("\r\n\r\n"));
    if (headerEnd < 0) return;
    ReceivedRequest request;
    qsizetype contentLength = 0;
    // Lines are split on LF, and trimming removes the CR.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    // E.g. "POST /v1/login HTTP/1.1" gives method POST and path /v1/login.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.path = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon < 0) continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers[name] = value;
        // A Content-Length that is not a number reads as 0.
        if (name == "content-length")
            contentLength = value.toLongLong();
        else if (name == "content-type")
            request.contentType = value;
        else if (name == "x-kv-signature")
            request.signatureHeader = value;
    }
    // E.g. a head ending at offset 120 with Content-Length 50 needs 120 + 4 + 50 = 174 bytes
    // before going on.
    if (buffer.size() < headerEnd + 4 + contentLength) return;
    request.body = buffer.mid(headerEnd + 4, contentLength);
    pending_.erase(found);

    // Only signed posts carry JSON; an upload's bytes are not parsed.
    const auto json = request.method == "POST"
                          ? nlohmann::ordered_json::parse(request.body.toStdString(), nullptr, false)
                          : nlohmann::ordered_json();
    if (json.is_object() && json.contains("nonce") && json["nonce"].is_string())
        request.nonce = json["nonce"].get<std::string>();
    // A body that is not a JSON object is never signature-valid.
    request.signatureValid = json.is_object() && verify(request, json);
    requests_.push_back(request);

    // The queue for this exact path is used first, then the general queue. An empty ScriptedReply
    // means the default answer.
    ScriptedReply reply;
    const std::string path = request.path.toStdString();
    if (auto scripted = pathScripts_.find(path);
        scripted != pathScripts_.end() && !scripted->second.empty()) {
        reply = std::move(scripted->second.front());
        scripted->second.pop_front();
    } else if (!script_.empty()) {
        reply = std::move(script_.front());
        script_.pop_front();
    }
    if (reply.neverAnswer) return;
    // Routes are consulted only when the scripted reply gives no body, abort or stream of its own;
    // a delay alone still lets a route answer.
    if (!reply.closeAbruptly && !reply.body && !reply.makeBody && reply.streamFillerBytes == 0) {
        for (const Route& r : routes_) {
            if (r.method != request.method || path.rfind(r.prefix, 0) != 0) continue;
            const RawReply raw = r.handler(request);
            QByteArray head = statusLine(raw.status);
            for (const auto& [name, value] : raw.headers) head += name + ": " + value + "\r\n";
            head +=
                "Content-Length: " + QByteArray::number(raw.body.size()) + "\r\nConnection: close\r\n\r\n";
            QPointer<QTcpSocket> guarded(socket);
            // A route's reply still waits for the scripted delay, and is skipped if the socket has
            // gone meanwhile.
            QTimer::singleShot(reply.delayBeforeHeaders, this, [guarded, message = head + raw.body] {
                if (!guarded) return;
                guarded->write(message);
                guarded->disconnectFromHost();
            });
            return;
        }
        // After the plain routes, so a test's own route takes the place of a built-in one.
        for (const SocketRoute& r : socketRoutes_) {
            if (r.method != request.method || path.rfind(r.prefix, 0) != 0) continue;
            // The recorded copy drops the body; the handler still receives it and from here
            // answers on the socket itself.
            requests_.back().body = QByteArray();
            r.handler(request, socket);
            return;
        }
    }
    if (reply.closeAbruptly) {
        socket->abort();
        return;
    }
    // The server's work happens when the request arrives; only the reply is held back by a delay.
    if (!reply.body && !reply.makeBody && reply.streamFillerBytes == 0) {
        // The own answer is always JSON. alter changes it before the body is fixed, so the
        // signature covers the altered bytes.
        nlohmann::ordered_json own = nlohmann::ordered_json::parse(ownAnswer(request));
        if (reply.alter) reply.alter(own);
        reply.body = own.dump();
    }
    QPointer<QTcpSocket> guarded(socket);
    // The request and reply are copied into the timer; the answer is skipped if the socket has
    // closed.
    QTimer::singleShot(reply.delayBeforeHeaders, this, [this, guarded, request, reply] {
        if (guarded) answer(guarded, request, reply);
    });
}

// Refusals thrown by handlers become ok:false JSON. The request's nonce is always echoed, and a
// handler cannot set ok or nonce itself.
std::string CompanyTestServer::ownAnswer(const ReceivedRequest& request) {
    const std::string path = request.path.toStdString();
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    try {
        const auto body = nlohmann::ordered_json::parse(request.body.toStdString(), nullptr, false);
        if (request.method != "POST" || !body.is_object()) throw Refusal("bad_request", "İstek okunamadı.");
        if (!request.signatureValid) {
            // A bad signature from a device the server does not know gets not_signed_in rather
            // than bad_signature.
            const bool knownDevice = options_.trustedClientKey || path == "/v1/login" ||
                                     state_->data["devices"].contains(text(body, "device_id"));
            if (!knownDevice) throw Refusal("not_signed_in", kNotSignedIn);
            throw Refusal("bad_signature", "İsteğin imzası geçersiz.");
        }
        // A signed request is taken once: the same bytes sent again (a captured delete, say) are
        // refused. The protocol carries no time stamp, so its nonces are kept as long as the server
        // runs.
        if (!request.nonce.empty() && !seenNonces_.insert(request.nonce).second)
            throw Refusal("replayed", "Bu istek daha önce alındı.");
        const auto handler = handlers_.find(path);
        if (handler == handlers_.end() && !others_) throw Refusal("not_found", "Bu işlem sunucuda yok.");
        const nlohmann::ordered_json reply =
            handler != handlers_.end() ? handler->second(body) : others_(body);
        out["ok"] = true;
        for (const auto& [key, value] : reply.items())
            if (key != "ok" && key != "nonce") out[key] = value;
    } catch (const Refusal& refusal) {
        out = {{"ok", false}, {"error", refusal.code()}, {"message", refusal.message()}};
    }
    out["nonce"] = request.nonce;
    return out.dump();
}

void CompanyTestServer::answer(QTcpSocket* socket, const ReceivedRequest& request, ScriptedReply reply) {
    const std::string path = request.path.toStdString();
    // The body string is fixed once here, so the signature and the bytes sent are the same.
    const std::string body = reply.makeBody ? reply.makeBody(request) : reply.body.value_or(std::string());

    QByteArray head = statusLine(reply.status);
    head += "Content-Type: application/json; charset=utf-8\r\nConnection: close\r\n";
    switch (reply.signing) {
        case ScriptedReply::Signing::Valid:
            head += "X-KV-Signature: " + QByteArray::fromStdString(sign(path, body)) + "\r\n";
            break;
        case ScriptedReply::Signing::Missing:
            break;
        case ScriptedReply::Signing::ForeignKey:
            head += "X-KV-Signature: " + QByteArray::fromStdString(signWithForeignKey(path, body)) + "\r\n";
            break;
        // Signed with the right key but over another path.
        case ScriptedReply::Signing::OtherPath:
            head += "X-KV-Signature: " + QByteArray::fromStdString(sign("/v1/other", body)) + "\r\n";
            break;
        case ScriptedReply::Signing::NotBase64:
            head += "X-KV-Signature: not*base64!\r\n";
            break;
        case ScriptedReply::Signing::ShortSignature:
            // 63 bytes: a well-formed Base64 value one byte short of a signature.
            head += "X-KV-Signature: " + QByteArray(63, 'x').toBase64() + "\r\n";
            break;
        case ScriptedReply::Signing::Empty:
            head += "X-KV-Signature:\r\n";
            break;
    }

    // Streamed replies have no Content-Length and end only when the server closes; each
    // bytesWritten refills the queue.
    if (reply.streamFillerBytes > 0) {
        socket->write(head + "\r\n");
        streamTarget_ = reply.streamFillerBytes;
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { streamFiller(socket); });
        streamFiller(socket);
        return;
    }
    // Without announceLength the body ends only when the connection closes.
    if (reply.announceLength)
        head += "Content-Length: " + QByteArray::number(static_cast<qint64>(body.size())) + "\r\n";
    head += "\r\n";
    const QByteArray payload = QByteArray::fromStdString(body);
    // The head goes out with the first bytesBeforeStall bytes of the body and the rest after the
    // delay, e.g. 10 sends the head and 10 body bytes first.
    if (reply.delayBeforeRest.count() > 0) {
        socket->write(head + payload.left(reply.bytesBeforeStall));
        QPointer<QTcpSocket> guarded(socket);
        QTimer::singleShot(reply.delayBeforeRest, this,
                           [guarded, rest = payload.mid(reply.bytesBeforeStall)] {
                               if (guarded) {
                                   guarded->write(rest);
                                   guarded->disconnectFromHost();
                               }
                           });
        return;
    }
    socket->write(head + payload);
    socket->disconnectFromHost();
}

void CompanyTestServer::streamFiller(QTcpSocket* socket) {
    // Keeps a little data queued; the client's reading (or its closing) sets the pace.
    constexpr qint64 kChunk = 64 * 1024;
    // Writes 64 KiB chunks of spaces while less than 256 KiB is queued, so memory stays bounded
    // however large the target.
    while (socket->state() == QAbstractSocket::ConnectedState && streamed_ < streamTarget_ &&
           socket->bytesToWrite() < 4 * kChunk) {
        const qint64 size = std::min(kChunk, streamTarget_ - streamed_);
        socket->write(QByteArray(size, ' '));
        streamed_ += size;
    }
    // Closes only once everything is written and flushed.
    if (streamed_ >= streamTarget_ && socket->bytesToWrite() == 0) socket->disconnectFromHost();
}

}  // namespace qv::test
