// Languages whose files are in the tree but whose markers are not in the
// analysed folder: TypeScript is detected by a `tsconfig.json` in the
// analysed folder, so a monorepo that keeps one per package, analysed from
// its root, has its `.ts` files left out. Detection stays as it is; the
// run says what it leaves out, once per language, and how to bring it in.
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "cli/config/languages.hpp"
#include "cli/config/tree_survey.hpp"

namespace cli::config {

// A language left out, with the number of its files left unread.
struct UnreadLanguage {
  std::string lang;
  std::size_t files = 0;
  bool marker_required = false;  // see UnmarkedFiles

  friend bool operator==(const UnreadLanguage&, const UnreadLanguage&) = default;
};

// The languages of `unmarked` that are not among `chosen`, each with its
// files whose extension no chosen language reads (the `extensions` of the
// chosen languages' `tables`); a language with no such file is no loss.
std::vector<UnreadLanguage> unread_languages(std::span<const UnmarkedFiles> unmarked,
                                             std::span<const std::string> chosen, const PluginTables& tables);

// The warning for one of them (`files` what `unread_languages` found of
// it, `unread` all of them): the language, its files with their count per
// extension, the markers that the analysed folder `dir` lacks, the folders
// below that hold one (three at most named), and what brings the files in:
// `--plugins` with the chosen and the unread languages (but those whose
// marker is required), or the analysis of a folder that holds a marker;
// for a language that resolves imports from the analysed folder's marker,
// the analysis of each folder that holds one, and what `--plugins` would
// lose.
std::string unread_warning(const UnmarkedFiles& files, std::span<const std::string> chosen,
                           std::span<const UnreadLanguage> unread, const PluginTables& tables,
                           const std::filesystem::path& dir);

// Logs the warning of each unread language (summary level) and returns them.
std::vector<UnreadLanguage> warn_unread_languages(std::span<const UnmarkedFiles> unmarked,
                                                  std::span<const std::string> chosen, const PluginTables& tables,
                                                  const std::filesystem::path& dir);

}  // namespace cli::config
