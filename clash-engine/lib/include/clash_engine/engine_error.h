// The error of a clash analysis. Thrown as an exception; `what()` is the ready English text.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace kv::clash {

class EngineError : public std::runtime_error {
 public:
  enum class Kind { UnknownLayer, InvalidSettings, MeshUnreadable, InvalidMesh };

  // "clash rule #{rule} refers to a layer that does not exist: {path}"
  static EngineError unknown_layer(std::uint64_t rule, const std::string& path);
  // "invalid clash settings: {reason}"
  static EngineError invalid_settings(const std::string& reason);
  // "mesh of object #{object} could not be read: {message}"
  static EngineError mesh_unreadable(std::uint64_t object, const std::string& message);
  // "object #{object} has an invalid mesh"
  static EngineError invalid_mesh(std::uint64_t object);

  Kind kind() const noexcept { return kind_; }
  // The rule number (UnknownLayer) or object number (MeshUnreadable, InvalidMesh); 0 otherwise.
  std::uint64_t number() const noexcept { return number_; }
  // The layer path, the settings reason or the mesh file's message; empty for InvalidMesh.
  const std::string& detail() const noexcept { return detail_; }

 private:
  EngineError(Kind kind, std::uint64_t number, std::string detail, const std::string& text);

  Kind kind_;
  std::uint64_t number_;
  std::string detail_;
};

}  // namespace kv::clash
