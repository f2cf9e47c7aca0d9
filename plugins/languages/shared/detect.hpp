// The two ways a grammar-based plugin answers `detect`: by project markers
// named in the language table, or by walking the tree for the language's
// source files.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "platform/toml/toml.hpp"
#include "plugin-api/plugin.hpp"
#include "plugins/languages/shared/paths.hpp"
#include "plugins/walker/walk.hpp"

namespace plugins::shared {

// The walker switches of the walk options, with what the run's walks share
// (the tracked files, where to note what cannot be reached).
walker::Switches walker_switches(const api::WalkOptions& walk);

// The key of the project markers in a language table.
inline constexpr std::string_view kMarkersKey = "detect_markers";

// Whether one of the string items of the table's `detect_markers` array,
// joined onto `root`, exists (links followed; a directory counts). False
// when the key is absent or holds no array. The walk options play no part.
bool detect_by_markers(const toml::table& lang, const std::filesystem::path& root);

// Where a language's source files are found: the built-in table's
// `skip_dirs` and `extensions`.
struct SourceSet {
  std::span<const std::string> skip_dirs;
  std::span<const std::string> extensions;
};

// Whether the walk of `root` with the walker switches lists at least one
// file of `sources`; with a test rule and the skip-tests switch set, test
// files do not count.
bool detect_by_walk(const std::filesystem::path& root, const SourceSet& sources, const api::WalkOptions& walk,
                    TestRule is_test = nullptr);

}  // namespace plugins::shared
