// Paths that come from a configuration file: which file chose each, and the
// rule that keeps them inside the current directory or the analysed tree.
//
// A configuration file often comes with the tree under analysis: the
// `vorlix.toml` or `Cargo.toml` of a checkout that a CI job or a reviewer
// runs the program on, or a file of it handed over with `--config`. Such a
// file must not make the program replace a file of the user's (an artifact
// path "../../.bashrc"), nor copy one into a report (a prompt template
// "/home/u/notes.md"). So an artifact path (after its placeholders are
// expanded) and a template file named by a configuration file, and the
// default `.vorlix` folder, must lead, symbolic links followed, into the
// current directory or the analysed tree; a path typed on the command line
// (`--output.<fmt>.path`, `--config KEY=VALUE`) goes where it says.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/error/error.hpp"
#include "platform/toml/document.hpp"

namespace cli::config {

// The origin of the paths that the embedded defaults set.
inline constexpr std::string_view kBuiltInDefaults = "the built-in defaults";

// Which configuration file gave each path-valued key its value: the file as
// the loader names it (the `--config` path as given, the canonical path of a
// discovered file, a manifest's followed by "#metadata.vorlix"), or
// `kBuiltInDefaults`. A key that an inline `--config KEY=VALUE` override set
// has no entry: that path was typed on the command line.
struct PathSources {
  std::map<std::string, std::string> output;  // `[output.<fmt>] path`, by format
  std::optional<std::string> prompt;          // `[templates] prompt`
  // `[templates.languages.<lang>] <id>`, by language and id
  std::map<std::string, std::map<std::string, std::string>> languages;
};

// Records the path-valued keys that `layer` sets as chosen by `source`.
void note_path_sources(const toml::table& layer, std::string_view source, PathSources& sources);

// Forgets the keys that the inline overrides (`KEY=VALUE`, in command-line
// order) set.
void drop_overridden_paths(std::span<const std::string> inline_overrides, PathSources& sources);

// The folders a configured path may lead into, both canonical: the current
// directory and the analysed tree (the current directory again for a
// snapshot read back).
struct PathRoots {
  std::filesystem::path cwd;
  std::filesystem::path tree;
};

// What the error about a refused path names.
struct PathKey {
  std::string shown;   // the key as the file writes it: "[output.html] path"
  std::string source;  // the file it came from (`PathSources`)
  std::string choose;  // how to give the path on the command line instead
};

// Succeeds when `path` (a relative path taken from `roots.cwd`, the
// current directory) leads, links followed, into one of `roots`; also when it leads to an
// existing entry that is no regular file and no folder (a device, a pipe, a
// socket): the readers and writers refuse those themselves, but for the null
// device, which drops an artifact. Otherwise an error that names the key,
// its file and the command-line way to choose the path.
error::Result<void> check_configured_path(std::string_view path, const PathRoots& roots, const PathKey& key);

// The `PathKey` of an artifact's `[output.<fmt>] path` (`format` is "json",
// "html", "sarif", "codequality" or "scorecard").
PathKey output_path_key(std::string_view format, std::string_view source);

// Refuses a `[templates] prompt` file that a configuration file named and
// that leads outside `roots`. Nothing is read.
error::Result<void> check_prompt_path(const std::optional<std::string>& prompt, const PathSources& sources,
                                      const PathRoots& roots);

// Refuses a `[templates.languages.<lang>] <id>` document file that a
// configuration file named and that leads outside `roots`, the first in
// language and id order. Nothing is read.
error::Result<void> check_language_template_paths(
    const std::map<std::string, std::map<std::string, std::string>>& languages, const PathSources& sources,
    const PathRoots& roots);

}  // namespace cli::config
