#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv::detail {

// Written in front of what the device signs and of what the server signs, so that a signature of
// one kind can never pass for the other. The server uses the same texts.
inline constexpr std::string_view kRequestLabel = "KV-REQUEST-1\n";
inline constexpr std::string_view kResponseLabel = "KV-RESPONSE-1\n";
static_assert(kRequestLabel.size() == 13 && kRequestLabel.back() == '\n');
static_assert(kResponseLabel.size() == 14 && kResponseLabel.back() == '\n');

// The request body: a copy of `fields` (a JSON object) with the member "nonce" appended last,
// encoded as compact UTF-8 JSON. Throws std::invalid_argument when `fields` is not an object, and
// nlohmann's type_error when a text in it is not UTF-8.
std::string requestBody(const nlohmann::ordered_json& fields, const std::string& nonce);

// label + path + "\n" + body: the bytes a signature covers.
std::vector<std::uint8_t> signedBytes(std::string_view label, std::string_view path,
                                      std::span<const std::uint8_t> body);
std::vector<std::uint8_t> signedBytes(std::string_view label, std::string_view path, std::string_view body);

}  // namespace qv::detail
