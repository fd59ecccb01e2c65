/*
 * Builds the two server exception types, each keeping its bare message apart from the prefixed
 * what() text, and the Turkish sentence shown when the server cannot be reached.
 */
#include "company_server/server_errors.h"

#include <utility>

namespace qv {

ServerUnreachable::ServerUnreachable(std::string message)
    : std::runtime_error("ServerUnreachable: " + message), message_(std::move(message)) {}

ServerRefusal::ServerRefusal(std::string code, std::string message, bool boundToRequest)
    : std::runtime_error("ServerRefusal(" + code + "): " + message),
      code_(std::move(code)),
      message_(std::move(message)),
      boundToRequest_(boundToRequest) {}

// A message x becomes "Firma sunucusuna ulaşılamıyor: x."
std::string serverUnreachableSentence(const std::string& message) {
    return "Firma sunucusuna ulaşılamıyor: " + message + ".";
}

}  // namespace qv
