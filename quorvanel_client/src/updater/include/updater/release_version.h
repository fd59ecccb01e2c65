#pragma once

// The version of this build and the comparison of version texts, shared by the app (which reports
// the version and offers newer ones) and the program the user starts (which runs a newer installed
// release in its place). Qt Core only.

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace qv {

// The version the app reports (to the company server at sign-in, in the about box, to the updater).
inline constexpr const char* kAppVersion = "0.1.14";

// The numbers of a version text (trimmed, split at "."): 1 to 4 non-negative integers, or none.
std::optional<std::vector<std::uint64_t>> parseVersion(const QString& text);

// True when `candidate` names a later version than `current`; missing places count as 0, and a
// text that is not a version is never newer.
bool isNewerVersion(const QString& candidate, const QString& current);

}  // namespace qv
