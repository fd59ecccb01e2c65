#pragma once

#include <QCoroTask>
#include <filesystem>
#include <optional>
#include <string>

#include "company_server/device_identity.h"
#include "company_server/device_key.h"

namespace qv {

// The account last signed in on this computer, as account.json keeps it.
struct StoredAccount {
    std::string firm;
    std::optional<std::string> remember;  // the server's remember token; none when absent or unopenable
    std::string username;

    bool operator==(const StoredAccount&) const = default;
};

// account.json in the application-support folder: the last company code and user name, the remember
// token and the seed of the device key, the last two sealed with keys derived from the device
// identity (so they do not open on another computer or after the device-id file changed). Members
// this store does not know are kept when it rewrites the file.
//
// Each operation reads the whole file, changes it and writes it back on a worker thread, and completes
// on the calling (UI) thread. The store is not locked: callers never run two operations at once.
// The file is replaced safely ("account.json.yeni", then a rename) and is readable by the user only.
// A missing, unreadable or malformed file reads as an empty store. Write failures throw
// AccountFileError; nothing else is thrown.
class AccountStore {
public:
    explicit AccountStore(std::filesystem::path file);

    const std::filesystem::path& file() const noexcept { return file_; }

    // The stored account, or none when "firm" or "username" is missing or not a text.
    QCoro::Task<std::optional<StoredAccount>> account(DeviceIdentity identity) const;

    // Stores firm and username; seals `remember` with a fresh nonce, or removes it when none.
    QCoro::Task<> setAccount(DeviceIdentity identity, std::string firm, std::string username,
                             std::optional<std::string> remember) const;

    // The device's key pair from the stored seed. When no seed opens to 32 bytes, makes a new one,
    // stores it sealed, removes the remember token (it belonged to the old key) and writes the file.
    QCoro::Task<DeviceKeyPair> deviceKey(DeviceIdentity identity) const;

private:
    std::filesystem::path file_;
};

namespace detail {
// Synchronous bodies of the AccountStore operations (any thread).
std::optional<StoredAccount> loadAccount(const std::filesystem::path& file, const DeviceIdentity& identity);
void storeAccount(const std::filesystem::path& file, const DeviceIdentity& identity, const std::string& firm,
                  const std::string& username, const std::optional<std::string>& remember);
DeviceKeyPair loadOrMakeDeviceKey(const std::filesystem::path& file, const DeviceIdentity& identity);
}  // namespace detail

}  // namespace qv
