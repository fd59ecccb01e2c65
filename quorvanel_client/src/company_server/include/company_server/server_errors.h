#pragma once

#include <stdexcept>
#include <string>

namespace qv {

// The company server was not reached, did not answer in time, or sent a reply that cannot be trusted
// or read. message() is a ready Turkish text (callers put it inside their own sentence);
// what() is "ServerUnreachable: " followed by the message.
class ServerUnreachable : public std::runtime_error {
public:
    explicit ServerUnreachable(std::string message);
    const std::string& message() const noexcept { return message_; }

private:
    std::string message_;
};

// A trusted (signed) reply refused the request. code() is the server's error code as text, message()
// the server's message for the user, shown as it is. what() is "ServerRefusal(<code>): <message>".
// boundToRequest() tells whether the refusal carried this request's nonce; a refusal with an empty
// nonce (made before the server read the request) is bound to no request, so a caller must not act
// on its code as if it answered this request (a replayed refusal could otherwise undo stored state).
class ServerRefusal : public std::runtime_error {
public:
    ServerRefusal(std::string code, std::string message, bool boundToRequest = true);
    const std::string& code() const noexcept { return code_; }
    const std::string& message() const noexcept { return message_; }
    bool boundToRequest() const noexcept { return boundToRequest_; }

private:
    std::string code_;
    std::string message_;
    bool boundToRequest_;
};

// The one sentence that tells the user the company server cannot be reached: a fixed Turkish
// sentence, ": ", the ServerUnreachable message and a full stop. Screens pass it through tr.
std::string serverUnreachableSentence(const std::string& message);

// Creating the application-support folder, or writing the device-id file or account.json, failed.
// message() (and what()) is a ready Turkish text naming the file and the system's reason.
class AccountFileError : public std::runtime_error {
public:
    explicit AccountFileError(const std::string& message) : std::runtime_error(message) {}
    std::string message() const { return what(); }
};

}  // namespace qv
