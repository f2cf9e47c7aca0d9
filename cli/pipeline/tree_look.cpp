/*
 * Answers two questions about a baseline file that today's run lacks: whether the analysed folder
 * still holds it, and why the run left it out; it also counts the files each language still holds.
 * FolderLook builds each language's state on first request in `language()` and caches it in
 * `languages_`. Walk listings and graph read filters are made only when first needed, then kept in
 * that language's optionals. Every language's walk options share the one `tracked_` handle, built
 * from `tracked_files`. `holds()` depends on being called in path order, because `reader_` keeps
 * the folders of the previous path and `missing_folder_` remembers the last folder that could not
 * be reached. `snapshot_folder` decides on its own whether a snapshot's recorded folder can be
 * looked at now.
 */
#include "cli/pipeline/tree_look.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include <algorithm>
#include <system_error>
#include <utility>

#include "cli/check/checkout_prefix.hpp"
#include "cli/config/shared_headers.hpp"
#include "cli/config/tree_survey.hpp"
#include "cli/dispatch.hpp"
#include "cli/pipeline/tracked_files.hpp"
#include "platform/text/affixes.hpp"
#include "platform/text/escape.hpp"
#include "platform/text/utf8.hpp"
#include "plugins/languages/shared/detect.hpp"
#include "plugins/languages/shared/ignored_files.hpp"
#include "plugins/languages/shared/table.hpp"
#include "plugins/walker/source_files.hpp"

namespace cli::pipeline {
namespace {

namespace fs = std::filesystem;

// The first name on the way to `path` (its own too) that begins with ".".
std::optional<std::string_view> hidden_name(std::string_view path) {
  // Takes one name at a time up to the next slash: for "src/.cache/x.py" it returns ".cache", and
  // for "a/b" it stops after "b" with none.
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view name = path.substr(0, slash);
    if (name.starts_with('.')) return name;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return std::nullopt;
}

// The first folder on the way to `path` named in `skip_dirs`.
std::optional<std::string_view> skipped_folder(std::string_view path, std::span<const std::string> skip_dirs) {
  // Only folders on the way are tried, never the last name. For "a/vendor/x.go" the ways are "a"
  // and then "a/vendor". For "a", rfind yields npos, and npos + 1 wraps to 0, so the whole way is
  // the name.
  for (std::size_t slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/', slash + 1)) {
    const std::string_view way = path.substr(0, slash);
    const std::string_view name = way.substr(way.rfind('/') + 1);
    if (plugins::walker::listed_in(skip_dirs, name)) return way;
  }
  return std::nullopt;
}

// Whether `path` is a plain relative path: no name empty, "." or "..".
bool plain_path(std::string_view path) {
  if (path.empty() || path.starts_with('/')) return false;
  // The loop goes on until start passes the end, so a trailing slash produces an empty last name:
  // "a/", "a//b" and "./a" all fail. For "a/b", start ends at 4, past the size of 3.
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t slash = std::min(path.find('/', start), path.size());
    const std::string_view name = path.substr(start, slash - start);
    if (name.empty() || name == "." || name == "..") return false;
    start = slash + 1;
  }
  return true;
}

// For a bare name, rfind yields npos and npos + 1 wraps to 0, so the whole path is returned.
std::string_view last_name(std::string_view path) { return path.substr(path.rfind('/') + 1); }

// Every name a reason quotes goes through here: backticks around the text, which is passed through
// text::escape_controls.
std::string quoted_name(std::string_view text) { return "`" + text::escape_controls(text) + "`"; }

}  // namespace

// The spans are copied into vectors because the object outlives them. The first tracked callback
// captures its own copy of the tree path; the second asks git about any top folder it is given.
// Project extensions are added to the tables only after plugin_tables has read them.
FolderLook::FolderLook(fs::path tree, const config::Config& config, std::optional<RunLanguages> languages,
                       std::span<const config::UnreadLanguage> unread, std::span<const std::string> judging)
    : tree_(std::move(tree)),
      config_(config),
      run_(std::move(languages)),
      unread_(unread.begin(), unread.end()),
      judging_(judging.begin(), judging.end()),
      tables_(config::plugin_tables(config)),
      tracked_(std::make_shared<api::Tracked>([dir = tree_] { return tracked_files(dir); },
                                              [](const std::string& top) { return tracked_files(top); })) {
  config::give_project_extensions(tables_, config.plugins.lang_tables);
}

