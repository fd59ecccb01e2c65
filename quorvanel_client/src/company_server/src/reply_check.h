#pragma once

#include <QByteArray>
#include <array>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace qv::detail {

// Largest reply body accepted, in bytes.
inline constexpr qsizetype kMaxReplyBytes = 1'048'576;

// Turkish texts of the reply checks, shown inside the callers' own sentence.
inline constexpr const char* kNotFromServer = "yanıt firma sunucusundan gelmedi";
inline constexpr const char* kBadSignature = "sunucunun imzası geçersiz";
inline constexpr const char* kUnreadable = "yanıt okunamadı";
inline constexpr const char* kNotOurReply = "sunucunun yanıtı bu isteğe ait değil";
inline constexpr const char* kNoAnswer = "sunucu yanıt vermedi";

// Judges a received reply: `signatureHeader` is the raw "X-KV-Signature" value (none when absent),
// `body` the bytes as received, `path` and `nonce` those of the request. Returns the reply object with
// "_nonce" set to `nonce`. Throws ServerUnreachable (missing header or oversize body, bad signature,
// unreadable body, a refusal that belongs to another request) or ServerRefusal.
nlohmann::ordered_json checkReply(const std::optional<QByteArray>& signatureHeader, const QByteArray& body,
                                  std::string_view path, const std::string& nonce,
                                  const std::array<std::uint8_t, 32>& serverKey);

}  // namespace qv::detail
