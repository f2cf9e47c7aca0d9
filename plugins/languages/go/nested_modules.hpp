// The modules a Go tree holds below the analysed folder. Only the go.mod of
// the analysed folder is read for the graph: a package of the module it
// declares is a folder below, and any other import path is outside code.
// So the graph of a folder that holds several modules (and no go.mod of its
// own) makes every import of their packages an external node, and one
// whose nested module's path does not extend its own ("ex.com/r/v2" beside
// "tools/go.mod" for "ex.com/r/tools") makes the nested module's imports of
// itself external nodes. The graph keeps them so; they are named in a
// warning, with the folder whose go.mod declares the module.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace plugins::go::structure {

// The hash of text keys that a look-up by a view of text finds.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

class NestedModules {
 public:
  NestedModules() = default;
  // The modules of the folders below `root` (canonical), not `root` itself,
  // whose go.mod (`manifest`, read as module_path.hpp reads it, with
  // `directive`) declares one, and the packages of `files` (paths as
  // listed) that each holds: a file belongs to the module of the nearest
  // folder on its way that declares one, and its package's import path is
  // that module's path followed by its folder below the module's.
  NestedModules(std::span<const std::string> files, const std::filesystem::path& root, std::string_view manifest,
                std::string_view directive);

  bool empty() const { return packages_.empty(); }
  // The path of the module that holds the package `import_path`; null when
  // no nested module holds it.
  const std::string* module_of(std::string_view import_path) const;
  // The folders below the root ("/" separated text) whose go.mod declares
  // `module`, sorted.
  std::vector<std::string> folders(std::string_view module) const;

 private:
  struct Module {
    std::string folder;  // below the root, as text
    std::string path;    // the module path its go.mod declares
  };
  std::vector<Module> modules_;
  // Import path of a package -> the module (index into modules_) holding it.
  std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>> packages_;
};

}  // namespace plugins::go::structure
