/*
 * Runs an HTTP test server that holds files in memory and signs a version document with an Ed25519
 * key pair made when the server is constructed. makePackage builds a gzip-compressed pax tar
 * archive in memory from PackageEntry values. publish stores that package under "/indir/", writes
 * a JSON document naming it with its SHA-256 and size, and stores the document with its detached
 * signature beside it. Every GET under "/indir/" is answered from files_, so a test can set or
 * replace files, signatures or the Content-Encoding header between requests. The second key pair's
 * signatures do not verify against the published public key.
 */
#include "update_test_server/update_test_server.h"

#include <archive.h>
#include <archive_entry.h>
#include <sodium.h>

#include <QCryptographicHash>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace qv::test {

namespace {

const std::string kVersionPath = "/indir/surum.json";

// Signs exactly the bytes given with a detached libsodium signature and returns the 64-byte
// signature as Base64, the form the ".sig" file holds.
QByteArray signWith(const std::array<std::uint8_t, 64>& secretKey, const QByteArray& content) {
    std::array<std::uint8_t, crypto_sign_BYTES> signature{};
    crypto_sign_detached(signature.data(), nullptr,
                         reinterpret_cast<const unsigned char*>(content.constData()),
                         static_cast<unsigned long long>(content.size()), secretKey.data());
    return QByteArray(reinterpret_cast<const char*>(signature.data()), signature.size()).toBase64();
}

}  // namespace

QByteArray makePackage(const std::vector<PackageEntry>& entries) {
    QByteArray out;
    archive* writer = archive_write_new();
    archive_write_add_filter_gzip(writer);
    archive_write_set_format_pax_restricted(writer);
    // The write callback appends each block libarchive produces to the QByteArray passed as client
    // data, and reports the whole length as written.
    auto write = [](archive*, void* data, const void* buffer, size_t length) -> la_ssize_t {
        static_cast<QByteArray*>(data)->append(static_cast<const char*>(buffer),
                                               static_cast<qsizetype>(length));
        return static_cast<la_ssize_t>(length);
    };
    // out is the callback's target until archive_write_close flushes the last blocks, so it has to
    // outlive the writer.
    if (archive_write_open(writer, &out, nullptr, write, nullptr) != ARCHIVE_OK)
        throw std::runtime_error("package writer did not open");
    for (const PackageEntry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        archive_entry_set_perm(entry, static_cast<mode_t>(e.mode));
        // Only files get a size; a hardlink is written as a regular-file entry pointing at its
        // target, with no data of its own.
        switch (e.kind) {
            case PackageEntry::Kind::File:
                archive_entry_set_filetype(entry, AE_IFREG);
                archive_entry_set_size(entry, static_cast<la_int64_t>(e.content.size()));
                break;
            case PackageEntry::Kind::Folder:
                archive_entry_set_filetype(entry, AE_IFDIR);
                break;
            case PackageEntry::Kind::Symlink:
                archive_entry_set_filetype(entry, AE_IFLNK);
                archive_entry_set_symlink(entry, e.target.c_str());
                break;
            case PackageEntry::Kind::Hardlink:
                archive_entry_set_filetype(entry, AE_IFREG);
                archive_entry_set_hardlink(entry, e.target.c_str());
                break;
            case PackageEntry::Kind::Fifo:
                archive_entry_set_filetype(entry, AE_IFIFO);
                break;
        }
        if (archive_write_header(writer, entry) != ARCHIVE_OK)
            throw std::runtime_error(std::string("package entry not written: ") +
                                     archive_error_string(writer));
        // Data is written only after the header, and only for non-empty files, whose header
        // already carries this content's size.
        if (e.kind == PackageEntry::Kind::File && !e.content.empty())
            archive_write_data(writer, e.content.data(), e.content.size());
        archive_entry_free(entry);
    }
    // Closing before returning writes the final blocks and the gzip trailer into out; without it
    // the returned archive would be cut short.
    archive_write_close(writer);
    archive_write_free(writer);
    return out;
}

std::string sha256Hex(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

UpdateTestServer::UpdateTestServer()
    : http_(std::make_unique<CompanyTestServer>(CompanyTestServer::Options{})) {
    // sodium_init has to succeed before any key is made; the key pairs are random, so each server
    // instance has a public key of its own.
    if (sodium_init() < 0) throw std::runtime_error("libsodium did not initialise");
    crypto_sign_keypair(publicKey_.data(), secretKey_.data());
    // Only the foreign secret key is kept; its public half is dropped, so signatures made with it
    // fail against publicKeyBase64.
    std::array<std::uint8_t, 32> foreignPublic{};
    crypto_sign_keypair(foreignPublic.data(), foreignSecretKey_.data());
    // Every file lives under "/indir/"; a name the server does not hold is 404.
    http_->route("GET", "/indir/", [this](const ReceivedRequest& request) {
        RawReply reply;
        // The request path is looked up unchanged, so stored paths such as the version path and
        // published packages carry the full "/indir/" prefix.
        const auto file = files_.find(request.path.toStdString());
        if (file == files_.end()) {
            reply.status = 404;
            return reply;
        }
        reply.headers.push_back({"Content-Type", "application/octet-stream"});
        // Content-Encoding is only a header: the body goes out as stored, so a test that sets it
        // has to store bytes already in that encoding.
        if (!contentEncoding_.isEmpty()) reply.headers.push_back({"Content-Encoding", contentEncoding_});
        reply.body = file->second;
        return reply;
    });
}

UpdateTestServer::~UpdateTestServer() {
    sodium_memzero(secretKey_.data(), secretKey_.size());
}

QUrl UpdateTestServer::baseAddress() const {
    return http_->baseAddress();
}

std::string UpdateTestServer::publicKeyBase64() const {
    return QByteArray(reinterpret_cast<const char*>(publicKey_.data()), publicKey_.size())
        .toBase64()
        .toStdString();
}

void UpdateTestServer::setFile(const std::string& path, const QByteArray& content) {
    files_[path] = content;
}

// Each new version document is signed at once; a later setSignature call can still replace that
// signature with a wrong or foreign one.
void UpdateTestServer::setVersionFile(const QByteArray& content) {
    setFile(kVersionPath, content);
    setSignature(sign(content));
}

void UpdateTestServer::setSignature(const QByteArray& signature) {
    setFile(kVersionPath + ".sig", signature);
}

QByteArray UpdateTestServer::publish(const std::string& version, const QByteArray& package,
                                     const std::string& notes, const std::string& fileName) {
    setFile("/indir/" + fileName, package);
    // ordered_json keeps keys in insertion order, so the same inputs always dump the same text and
    // so the same signature; "notes" is added last and only when non-empty.
    nlohmann::ordered_json file = {
        {"version", version}, {"file", fileName}, {"sha256", sha256Hex(package)}, {"size", package.size()}};
    if (!notes.empty()) file["notes"] = notes;
    // The returned text is exactly the signed bytes, so a test can compare them or sign them
    // again.
    const QByteArray text = QByteArray::fromStdString(file.dump());
    setVersionFile(text);
    return text;
}

QByteArray UpdateTestServer::sign(const QByteArray& content) const {
    return signWith(secretKey_, content);
}

QByteArray UpdateTestServer::signWithForeignKey(const QByteArray& content) const {
    return signWith(foreignSecretKey_, content);
}

}  // namespace qv::test
