// What one walk of the analysed tree tells before its languages are chosen:
// how many C and C++ sources it holds (whose `.h` headers are, see
// shared_headers.hpp) and, for each language detected by markers whose
// markers the analysed folder lacks, how many of its files lie below and
// which folders hold a marker (see unread_languages.hpp). One walk answers
// both, so the tree is read once more at most, whatever is asked.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/config/languages.hpp"
#include "plugin-api/plugin.hpp"
#include "plugins/languages/cfamily/headers.hpp"

namespace cli::config {

// The files of one language that its markers would have brought in.
struct UnmarkedFiles {
  std::string lang;
  std::vector<std::string> extensions;  // the language's (`table_extensions`)
  std::vector<std::size_t> counts;      // files found per extension, in its order
  std::vector<std::string> markers;     // its `detect_markers`
  // Its `marker_required`: the language reads a tree only from the folder
  // of its marker, so naming it with `--plugins` brings nothing in.
  bool marker_required = false;
  // The folders below the analysed one that hold a marker ("a/b"), sorted.
  std::vector<std::string> marker_folders;
  // How many of the files counted are declaration files (`declaration_suffixes`:
  // TypeScript's `.d.ts`, the types of code written elsewhere): the run
  // reads them, but they alone are no code of the language left out.
  std::size_t declarations = 0;
  // Its `imports_from_marker`: the language resolves imports from the
  // marker of the analysed folder alone (Go's go.mod), so that named with
  // `--plugins` its files are read, but their imports of one another
  // become external nodes; each folder of a marker is to be analysed.
  bool imports_from_marker = false;
};

struct TreeSurvey {
  std::optional<plugins::cfamily::SourceCounts> sources;  // when asked for
  std::vector<UnmarkedFiles> unmarked;  // in the order asked for
};

// A language to count: its name, the project's ignore globs for it
// (`[ignore] paths`), matched as the run matches them
// (plugins/languages/shared/ignored_files.hpp),
// and which of the files its walk lists its graph reads (its plugin's
// `graph_reads` with its walk options; all when empty).
struct LanguageToCount {
  std::string lang;
  std::vector<std::string> ignore_paths;
  api::FileFilter reads = {};
};

// A language's table as its operations read it: the keys a project can
// change (`project_keys`) from the merged table in `tables`, the rest as
// built in, so that a count walks what the language's own walk would.
toml::table table_as_read(const PluginTables& tables, const std::string& lang);

// The extensions of a language table: its `extensions`, else its one
// `source_ext` (Rust's).
std::vector<std::string> table_extensions(const toml::table& lang);

// The languages (in name order) whose tables list `detect_markers`, none
// of which is in `dir`: those that detection leaves out whatever the tree
// below holds.
std::vector<std::string> unmarked_languages(const PluginTables& tables, const std::filesystem::path& dir);

// One walk of `dir` with the walker switches of `walk`: with
// `count_sources`, the sources of the `c` and `cpp` tables (their
// `source_extensions`, each below no folder of its `skip_dirs`); for each
// of `unmarked`, the files the language's run of `dir` would analyse were
// it chosen, and the folders that hold one of its markers. Those files have
// its extensions, lie below no folder of its `skip_dirs`, have names that
// end with none of its `skip_suffixes`, are left in by its ignore globs
// (all, when they do not compile) and are read by its graph
// (`LanguagePlugin::graph_reads`: no test file while the language leaves
// test files out, none outside its source folder); those that are
// declaration files are counted apart as well. No walk when nothing is
// asked.
TreeSurvey survey_tree(const PluginTables& tables, std::span<const LanguageToCount> unmarked, bool count_sources,
                       const std::filesystem::path& dir, const api::WalkOptions& walk);

}  // namespace cli::config
