/*
 * Builds the JSON text of a request body with the nonce placed last, and the byte string that gets
 * signed: the label, then the path, a newline, then the body bytes. The string_view overload only
 * views the text as bytes and forwards to the span version.
 */
#include "company_server/request_signing.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace qv::detail {

std::string requestBody(const nlohmann::ordered_json& fields, const std::string& nonce) {
    if (!fields.is_object()) {
        throw std::invalid_argument("request fields must be a JSON object");
    }
    nlohmann::ordered_json body = fields;
    // The nonce is always the last member, also when a caller's fields happen to name one.
    body.erase("nonce");
    body["nonce"] = nonce;
    // dump() with no indent gives compact text, so fields {"a":1} with nonce "n" become
    // {"a":1,"nonce":"n"}.
    return body.dump();
}

std::vector<std::uint8_t> signedBytes(std::string_view label, std::string_view path,
                                      std::span<const std::uint8_t> body) {
    std::vector<std::uint8_t> bytes;
    // The reserve is exact: the label, the path, one byte for the newline, and the body.
    bytes.reserve(label.size() + path.size() + 1 + body.size());
    bytes.insert(bytes.end(), label.begin(), label.end());
    bytes.insert(bytes.end(), path.begin(), path.end());
    bytes.push_back('\n');
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

std::vector<std::uint8_t> signedBytes(std::string_view label, std::string_view path, std::string_view body) {
    return signedBytes(
        label, path,
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()));
}

}  // namespace qv::detail
