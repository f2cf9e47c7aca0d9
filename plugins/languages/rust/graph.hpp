// The crate-and-module graph of a Rust workspace before it is collapsed to
// files: one crate node per package of the cargo description, one module
// node per module of every walked target (file modules and inline `mod`
// blocks alike), and the `contains`, `uses`, `reexports` and `super` edges
// between them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace plugins::rust {

struct VisibilityClass {
  enum class Kind : std::uint8_t { Public, Crate, Super, Private, Restricted };
  Kind kind = Kind::Private;
  std::string path;  // Restricted only: the path written in `pub(in …)`

  friend bool operator==(const VisibilityClass&, const VisibilityClass&) = default;
};

struct RustNode {
  std::string id;
  std::string name;
  std::string path;  // a crate's manifest, a module's source file
  std::optional<std::string> parent;
  std::optional<std::string> version;
  std::optional<std::string> crate_label;
  std::optional<std::string> derives, macros, attrs, imports, types, traits;
  std::optional<VisibilityClass> visibility;
  std::optional<std::uint32_t> loc;
  std::optional<std::uint32_t> inline_start;
  std::optional<std::uint32_t> items;
  std::optional<std::uint32_t> unsafe_count;
  bool is_module = false;
  bool external = false;
};

enum class EdgeKind : std::uint8_t { Contains, Uses, Reexports, Super };

struct RustEdge {
  std::string source;
  std::string target;
  std::optional<VisibilityClass> visibility;  // reexports only
  std::optional<std::uint32_t> line;
  EdgeKind kind = EdgeKind::Contains;
};

struct RustGraph {
  std::vector<RustNode> nodes;  // in order of creation
  std::vector<RustEdge> edges;
};

}  // namespace plugins::rust