bool FolderLook::holds(std::string_view path) {
  // The baseline's files come in the order of their paths: each is looked
  // at from the folders held for the one before. A path that is not plain
  // names no file a walk lists.
  if (!plain_path(path)) return false;
  // The files of a folder the change removed are passed over once it is
  // found missing.
  const std::string_view folder = path.substr(0, path.rfind('/') + 1);
  // The check is guarded on emptiness because every folder starts with "". Since paths arrive in
  // order, the files of a removed folder come one after another, and all of them are skipped here.
  if (!missing_folder_.empty() && folder.starts_with(missing_folder_)) return false;
  std::string full = tree_.native();
  if (!full.ends_with('/')) full += '/';
  // `below` is the offset in `full` where the relative path begins; link_leads_out uses it to tell
  // links inside the folder from links at or above its top.
  const std::size_t below = full.size();
  full.append(path);
  struct stat st {};
  // lstat does not follow a link at the end of the path, so a link in the file's place reaches the
  // checks after this one rather than counting as a file.
  const int looked = reader_.lstat(full, st);
  if (looked == 0 && !S_ISLNK(st.st_mode)) return S_ISREG(st.st_mode);
  // A link in its place or on its way: what it leads to is judged where it
  // stands, unless it leads out of the folder, where no run judges it.
  if ((looked == 0 || errno == ELOOP) && link_leads_out(full, below)) return true;
  // Here lstat found something at the path that is not a regular file, or found a link that stays
  // inside the folder; neither is held.
  if (looked == 0) return false;
  // Nothing there, or no way there: where the folder cannot be reached
  // either, none of its files is held.
  if (!folder.empty() && reader_.folder(std::string_view(full).substr(0, below + folder.size() - 1)) < 0) {
    // The folder is probed without its trailing slash (below + folder.size() - 1 bytes of `full`)
    // and kept in its "a/b/" form. A later "a/b/c/d" is then skipped too, because its folder
    // "a/b/c/" starts with "a/b/".
    missing_folder_ = folder;
  }
  return false;
}

bool FolderLook::link_leads_out(std::string_view full, std::size_t below) {
  std::string_view rest;
  // The reader returns a folder descriptor, and in `rest` the tail of `full` starting at the name
  // where it stopped; that first name is read as the link.
  const int folder = reader_.last_unlinked(full, rest);
  // A link at the folder's top or above it (swapped in since the run
  // began) is none of the folder's.
  if (folder < 0 || full.size() - rest.size() < below) return false;
  const std::string_view name = rest.substr(0, rest.find('/'));
  char target[PATH_MAX];
  const ssize_t size = ::readlinkat(folder, std::string(name).c_str(), target, sizeof target);
  // A failed read, or a target that fills the whole buffer and may have been cut, counts as not
  // leading out.
  if (size <= 0 || static_cast<std::size_t>(size) >= sizeof target) return false;
  const std::string_view link = full.substr(0, full.size() - rest.size() + name.size());
  // Where the link leads as written, its own links not followed: a link
  // within the folder to another link out of it counts as one within.
  const fs::path leads =
      (fs::path(std::string(link)).parent_path() / std::string_view(target, static_cast<std::size_t>(size)))
          .lexically_normal();
  const fs::path inside = leads.lexically_relative(tree_);
  // "/x" relative to "/t" is "../x", which leads out; "/t/b" gives "b", which lies within. A link
  // to the folder itself gives ".", which counts as within. An empty result (no relative path
  // exists) counts as out.
  if (!inside.empty() && *inside.begin() != "..") return false;
  // The link is kept relative to the folder, so that `why` can name it for this path and for every
  // path beneath it.
  linked_out_ = std::string(link.substr(below));
  return true;
}

FolderLook::Language& FolderLook::language(std::string_view name) {
  if (auto found = languages_.find(name); found != languages_.end()) return found->second;
  // An entry is stored even for an unknown language, so a later call returns it without searching
  // again. std::map keeps references to its elements valid across later inserts.
  Language& out = languages_[std::string(name)];
  out.plugin = find_plugin(name);
  auto settings = config::effective_lang_config(config_, name);
  if (out.plugin == nullptr || !settings.ok()) return out;
  out.known = true;
  const toml::table table = config::table_as_read(tables_, std::string(name));
  out.extensions = config::table_extensions(table);
  out.skip_dirs = plugins::shared::string_list(table, "skip_dirs");
  out.skip_suffixes = plugins::shared::string_list(table, "skip_suffixes");
  out.walk = config::walk_options(settings->ignore);
  out.walk.tracked = tracked_;
  // Ignore globs are compiled only when the language has any; `why` treats an empty optional as no
  // glob matching.
  if (!out.walk.paths.empty()) out.ignored.emplace(out.walk.paths, tree_);
  return out;
}

