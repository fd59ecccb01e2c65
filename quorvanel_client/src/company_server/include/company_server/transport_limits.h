#pragma once

#include <chrono>

namespace qv {

// Time limits of one company-server exchange; each step has its own limit. Exceeding any of them
// fails the request with ServerUnreachable "sunucu yanıt vermedi".
struct TransportLimits {
    // Connecting (TLS included) and sending the request.
    std::chrono::milliseconds open{12'000};
    // From the request sent to the reply's status and headers.
    std::chrono::milliseconds response{12'000};
    // From the headers to the last byte of the reply body.
    std::chrono::milliseconds read{12'000};
};

}  // namespace qv
