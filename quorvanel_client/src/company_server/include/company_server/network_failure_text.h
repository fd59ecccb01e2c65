#pragma once

#include <QString>
#include <string>

namespace qv {

// The text of a network failure as it may be shown to the user: every URL in it removed (a URL may
// carry a download ticket or an upload id), white space tidied.
std::string networkFailureText(const QString& errorString);

// The ServerUnreachable message of an input or output failure: "bağlantı kurulamadı (" + the
// failure's text without URLs + ")".
std::string connectionFailureMessage(const QString& errorString);

}  // namespace qv