const std::unordered_set<std::string>& FolderLook::listing(Language& language,
                                                           std::optional<std::unordered_set<std::string>>& slot,
                                                           bool ignore_files, bool gitignore) {
  // Each of the three slots is filled once, so each walk variant lists the tree at most once per
  // language.
  if (slot) return *slot;
  plugins::walker::Switches switches = plugins::shared::walker_switches(language.walk);
  // The flags can only turn a switch off, never on: a language whose own settings disable
  // `.ignore` files keeps them off in every listing.
  switches.ignore_files = switches.ignore_files && ignore_files;
  switches.gitignore = switches.gitignore && gitignore;
  std::vector<std::string> files =
      plugins::walker::source_files(tree_, language.skip_dirs, switches, language.extensions);
  std::string prefix = tree_.native();
  // One trailing slash, so "/t/a.py" maps to "a.py"; any file listed outside the prefix is
  // dropped.
  if (!prefix.ends_with('/')) prefix += '/';
  slot.emplace();
  for (std::string& file : files) {
    if (file.starts_with(prefix)) slot->insert(file.substr(prefix.size()));
  }
  return *slot;
}

const std::pair<api::FileFilter, api::FileFilter>& FolderLook::reads(Language& language) const {
  if (!language.reads) {
    // The second filter is asked for with `tests` cleared and every other option kept, so
    // comparing the two shows whether only the test rule drops a file.
    api::WalkOptions with_tests = language.walk;
    with_tests.tests = false;
    language.reads.emplace(language.plugin->graph_reads(tree_, language.walk),
                           language.plugin->graph_reads(tree_, with_tests));
  }
  return *language.reads;
}

std::optional<std::string> FolderLook::not_run(std::string_view language) const {
  // A snapshot read back has no recorded run, so the language is never blamed for not having been
  // run.
  if (!run_) return std::nullopt;
  if (std::find(run_->chosen.begin(), run_->chosen.end(), language) != run_->chosen.end()) return std::nullopt;
  const std::string name = quoted_name(language);
  const bool unread = std::any_of(unread_.begin(), unread_.end(),
                                  [&](const config::UnreadLanguage& u) { return u.lang == language; });
  // A language that detection left unread is reported before one missing from the named list.
  if (unread) return "detection leaves " + name + " out: the analysed folder holds none of its markers";
  if (run_->named) return name + " is not among the languages named (`--plugins`, `[plugins] enabled`)";
  return "detection no longer finds " + name + " in the analysed folder";
}

std::string FolderLook::why(std::string_view name, std::string_view path) {
  if (!linked_out_.empty() && path.starts_with(linked_out_) &&
      (path.size() == linked_out_.size() || path[linked_out_.size()] == '/')) {
    return "it is reached through " + quoted_name(linked_out_) +
           ", a symbolic link out of the analysed folder, which no walk follows";
  }
  if (std::optional<std::string> reason = not_run(name)) return *reason;
  Language& lang = language(name);
  if (!lang.known) return "no plugin of this build reads " + quoted_name(name);
  // The globs are matched against the path joined to the tree, which is the form the walk lists.
  const std::string listed_path = (tree_ / fs::path(std::string(path))).native();
  if (lang.ignored && lang.ignored->contains(listed_path)) {
    return "the project's ignore globs (`[ignore] paths`, `--ignore`) leave it out";
  }
  if (lang.walk.hidden) {
    if (std::optional<std::string_view> hidden = hidden_name(path)) {
      return "the hidden name " + quoted_name(*hidden) + " on its way, which the walk skips";
    }
  }
  if (std::optional<std::string_view> folder = skipped_folder(path, lang.skip_dirs)) {
    return "it lies below " + quoted_name(*folder) + ", a folder " + quoted_name(name) + "'s walk skips";
  }
  // Only the last name's extension counts; a dot in a folder name does not.
  const std::optional<std::string_view> extension = plugins::walker::extension_of(last_name(path));
  if (!extension || !plugins::walker::listed_in(lang.extensions, *extension)) {
    return "its extension is not one " + quoted_name(name) + " reads";
  }
  return why_read(lang, name, path);
}

