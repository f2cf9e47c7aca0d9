// Paths that come from a configuration file: which file chose each, and the
// rule that keeps them inside the folder of that file or the analysed tree.
//
// A configuration file often comes with the tree under analysis: the
// `vorlix.toml` or `Cargo.toml` of a checkout that a CI job or a reviewer
// runs the program on, or a file of it handed over with `--config`. Such a
// file must not make the program replace a file of the user's (an artifact
// path ".bashrc" while the program runs from the home folder), nor copy one
// into a report (a prompt template "notes.md"). So an artifact path (after
// its placeholders are expanded) and a template file named by a
// configuration file must lead, symbolic links followed, into the folder
// that holds that file (where it was found: a link to the file is not
// followed) or into the analysed tree. The paths of the built-in defaults
// (the `.vorlix` folder) are taken as a file's of the current directory. A
// path typed on the command line (`--output.<fmt>.path`, `--config
// KEY=VALUE`) goes where it says.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/error/error.hpp"
#include "platform/file/destination.hpp"
#include "platform/toml/document.hpp"

namespace cli::config {

// The origin of the paths that the embedded defaults set.
inline constexpr std::string_view kBuiltInDefaults = "the built-in defaults";

// The configuration file that gave a path-valued key its value.
struct PathSource {
  // The file as the loader names it (the `--config` path as given, the
  // canonical path of a discovered file, a manifest's followed by
  // "#metadata.vorlix"), or `kBuiltInDefaults`.
  std::string name;
  // The folder that holds it, absolute, its links followed (but not a link
  // that is the file itself); the current directory for the defaults. Empty
  // when it cannot be told (its links loop): nothing leads into it.
  std::filesystem::path folder;
  // Found by discovery (a `vorlix.toml` or a manifest's table in the
  // analysed tree or the current directory), not chosen with `--config`.
  bool discovered = false;
  // The tree's own: the way to it enters the checkout that holds the
  // analysed tree (tree_files.hpp), found or chosen with `--config`.
  bool of_tree = false;

  // Whether its artifact paths obey the stricter rule of
  // cli/report/configured_paths.hpp: the tree's own configuration, and any
  // found by discovery (also in a current directory outside the tree).
  bool tree_rule() const { return discovered || of_tree; }

  bool built_in() const { return name == kBuiltInDefaults; }
  bool operator==(const PathSource&) const = default;
};

// The source of each path-valued key. A key set by several files is the
// last one's; a key that an inline `--config KEY=VALUE` override set has no
// entry: that path was typed on the command line.
struct PathSources {
  std::map<std::string, PathSource> output;  // `[output.<fmt>] path`, by format
  std::optional<PathSource> prompt;          // `[templates] prompt`
  // `[templates.languages.<lang>] <id>`, by language and id
  std::map<std::string, std::map<std::string, PathSource>> languages;
};

// Records the path-valued keys that `layer` sets as chosen by `source`.
void note_path_sources(const toml::table& layer, const PathSource& source, PathSources& sources);

// The source of a configuration file found at `file` (relative to `cwd`):
// its folder is the one `file` names, not where a link at `file` leads.
PathSource file_source(std::string name, const std::filesystem::path& file, const std::filesystem::path& cwd);

// Forgets the keys that the inline overrides (`KEY=VALUE`, in command-line
// order) set.
void drop_overridden_paths(std::span<const std::string> inline_overrides, PathSources& sources);

// Where relative paths are taken from, and the analysed tree, both
// canonical. A snapshot read back and the `docs` command have no tree: its
// path is empty.
struct PathRoots {
  std::filesystem::path cwd;
  std::filesystem::path tree;
};

// What the error about a refused path names.
struct PathKey {
  std::string shown;   // the key as the file writes it: "[output.html] path"
  PathSource source;   // the file it came from (`PathSources`)
  std::string choose;  // how to give the path on the command line instead
};

// Succeeds when `path` (relative paths taken from `roots.cwd`) leads, links
// followed, into the folder of `key.source` or into `roots.tree`; also when
// it leads to an existing entry that is no regular file and no folder (a
// device, a pipe, a socket): the readers and writers refuse those
// themselves, but for the null device, which drops an artifact. Otherwise an
// error that quotes `written` (the value as the file writes it, before its
// placeholders are expanded) and names the key, its file, that the path
// leads outside those places (never where: the path may name a link of the
// runner's) and the command-line way to choose the path; for the built-in
// defaults, it names the entry of the current directory (the `.vorlix`
// folder) that leads out.
error::Result<void> check_configured_path(std::string_view path, std::string_view written, const PathRoots& roots,
                                          const PathKey& key);

// The same for a path resolved already: `d` is what `path` names.
error::Result<void> check_configured_destination(const fileio::Destination& d, std::string_view path,
                                                 std::string_view written, const PathRoots& roots,
                                                 const PathKey& key);

// The `PathKey` of an artifact's `[output.<fmt>] path` (`format` is "json",
// "html", "sarif", "codequality" or "scorecard").
PathKey output_path_key(std::string_view format, const PathSource& source);

// Refuses a `[templates] prompt` file that a configuration file named and
// that leads outside its folder and the tree. Nothing is read.
error::Result<void> check_prompt_path(const std::optional<std::string>& prompt, const PathSources& sources,
                                      const PathRoots& roots);

// Refuses a `[templates.languages.<lang>] <id>` document file that a
// configuration file named and that leads outside its folder and the tree,
// the first in language and id order. Nothing is read.
error::Result<void> check_language_template_paths(
    const std::map<std::string, std::map<std::string, std::string>>& languages, const PathSources& sources,
    const PathRoots& roots);

}  // namespace cli::config
