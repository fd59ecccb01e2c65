#include "reply_check.h"

#include <json_input/nesting_limit.h>
#include <sodium.h>

#include <nlohmann/json.hpp>

#include "company_server/request_signing.h"
#include "company_server/server_errors.h"
#include "sodium_ready.h"

namespace qv::detail {

namespace {

// The text form of a reply member for a refusal's code and message: a text as it is, "null" for an
// absent or null member, numbers in decimal, anything else as JSON.
std::string textForm(const nlohmann::ordered_json& reply, const char* key) {
    const auto member = reply.find(key);
    if (member == reply.end() || member->is_null()) {
        return "null";
    }
    if (member->is_string()) {
        return member->get<std::string>();
    }
    return member->dump();
}

}  // namespace

nlohmann::ordered_json checkReply(const std::optional<QByteArray>& signatureHeader, const QByteArray& body,
                                  std::string_view path, const std::string& nonce,
                                  const std::array<std::uint8_t, 32>& serverKey) {
    if (!signatureHeader || body.size() > kMaxReplyBytes) {
        throw ServerUnreachable(kNotFromServer);
    }

    const auto signature =
        QByteArray::fromBase64Encoding(*signatureHeader, QByteArray::AbortOnBase64DecodingErrors);
    if (!signature || (*signature).size() != crypto_sign_BYTES) {
        throw ServerUnreachable(kUnreadable);
    }
    ensureSodium();
    const std::vector<std::uint8_t> covered = signedBytes(
        kResponseLabel, path, std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>((*signature).constData()),
                                    covered.data(), covered.size(), serverKey.data()) != 0) {
        throw ServerUnreachable(kBadSignature);
    }

    // nlohmann's parser rejects ill-formed UTF-8 inside texts, and any byte outside a text that is not
    // JSON syntax, so this is "decode as UTF-8, then as JSON". A body nested too deeply to be held
    // safely is unreadable as well.
    nlohmann::ordered_json reply = kv::json::parse_limited_or_discarded(
        std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
    if (reply.is_discarded() || !reply.is_object()) {
        throw ServerUnreachable(kUnreadable);
    }

    const auto ok = reply.find("ok");
    const bool accepted = ok != reply.end() && ok->is_boolean() && ok->get<bool>();
    if (!accepted) {
        // A refusal must be for this request; an empty nonce is allowed for refusals the server makes
        // before it has read the request's nonce.
        const auto replyNonce = reply.find("nonce");
        const bool ours = replyNonce != reply.end() && replyNonce->is_string() &&
                          (replyNonce->get_ref<const std::string&>() == nonce ||
                           replyNonce->get_ref<const std::string&>().empty());
        if (!ours) {
            throw ServerUnreachable(kNotOurReply);
        }
        throw ServerRefusal(textForm(reply, "error"), textForm(reply, "message"),
                            replyNonce->get_ref<const std::string&>() == nonce);
    }

    reply["_nonce"] = nonce;
    return reply;
}

}  // namespace qv::detail