std::string FolderLook::why_read(Language& lang, std::string_view name, std::string_view path) {
  const std::string key(path);
  // The three listings drop fewer rules each time, and the first one that contains the path names
  // the rule that removed it. A file absent as run but present with `.ignore` files unread is
  // blamed on a `.ignore` file.
  if (!listing(lang, lang.listed, true, true).contains(key)) {
    if (listing(lang, lang.without_ignore_files, false, true).contains(key)) {
      return "a `.ignore` file in the tree leaves it out";
    }
    if (listing(lang, lang.without_ignore_rules, false, false).contains(key)) {
      return "git's ignore rules (a `.gitignore` file or the repository's exclude file) leave it out, and git "
             "does not track it";
    }
    return "the walk does not reach it";
  }
  const std::string listed_path = (tree_ / fs::path(key)).native();
  const auto& [read, read_with_tests] = reads(lang);
  // An empty filter reads every file, so an empty `read` never blames the language's choice.
  if (read && !read(listed_path)) {
    // The file is blamed on the test rule when tests are left out and the filter with tests read
    // either accepts it or is empty.
    if (lang.walk.tests && (!read_with_tests || read_with_tests(listed_path))) {
      return quoted_name(name) + " leaves out its test files (`[ignore] tests`), and this is one";
    }
    return quoted_name(name) +
           " does not read it from the analysed folder (it lies outside the folder the language reads there, or "
           "the language finds no module for it)";
  }
  if (text::ends_with_one_of(last_name(path), lang.skip_suffixes)) {
    return "its name marks it as generated, configuration, minified or bundled code, which " + quoted_name(name) +
           " leaves out";
  }
  // The run's own limits are blamed only when the language judged files at all.
  if (std::find(judging_.begin(), judging_.end(), name) == judging_.end()) {
    return "no file of " + quoted_name(name) +
           " was judged (detection, or the languages named, left the language out of the run)";
  }
  return quoted_name(name) + "'s run left it out (see its warnings: too large, or its parse over its budget)";
}

check::HeldFiles FolderLook::files_of(std::string_view name) {
  Language& lang = language(name);
  check::HeldFiles held;
  if (!lang.known) return held;
  // The files counted are those the walk lists with `.ignore` files unread but git's rules
  // applied.
  const std::unordered_set<std::string>& files = listing(lang, lang.without_ignore_files, false, true);
  const auto& [read, read_with_tests] = reads(lang);
  std::vector<std::string_view> kept;
  for (const std::string& file : files) {
    if (text::ends_with_one_of(last_name(file), lang.skip_suffixes)) continue;
    // A test file the language leaves out as it always did is no file of
    // its code: a change that deleted the code beside its tests took the
    // language away.
    if (read && lang.walk.tests) {
      const std::string listed_path = (tree_ / fs::path(file)).native();
      if (!read(listed_path) && (!read_with_tests || read_with_tests(listed_path))) continue;
    }
    kept.push_back(file);
  }
  held.count = kept.size();
  // The smallest path by bytes is chosen, so the same example is named whatever order the
  // unordered set iterates in.
  if (!kept.empty()) held.example = std::string(*std::min_element(kept.begin(), kept.end()));
  return held;
}

SnapshotFolder snapshot_folder(const graph::Snapshot& snapshot) {
  const std::string& target = snapshot.target;
  const fs::path given(target);
  if (target.empty() || !given.is_absolute()) return {std::nullopt, "it records no absolute path of its folder"};
  std::error_code ec;
  // canonical resolves every link and fails when the path is absent. The trailing `|| ec` catches
  // an error from is_directory.
  const fs::path real = fs::canonical(given, ec);
  if (ec || !fs::is_directory(real, ec) || ec) {
    return {std::nullopt, "the folder it analysed, " + text::shown_path(given) + ", is not here"};
  }
  // The second test accepts a given path that is the canonical one plus a trailing slash:
  // lexically_normal keeps "/a/b/" as "/a/b/", which differs from "/a/b". A link anywhere on the
  // way makes both tests fail.
  if (real != given.lexically_normal() && real.native() + "/" != given.native()) {
    return {std::nullopt, "the path of the folder it analysed, " + text::shown_path(given) + ", leads elsewhere now"};
  }
  if (snapshot.git) {
    const std::optional<std::string> recorded = check::recorded_prefix(snapshot);
    // The checkout place is compared only for snapshots with git facts; a snapshot that has them
    // but records no place is refused.
    if (!recorded || *recorded != check::checkout_prefix(real)) {
      return {std::nullopt, "the folder it analysed, " + text::shown_path(given) +
                                ", no longer stands where it stood in its checkout"};
    }
  }
  return {real, {}};
}

}  // namespace cli::pipeline
