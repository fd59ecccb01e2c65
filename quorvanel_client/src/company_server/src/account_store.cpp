/*
 * Keeps the signed-in account (company code, user name, optional remember token) and the device's
 * signing-key seed in one JSON file, sealing the token and the seed with keys derived from the
 * device identity. The AccountStore coroutines copy the file path and their arguments into a
 * lambda and run the matching detail function through workerTask, so the file work is done by the
 * worker and not by the caller's thread. Each write reads the whole object first and changes only
 * its own members, so account and key members outlast each other's updates.
 */
#include "company_server/account_store.h"

#include <QStringDecoder>
#include <nlohmann/json.hpp>

#include "account_store_file.h"
#include "company_server/random_bytes.h"
#include <worker/worker_task.h>
#include "sealing.h"

namespace qv {

namespace {

// A view of the string's bytes with no copy; it is valid only while `text` is alive and unchanged.
std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A token is text; bytes that are not UTF-8 cannot be one and count as no token.
std::optional<std::string> utf8Text(const std::vector<std::uint8_t>& bytes) {
    // The decoded text is thrown away: decoding is done only so that hasError reports invalid
    // UTF-8, and the token returned is the original bytes.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    (void)QString(decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size()))));
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

AccountStore::AccountStore(std::filesystem::path file) : file_(std::move(file)) {}

QCoro::Task<std::optional<StoredAccount>> AccountStore::account(DeviceIdentity identity) const {
    // Work and task are named, not temporary: g++ 12 destroys temporaries of a co_await expression twice.
    auto work = [file = file_, identity = std::move(identity)] {
        return detail::loadAccount(file, identity);
    };
    QCoro::Task<std::optional<StoredAccount>> task = workerTask(std::move(work));
    co_return co_await std::move(task);
}

QCoro::Task<> AccountStore::setAccount(DeviceIdentity identity, std::string firm, std::string username,
                                       std::optional<std::string> remember) const {
    auto work = [file = file_, identity = std::move(identity), firm = std::move(firm),
                 username = std::move(username), remember = std::move(remember)] {
        detail::storeAccount(file, identity, firm, username, remember);
    };
    QCoro::Task<> task = workerTask(std::move(work));
    co_await std::move(task);
}

QCoro::Task<DeviceKeyPair> AccountStore::deviceKey(DeviceIdentity identity) const {
    auto work = [file = file_, identity = std::move(identity)] {
        return detail::loadOrMakeDeviceKey(file, identity);
    };
    QCoro::Task<DeviceKeyPair> task = workerTask(std::move(work));
    co_return co_await std::move(task);
}

namespace detail {

std::optional<StoredAccount> loadAccount(const std::filesystem::path& file, const DeviceIdentity& identity) {
    const nlohmann::ordered_json store = readStore(file);
    const auto firm = store.find("firm");
    const auto username = store.find("username");
    // Both members must be strings; otherwise there is no account at all, even when a remember
    // token is stored.
    if (firm == store.end() || !firm->is_string() || username == store.end() || !username->is_string()) {
        return std::nullopt;
    }
    StoredAccount account;
    account.firm = firm->get<std::string>();
    account.username = username->get<std::string>();
    if (const auto remember = store.find("remember"); remember != store.end()) {
        // A token that does not unseal under this identity's key, or is not UTF-8, leaves remember
        // empty while firm and username are still returned.
        if (const auto plain = unseal(*remember, wrapping(kRememberLabel, identity))) {
            account.remember = utf8Text(*plain);
        }
    }
    return account;
}

void storeAccount(const std::filesystem::path& file, const DeviceIdentity& identity, const std::string& firm,
                  const std::string& username, const std::optional<std::string>& remember) {
    nlohmann::ordered_json store = readStore(file);
    store["firm"] = firm;
    store["username"] = username;
    if (remember) {
        store["remember"] = seal(bytesOf(*remember), wrapping(kRememberLabel, identity));
    } else {
        // No token given removes any stored one.
        store.erase("remember");
    }
    writeStore(file, store);
}

DeviceKeyPair loadOrMakeDeviceKey(const std::filesystem::path& file, const DeviceIdentity& identity) {
    const Sha256 seedKey = wrapping(kSeedLabel, identity);
    nlohmann::ordered_json store = readStore(file);
    if (const auto stored = store.find("device_key"); stored != store.end()) {
        // Only a seed that unseals and is exactly 32 bytes is reused; anything else falls through
        // to making a new key.
        if (const auto seed = unseal(*stored, seedKey); seed && seed->size() == 32) {
            return DeviceKeyPair::fromSeed(std::span<const std::uint8_t, 32>(seed->data(), 32));
        }
    }
    const std::vector<std::uint8_t> seed = randomBytes(32);
    store["device_key"] = seal(seed, seedKey);
    // A new key drops any stored remember token, so the file then holds the new seed and no token.
    store.erase("remember");
    writeStore(file, store);
    return DeviceKeyPair::fromSeed(std::span<const std::uint8_t, 32>(seed.data(), 32));
}

}  // namespace detail

}  // namespace qv
