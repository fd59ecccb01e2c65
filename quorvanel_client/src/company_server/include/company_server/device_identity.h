#pragma once

#include <QCoroTask>
#include <filesystem>
#include <string>

namespace qv {

// This computer's identity towards the company server: an immutable value read from the "device-id"
// file in the application-support folder. The id and the account store's sealing keys derive from
// raw(), so replacing the file makes this a different device.
class DeviceIdentity {
public:
    // The platform word the server knows this program by. It feeds raw(), hence the device id and
    // the sealing keys, and is sent at sign-in: it must stay the same on every platform.
    static constexpr const char* kPlatform = "windows";

    // An identity with no stored id; only a placeholder until read() has answered.
    DeviceIdentity() = default;

    // The identity of a stored device-id text (already trimmed) on a computer called `deviceName`.
    DeviceIdentity(std::string storedId, std::string deviceName);

    // Reads the identity from `file` (the "device-id" file) on a worker thread; completes on the
    // calling thread. A missing or unreadable file, malformed UTF-8, or a text (white space removed)
    // shorter than 32 characters makes a new id: 64 lower-case hexadecimal characters from 32 random
    // bytes, written to the file (0600, folder 0700, replaced safely). Throws AccountFileError only
    // when that new file cannot be written.
    static QCoro::Task<DeviceIdentity> read(std::filesystem::path file);

    // kPlatform, "|", then the stored device-id text.
    const std::string& raw() const noexcept { return raw_; }
    // The host name as the operating system reports it.
    const std::string& deviceName() const noexcept { return deviceName_; }
    std::string platform() const { return kPlatform; }
    // hex(digest(device label + raw)): 64 lower-case hexadecimal characters.
    const std::string& id() const noexcept { return id_; }

    bool operator==(const DeviceIdentity&) const = default;

private:
    std::string raw_;
    std::string deviceName_;
    std::string id_;
};

namespace detail {
// The synchronous body of DeviceIdentity::read (any thread).
DeviceIdentity readDeviceIdentity(const std::filesystem::path& file);
}  // namespace detail

}  // namespace qv
