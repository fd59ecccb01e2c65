#pragma once

#include <QString>
#include <exception>
#include <string>

namespace qv {

// The app's Turkish text for a message the viewport plug-in answers with. The plug-in writes its
// messages in English for developers; the mesh-file and renderer messages a user can meet have texts
// of their own here, shown through qv::tr like every other text, so neither screen mixes languages.
// Any other message (a caller's fault, never meant for users) is kept as it came.
QString viewerMessageText(const std::string& message);

// The text of a failure for the screen: a ViewportCallError's message through viewerMessageText,
// any other exception's what() as it is.
QString viewerFailureText(const std::exception& failure);

}  // namespace qv
