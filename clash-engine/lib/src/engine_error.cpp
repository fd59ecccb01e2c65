/*
 * Builds the engine's exceptions. Each named factory picks a kind, a number (the rule or object,
 * or 0 for settings) and a detail, and composes from them the message that what() returns.
 */
#include <clash_engine/engine_error.h>

#include <utility>

namespace kv::clash {

// The composed text goes to std::runtime_error for what(). The detail keeps only the caller's own
// part, so callers can read it without parsing the message.
EngineError::EngineError(Kind kind, std::uint64_t number, std::string detail, const std::string& text)
    : std::runtime_error(text), kind_(kind), number_(number), detail_(std::move(detail)) {}

EngineError EngineError::unknown_layer(std::uint64_t rule, const std::string& path) {
  return EngineError(Kind::UnknownLayer, rule, path,
                     "clash rule #" + std::to_string(rule) +
                         " refers to a layer that does not exist: " + path);
}

EngineError EngineError::invalid_settings(const std::string& reason) {
  return EngineError(Kind::InvalidSettings, 0, reason, "invalid clash settings: " + reason);
}

EngineError EngineError::mesh_unreadable(std::uint64_t object, const std::string& message) {
  return EngineError(Kind::MeshUnreadable, object, message,
                     "mesh of object #" + std::to_string(object) + " could not be read: " + message);
}

EngineError EngineError::invalid_mesh(std::uint64_t object) {
  // There is no detail here; the message carries only the object number.
  return EngineError(Kind::InvalidMesh, object, {},
                     "object #" + std::to_string(object) + " has an invalid mesh");
}

}  // namespace kv::clash
