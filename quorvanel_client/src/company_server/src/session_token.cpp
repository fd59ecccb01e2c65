/*
 * Checks the token object of a server reply and copies its fields into a SessionToken. Any wrong
 * shape, wrong version or mismatch is thrown as ServerUnreachable with kNotOurReply.
 */
#include "company_server/session_token.h"

#include <nlohmann/json.hpp>

#include "company_server/server_errors.h"
#include "reply_check.h"

namespace qv {

SessionToken SessionToken::parse(const nlohmann::ordered_json& value, const std::string& deviceId,
                                 const std::string& requestNonce) {
    // Every check throws the same error, so a caller cannot tell which field failed.
    const auto refuse = [] { return ServerUnreachable(detail::kNotOurReply); };
    if (!value.is_object()) throw refuse();
    const auto version = value.find("v");
    // 2 as an integer; 2.0 or "2" is another format.
    if (version == value.end() || !version->is_number_integer() || version->get<long long>() != 2)
        throw refuse();
    const auto textOf = [&](const char* key) -> std::string {
        const auto member = value.find(key);
        if (member == value.end() || !member->is_string()) throw refuse();
        return member->get<std::string>();
    };
    SessionToken token;
    token.account = textOf("license");
    token.firm = textOf("firm");
    token.customer = textOf("customer");
    token.user = textOf("user");
    token.name = textOf("name");
    token.role = textOf("role");
    token.session = textOf("session");
    // A token issued for another device or for an earlier request is rejected, even when every
    // field is well formed.
    if (textOf("device") != deviceId || textOf("nonce") != requestNonce) throw refuse();
    const auto notes = value.find("notes");
    // "notes" is optional: when it is missing or not a string, it defaults to "write".
    token.notes = notes != value.end() && notes->is_string() ? notes->get<std::string>() : "write";
    return token;
}

}  // namespace qv
