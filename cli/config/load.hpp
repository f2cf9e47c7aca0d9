// Building the project configuration of one command: the embedded defaults,
// the project's configuration layer(s) deep-merged over them, the result
// decoded, then the command-line overrides.
//
// The project layer is, in this order of preference:
//  1. the `--config` files, in command-line order (later wins);
//  2. `vorlix.toml` in the current directory, else in the analysed directory;
//  3. the `[workspace.metadata.vorlix]` (else `[package.metadata.vorlix]`)
//     table of a `Cargo.toml` in the current, else the analysed directory,
//     read as TOML 1.1 as cargo reads it; a manifest that cannot be read or
//     parsed is passed over with a warning, so that a manifest cargo alone
//     judges stops no language's analysis.
// The tree's files (tree_files.hpp: those whose way enters the checkout that
// holds the analysed folder, found or given with `--config`) are read only
// where they lead inside the checkout: a `vorlix.toml` or a `--config` file
// that does not is an error, a `Cargo.toml` a warning. A project layer must
// declare `version = "5.0"`.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "cli/config/confined_paths.hpp"
#include "cli/config/model.hpp"
#include "platform/error/error.hpp"

namespace cli::config {

struct ProjectConfig {
  // The decoded configuration after the command-line overrides, language
  // names made canonical.
  Config config;
  // Where the project layer came from: the `--config` paths joined by " ⊕ ",
  // the canonical path of the discovered `vorlix.toml`, or the canonical
  // manifest path followed by "#metadata.vorlix"; nothing with the defaults
  // alone.
  std::optional<std::string> source;
  // The defaults with the project layers merged over them, before any
  // command-line override.
  toml::table table;
  // Which file chose each artifact path and template file, for the rule
  // that keeps them inside the current directory or the analysed tree.
  PathSources path_sources;
  // The `rules` tables the project's files hold, by table name ("base" or
  // a canonical language name): which rules the project itself sets.
  std::map<std::string, toml::table> file_rules;
};

// `config_args` are the `--config` values (files and KEY=VALUE overrides,
// in command-line order); the others the `--ignore`, `--cycle-rule` and
// `--threshold` values.
error::Result<ProjectConfig> load_project_config(const std::filesystem::path& dir,
                                                 std::span<const std::string> config_args,
                                                 std::span<const std::string> ignore_globs,
                                                 std::span<const std::string> cycle_rules,
                                                 std::span<const std::string> thresholds);

// The most keys and values a configuration file, or the project's tables
// of a manifest, may hold (as platform/toml/key_depth.hpp counts them): a
// table header of many parts costs the parser some 220 bytes a part, and
// the loader copies what it reads for each language. At the bound a run
// takes some 140 MB more; no configuration comes near it (every language's
// built-in tables hold some 6,000 together). A file past it is refused,
// naming where it passes the bound.
inline constexpr std::size_t kMaxConfigKeysAndValues = 50'000;

// A configuration file's bytes, whole: only a regular file, of at most
// 16 MiB; a failure is the reason under the context "reading <path>".
error::Result<std::string> read_whole(const std::filesystem::path& path);

// A text file a configuration names for people to read (the prompt template,
// a document of `[templates.languages.<lang>]`): read whole as `read_whole`
// reads it, without the byte-order mark an editor may have written before
// its first line, which would hide a title or a heading there.
error::Result<std::string> read_template(const std::filesystem::path& path);

// One configuration file: read whole ("reading <path>"), K/M/G values under
// thresholds headers quoted, parsed ("parsing <path>"), and made uniform
// (see `normalize_layer`).
error::Result<toml::table> read_config_file(const std::filesystem::path& path);

// The table of a configuration file's text, `path` naming it in errors, as
// read_config_file makes it of the file's bytes.
error::Result<toml::table> config_from_text(const std::filesystem::path& path, std::string_view text);

// Makes a project layer uniform before it is merged: a top-level `plugins`
// array becomes `[plugins] enabled`, and the other spellings of `tests` in
// each language table's `ignore` section become `tests`.
void normalize_layer(toml::table& layer);

}  // namespace cli::config
