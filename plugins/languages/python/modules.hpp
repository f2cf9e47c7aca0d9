// Dotted module names of the project's Python files, and the index that maps
// each name to the file that defines it.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace plugins::python {

// The dotted name of the file at `path` below `root`: its components joined
// by ".", with the source extension cut off the last one ("pkg/sub/mod.py"
// is "pkg.sub.mod"), or the package directory for a package init file
// ("pkg/__init__.py" is "pkg"). Nothing for a path outside the root, an init
// file directly under the root, or a last component without a source
// extension. Components are taken as they are: "my-app/x.py" is "my-app.x".
std::optional<std::string> file_to_module_path(const std::filesystem::path& root, std::string_view path);

// The dotted name of a file by its path below the folder imports start from
// ("/" separated), by the rule of `file_to_module_path`.
std::optional<std::string> dotted_name(std::string relative);

// Whether the file at `path` is a package init file ("__init__.py").
bool is_package_init(std::string_view path);

namespace structure {

struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// Dotted name to the node id (the listed path as text) of its file.
using ModuleIndex = std::unordered_map<std::string, std::string, TextHash, std::equal_to<>>;

// The index of every file of `files` that has a dotted name; a later file
// with the same name replaces an earlier one (the walk lists "pkg.py" before
// "pkg/__init__.py", so the package wins).
ModuleIndex module_index(std::span<const std::string> files, const std::filesystem::path& root);

}  // namespace structure

}  // namespace plugins::python
