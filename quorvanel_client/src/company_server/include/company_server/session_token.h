#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

namespace qv {

// The signed-in session as the server handed it out in the "token" member of a login or resume
// reply. An immutable value.
struct SessionToken {
    std::string account;   // "license": the company's account identifier, sent back in session fields
    std::string firm;      // the company code as the server spells it
    std::string customer;  // the company's display name
    std::string user;      // the user name
    std::string name;      // the user's display name; may be empty
    std::string role;      // "admin" for a company administrator
    std::string notes;     // the notes permission level; "write" when the server sent no text
    std::string session;   // the session identifier

    // True only for the role "admin" exactly (case-sensitive).
    bool isAdmin() const { return role == "admin"; }

    bool operator==(const SessionToken&) const = default;

    // The token of a reply's "token" value, checked to belong to this device and this request: it
    // must be an object with "v" equal to 2; "license", "firm", "customer", "user", "name", "role",
    // "device", "session" and "nonce" texts; "device" equal to `deviceId` and "nonce" equal to
    // `requestNonce`. Other members are ignored. Throws ServerUnreachable "sunucunun yanıtı bu
    // isteğe ait değil" when any check fails.
    static SessionToken parse(const nlohmann::ordered_json& value, const std::string& deviceId,
                              const std::string& requestNonce);
};

}  // namespace qv
