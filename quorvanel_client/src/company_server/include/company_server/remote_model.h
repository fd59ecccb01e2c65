#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace qv {

// One model of the company's model store, as the list reply describes it. Immutable value.
struct RemoteModel {
    std::string id;         // the model's id (the model package's id)
    std::string name;       // the name it was published under (the package's file name)
    std::int64_t size = 0;  // bytes of the model file
    std::string sha256;     // SHA-256 of the model file, 64 lower-case hexadecimal characters
    std::int64_t objects = 0;
    QDateTime updated;  // when it was last published, local time
    std::string by;     // user name of the publisher

    bool operator==(const RemoteModel&) const = default;

    // A model from one element of the list reply. Never throws: text fields take the text form of
    // their member ("null" when absent or null, the digits of a number, the JSON of anything else);
    // number fields take the integer part of a number (clamped to 64 bits) and 0 for anything else.
    // "updated" is seconds since 1970-01-01 UTC.
    static RemoteModel fromJson(const nlohmann::ordered_json& value);

    // True when the model can be downloaded safely: size not below 0 and sha256 exactly 64 lower-case
    // hexadecimal characters.
    bool downloadable() const;
};

// The list reply: the models in the server's order, the bytes used and the company's quota.
struct ModelList {
    std::vector<RemoteModel> models;
    std::int64_t quota = 0;
    std::int64_t used = 0;

    bool operator==(const ModelList&) const = default;
};

// Receives (done, total) byte counts of a publish or a download.
using TransferProgress = std::function<void(std::int64_t done, std::int64_t total)>;

// Time limits and retry waits of the store's plain transfers (chunk uploads and file downloads). The
// steps they share with signed posts (opening a request, reading a chunk's answer, the file's head)
// use the client's TransportLimits.
struct StoreTransferLimits {
    // From handing over a chunk's body to the arrival of its answer's head (sending included).
    std::chrono::milliseconds chunkAnswer{120'000};
    // Between two pieces of a download's body (and from the head to the first piece).
    std::chrono::milliseconds pieceGap{60'000};
    // The wait before retry n is n times this.
    std::chrono::milliseconds retryStep{1'000};
    // Waits; a timer when empty. Tests replace it to record the waits without spending them.
    std::function<QCoro::Task<>(std::chrono::milliseconds)> wait;
};

// The number of failed attempts in a row after which a chunk or a download pass gives up.
inline constexpr int kStoreTransferAttempts = 5;

}  // namespace qv
