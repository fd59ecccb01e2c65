#include "company_server/device_identity.h"

#include <QString>
#include <QStringDecoder>
#include <QSysInfo>
#include <optional>

#include "company_server/hex.h"
#include "company_server/random_bytes.h"
#include "company_server/sha256_digest.h"
#include <worker/worker_task.h>
#include "private_file.h"

namespace qv {

namespace {

// Put in front of raw() when the device id is derived. Servers and every build that shares them must
// use the same 16 characters.
constexpr std::string_view kDeviceLabel = "kv-device-id-v1|";
static_assert(kDeviceLabel.size() == 16);

// The usable id text of a device-id file: white space around it removed, at least 32 characters
// (UTF-16 units, as the id has always been measured). Nothing when the file is absent, unreadable,
// not UTF-8 or too short.
std::optional<std::string> storedId(const std::filesystem::path& file) {
    const std::optional<std::string> content = detail::readWholeFile(file);
    if (!content) {
        return std::nullopt;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString text =
        QString(decoder.decode(QByteArrayView(content->data(), static_cast<qsizetype>(content->size()))))
            .trimmed();
    if (decoder.hasError() || text.size() < 32) {
        return std::nullopt;
    }
    return text.toStdString();
}

}  // namespace

DeviceIdentity::DeviceIdentity(std::string storedId, std::string deviceName)
    : raw_(std::string(kPlatform) + "|" + storedId), deviceName_(std::move(deviceName)) {
    std::string labelled(kDeviceLabel);
    labelled += raw_;
    id_ = hex(digest(labelled));
}

QCoro::Task<DeviceIdentity> DeviceIdentity::read(std::filesystem::path file) {
    // Named, not temporary: g++ 12 destroys temporaries of a co_await expression twice.
    auto work = [file = std::move(file)] { return detail::readDeviceIdentity(file); };
    QCoro::Task<DeviceIdentity> task = workerTask(std::move(work));
    co_return co_await std::move(task);
}

namespace detail {

DeviceIdentity readDeviceIdentity(const std::filesystem::path& file) {
    std::string deviceName = QSysInfo::machineHostName().toStdString();
    if (std::optional<std::string> id = storedId(file)) {
        return DeviceIdentity(std::move(*id), std::move(deviceName));
    }
    const std::string id = hex(randomBytes(32));
    replacePrivateFile(file, id, "Cihaz kimliği dosyası");
    return DeviceIdentity(id, std::move(deviceName));
}

}  // namespace detail

}  // namespace qv
