// What the analysed folder holds today, and why a run left out a file of
// it, asked by the gate of the files a baseline judged that today's run
// lacks (cli/check/left_out.hpp), and only of those: nothing here is read
// in a run that keeps every file of its baseline.
//
// The tree holds a file when a regular file stands at its path below the
// folder, reached with no symbolic link on its way or at its end, as the
// walk reaches one (a path of the baseline that is not plain, or leads
// through a link, holds nothing: the walk never lists it, and what a link
// leads to is judged where it stands; but a link that leads out of the
// folder, where no run judges what it leads to, leaves the file out). It
// holds files of a
// language when its walk lists them with the `.ignore` files left unread:
// a change writes those as it likes, while git's own rules keep every file
// git tracks (a checkout holds what its commit holds) and leave out only
// what the checkout did not bring (installed packages, build output).
//
// Why the run left out a file is told by the first of, in order: the
// language was not run (detection, or the languages
// named); the project's ignore globs; a hidden name on its way; a folder
// the language's walk skips; an extension the language does not read; a
// `.ignore` file; git's ignore rules for a file git does not track; the
// language's test-file rule; the language's own choice of what it reads
// (a source folder, a module name); a name marked as generated; and
// otherwise the run itself (a file too large, a parse over its budget, of
// which the run warned).
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "cli/check/left_out.hpp"
#include "cli/config/languages.hpp"
#include "cli/config/model.hpp"
#include "cli/config/unread_languages.hpp"
#include "cli/pipeline/pipeline.hpp"
#include "platform/file/unlinked.hpp"
#include "plugin-api/plugin.hpp"
#include "plugin-api/walk_context.hpp"
#include "plugins/languages/shared/ignored_files.hpp"

namespace cli::pipeline {

class FolderLook final : public check::TreeLook {
 public:
  // `tree` is the analysed folder, canonical; `languages` what the run of
  // it chose (none for a snapshot read back, whose run is not known),
  // `unread` the languages its detection left out, and `judging` those that
  // judged files (the snapshot's plugins).
  FolderLook(std::filesystem::path tree, const config::Config& config, std::optional<RunLanguages> languages,
             std::span<const config::UnreadLanguage> unread, std::span<const std::string> judging);

  bool holds(std::string_view path) override;
  std::string why(std::string_view language, std::string_view path) override;
  check::HeldFiles files_of(std::string_view language) override;

 private:
  // One language's settings, and its walks as they are needed.
  struct Language {
    bool known = false;  // a plugin of this build, whose settings decode
    const api::LanguagePlugin* plugin = nullptr;
    std::vector<std::string> extensions, skip_dirs, skip_suffixes;
    api::WalkOptions walk;
    std::optional<plugins::shared::IgnoredFiles> ignored;  // its ignore globs, where it has any
    // Which listed files its graph reads as run, and with test files read
    // (graph_reads; empty: all), made when first asked.
    std::optional<std::pair<api::FileFilter, api::FileFilter>> reads;
    // The paths below the tree its walk lists: as run, with the `.ignore`
    // files unread, with git's rules off too.
    std::optional<std::unordered_set<std::string>> listed, without_ignore_files, without_ignore_rules;
  };
  // Whether the first link on the way to `full` (a path of the folder, its
  // names from `below` on), or in its place, leads out of the folder as
  // written; if so it is kept as linked_out_.
  bool link_leads_out(std::string_view full, std::size_t below);
  Language& language(std::string_view name);
  const std::unordered_set<std::string>& listing(Language& language,
                                                 std::optional<std::unordered_set<std::string>>& slot,
                                                 bool ignore_files, bool gitignore);
  std::optional<std::string> not_run(std::string_view language) const;
  std::string why_read(Language& language, std::string_view name, std::string_view path);
  const std::pair<api::FileFilter, api::FileFilter>& reads(Language& language) const;

  std::filesystem::path tree_;
  fileio::UnlinkedReader reader_;  // the folders held on the way to the file looked at before
  std::string missing_folder_;     // the last folder found missing, "a/b/"
  std::string linked_out_;         // the last link found leading out of the folder, "a/b"
  const config::Config& config_;
  std::optional<RunLanguages> run_;
  std::vector<config::UnreadLanguage> unread_;
  std::vector<std::string> judging_;
  config::PluginTables tables_;
  std::shared_ptr<api::Tracked> tracked_;
  std::map<std::string, Language, std::less<>> languages_;
};

// The folder a snapshot read back analysed, where the gate may look at it:
// its `target` is an absolute path that names a folder as it is (no link on
// its way), and, where the snapshot records the folder's place in its
// checkout, the folder stands at that place now. Otherwise none, with the
// reason (a clause).
struct SnapshotFolder {
  std::optional<std::filesystem::path> folder;
  std::string refused;
};
SnapshotFolder snapshot_folder(const graph::Snapshot& snapshot);

}  // namespace cli::pipeline
