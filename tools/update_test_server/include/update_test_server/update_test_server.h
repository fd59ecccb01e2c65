#pragma once

// An update server for tests: plain HTTP on 127.0.0.1 at an ephemeral port, on the company test
// server's HTTP layer (its unsigned routes and scripted replies). It serves "/indir/surum.json", its Base64
// Ed25519 signature
// "/indir/surum.json.sig" (signed with a release key made for each server) and package files in
// "/indir/". Every other failure (a status, a stall, a dropped connection, more bytes than the
// version file names) is scripted per path through http().script(path, reply).
//
// Runs on the thread that made it, on that thread's Qt event loop.

#include <QByteArray>
#include <QUrl>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "company_test_server/company_test_server.h"

namespace qv::test {

// One entry of a package made by makePackage.
struct PackageEntry {
    enum class Kind { File, Folder, Symlink, Hardlink, Fifo };
    std::string name;
    Kind kind = Kind::File;
    std::string content;  // files
    std::string target;   // links
    int mode = 0644;

    static PackageEntry file(std::string name, std::string content, int mode = 0644) {
        return {std::move(name), Kind::File, std::move(content), {}, mode};
    }
    static PackageEntry folder(std::string name) { return {std::move(name), Kind::Folder, {}, {}, 0755}; }
    static PackageEntry link(Kind kind, std::string name, std::string target) {
        return {std::move(name), kind, {}, std::move(target), 0777};
    }
    static PackageEntry fifo(std::string name) { return {std::move(name), Kind::Fifo, {}, {}, 0644}; }
};

// A .tar.gz holding `entries` in order, names written as given (hostile ones included).
QByteArray makePackage(const std::vector<PackageEntry>& entries);

// 64 lower-case hexadecimal digits.
std::string sha256Hex(const QByteArray& bytes);

class UpdateTestServer {
public:
    UpdateTestServer();
    ~UpdateTestServer();

    // "http://127.0.0.1:<port>/".
    QUrl baseAddress() const;
    // The release key's public half, Base64 (44 characters).
    std::string publicKeyBase64() const;

    // Serves `package` as "/indir/<fileName>" and a signed version file naming it with its size and
    // digest. Returns the version file's text.
    QByteArray publish(const std::string& version, const QByteArray& package, const std::string& notes = "",
                       const std::string& fileName = "quenmoor.tar.gz");
    // Serves `content` as the version file, signed as it is.
    void setVersionFile(const QByteArray& content);
    // Serves `signature` (Base64 text) in place of the version file's own signature.
    void setSignature(const QByteArray& signature);
    // Serves `content` at `path`.
    void setFile(const std::string& path, const QByteArray& content);
    // Labels every file it serves with this Content-Encoding ("" for none), bytes unchanged, as a web
    // server does that calls .tar.gz files gzip-encoded.
    void setContentEncoding(const QByteArray& encoding) { contentEncoding_ = encoding; }

    // Base64 signature of `content` with the release key, or with a key nobody trusts.
    QByteArray sign(const QByteArray& content) const;
    QByteArray signWithForeignKey(const QByteArray& content) const;

    // The HTTP layer, for scripted replies and the requests received.
    CompanyTestServer& http() { return *http_; }

private:
    std::unique_ptr<CompanyTestServer> http_;
    std::array<std::uint8_t, 32> publicKey_{};
    std::array<std::uint8_t, 64> secretKey_{};
    std::array<std::uint8_t, 64> foreignSecretKey_{};
    std::map<std::string, QByteArray> files_;
    QByteArray contentEncoding_;
};

}  // namespace qv::test
