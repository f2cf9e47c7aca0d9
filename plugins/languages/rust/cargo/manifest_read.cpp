/*
 * Reads a tree's Cargo manifests within two byte budgets and collects, for each, the paths it
 * names and its facts. read_manifest loads one file (through the tree's root, or by plain path),
 * keeps only the statements toward the wanted key paths, parses them, and sorts any failure into a
 * Fault. named_paths then walks the parsed table, while manifest_facts takes the facts.
 * ManifestRead::keep chooses which manifests fit the budget, and ManifestRead::read then reads
 * them in byte order. It stops the whole pass at the first budget overrun but goes on past a
 * single unreadable or unparsed manifest.
 */
#include "plugins/languages/rust/cargo/manifest_read.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "platform/file/read.hpp"
#include "platform/process/process.hpp"
#include "platform/text/escape.hpp"
#include "platform/toml/document.hpp"

namespace plugins::rust::cargo {
namespace {

// The part of a member pattern before its first component with a wildcard
// ("crates/*" gives "crates", "*" gives ".").
std::string before_wildcard(std::string_view pattern) {
  const std::size_t wild = pattern.find_first_of("*?[");
  if (wild == std::string_view::npos) return std::string(pattern);
  const std::size_t slash = pattern.rfind('/', wild);
  if (slash == std::string_view::npos) return ".";
  return slash == 0 ? "/" : std::string(pattern.substr(0, slash));
}

// The `path` of each dependency of `table`, with its `base`.
void dependency_paths(const toml::table* table, std::vector<NamedPath>& out) {
  // Each entry that is a table with `path` or `base` gives one read path; a `base` alone gives an
  // empty path, and a non-string base becomes an empty base.
  if (table == nullptr) return;
  for (auto&& [name, dependency] : *table) {
    const toml::table* spec = dependency.as_table();
    if (spec == nullptr) continue;
    const auto* path = spec->get_as<std::string>("path");
    const toml::node* base = spec->get("base");
    if (path == nullptr && base == nullptr) continue;
    NamedPath named{path != nullptr ? path->get() : std::string(), true, {}};
    if (base != nullptr) named.base = base->is_string() ? base->as_string()->get() : std::string();
    out.push_back(std::move(named));
  }
}

// The keys looked at: what a manifest names, and no more.
constexpr tomlio::KeyStep kAny = tomlio::KeyStep::any();
// Every path entry is paired with a `base` entry, so that a dependency whose only key is `base` is
// still kept and reported.
constexpr tomlio::KeyStep kAnyDependencyTable = tomlio::KeyStep::any_of(kDependencyTableNames);
constexpr tomlio::KeyStep kDepPath[] = {kAnyDependencyTable, kAny, "path"};
constexpr tomlio::KeyStep kDepBase[] = {kAnyDependencyTable, kAny, "base"};
constexpr tomlio::KeyStep kWorkspaceDepPath[] = {"workspace", kAnyDependencyTable, kAny, "path"};
constexpr tomlio::KeyStep kWorkspaceDepBase[] = {"workspace", kAnyDependencyTable, kAny, "base"};
constexpr tomlio::KeyStep kMembers[] = {"workspace", "members"};
constexpr tomlio::KeyStep kExclude[] = {"workspace", "exclude"};
constexpr tomlio::KeyStep kTargetDepPath[] = {"target", kAny, kAnyDependencyTable, kAny, "path"};
constexpr tomlio::KeyStep kTargetDepBase[] = {"target", kAny, kAnyDependencyTable, kAny, "base"};
constexpr tomlio::KeyStep kPatchPath[] = {"patch", kAny, kAny, "path"};
constexpr tomlio::KeyStep kPatchBase[] = {"patch", kAny, kAny, "base"};
constexpr tomlio::KeyStep kReplacePath[] = {"replace", kAny, "path"};
constexpr tomlio::KeyStep kReplaceBase[] = {"replace", kAny, "base"};
constexpr tomlio::KeyStep kPackageWorkspace[] = {"package", "workspace"};
constexpr tomlio::KeyPath kNamingKeys[] = {kDepPath,       kDepBase,       kWorkspaceDepPath, kWorkspaceDepBase,
                                           kMembers,       kExclude,       kTargetDepPath,    kTargetDepBase,
                                           kPatchPath,     kPatchBase,     kReplacePath,      kReplaceBase,
                                           kPackageWorkspace};

void dependency_tables(const toml::table* table, std::vector<NamedPath>& out) {
  if (table == nullptr) return;
  for (const std::string_view key : kDependencyTableNames) dependency_paths(table->get_as<toml::table>(key), out);
}

}  // namespace

// The order of pushes fixes the order of the result: dependency tables at the top, then
// `[workspace]`, `[target.*]`, `[patch.*]` and `[replace]`, then `package.workspace`, then the
// members and excludes.
std::vector<NamedPath> named_paths(const toml::table& doc) {
  std::vector<NamedPath> out;
  dependency_tables(&doc, out);
  const toml::table* workspace = doc.get_as<toml::table>("workspace");
  dependency_tables(workspace, out);
  if (const toml::table* targets = doc.get_as<toml::table>("target")) {
    for (auto&& [cfg, target] : *targets) dependency_tables(target.as_table(), out);
  }
  if (const toml::table* patches = doc.get_as<toml::table>("patch")) {
    // Each `[patch.<source>]` is itself one table of dependencies, so it goes straight to
    // dependency_paths rather than through the dependency table names.
    for (auto&& [source, patch] : *patches) dependency_paths(patch.as_table(), out);
  }
  dependency_paths(doc.get_as<toml::table>("replace"), out);
  if (const toml::table* package = doc.get_as<toml::table>("package")) {
    if (const auto* root = package->get_as<std::string>("workspace")) out.push_back({root->get(), true, {}});
  }
  if (workspace == nullptr) return out;
  if (const toml::array* members = workspace->get_as<toml::array>("members")) {
    for (const toml::node& member : *members) {
      const auto* text = member.as_string();
      if (text == nullptr) continue;
      const std::string& pattern = text->get();
      // A literal member is a folder whose manifest cargo reads. A pattern gives only its fixed
      // prefix, marked unread, with the pattern kept as written. Non-string entries are skipped.
      if (pattern.find_first_of("*?[") == std::string::npos) {
        out.push_back({pattern, true, {}});
      } else {
        out.push_back({before_wildcard(pattern), false, pattern});
      }
    }
  }
  if (const toml::array* excluded = workspace->get_as<toml::array>("exclude")) {
    for (const toml::node& exclude : *excluded) {
      if (const auto* text = exclude.as_string()) out.push_back({text->get(), false, {}});
    }
  }
  return out;
}

std::span<const tomlio::KeyPath> naming_keys() { return kNamingKeys; }

std::span<const tomlio::KeyPath> survey_keys() {
  // Built once on first call, as the naming keys followed by the fact keys, so the returned span
  // stays valid for the rest of the program.
  static const std::vector<tomlio::KeyPath> keys = [] {
    std::vector<tomlio::KeyPath> all(std::begin(kNamingKeys), std::end(kNamingKeys));
    const std::span<const tomlio::KeyPath> facts = fact_keys();
    all.insert(all.end(), facts.begin(), facts.end());
    return all;
  }();
  return keys;
}

namespace {

// The keys of a manifest whose text `text` is, read as read_manifest reads
// them; `size` tells the size of the file that could not be read, if it is
// a regular file (nothing when it is not, or is not known).
ManifestKeysRead manifest_keys(const error::Result<std::optional<std::string>>& text,
                               const std::function<std::optional<std::uintmax_t>()>& size,
                               std::span<const tomlio::KeyPath> wanted, std::size_t file_most, std::size_t key_most) {
  using Fault = ManifestKeysRead::Fault;
  ManifestKeysRead read;
  if (!text.ok()) {
    // The size is asked for only on failure, to tell why. Example: file_most 1000 below the source
    // limit and a 5000-byte regular file gives over_budget, meaning the shared budget ran short.
    // With file_most at the source limit, it gives too_large. An unknown size, or one within the
    // limit, gives unreadable.
    const std::optional<std::uintmax_t> bytes = size();
    const bool larger = bytes && *bytes > file_most;
    read.fault = !larger ? Fault::unreadable
                         : file_most < fileio::kMaxSourceBytes ? Fault::over_budget : Fault::too_large;
    read.why = text.error().message();
    return read;
  }
  // A successful read with no text means the file is no longer there.
  if (!*text) {
    read.fault = Fault::gone;
    return read;
  }
  read.bytes = (*text)->size();
  // Every header kept, so that a dependency's table or a `[[bin]]` with
  // nothing read below it is still there.
  tomlio::StatementsRead keys =
      tomlio::statements_toward(**text, wanted, {.most = key_most, .headers = true, .root_key = "workspace"});
  // over_bound separates running out of the key budget, which stops the survey, from text that
  // cannot be lexed, which skips only this manifest.
  if (!keys.kept.ok()) {
    read.fault = keys.over_bound ? Fault::keys_too_large : Fault::unparsed;
    read.why = keys.kept.error().message();
    return read;
  }
  read.key_bytes = keys.kept->text.size();
  read.workspace = keys.kept->has_root_key;
  auto doc = tomlio::parse(keys.kept->text, tomlio::Version::toml_1_1);
  if (!doc.ok()) {
    read.fault = Fault::unparsed;
    read.why = doc.error().message();
    return read;
  }
  read.table = std::move(*doc);
  return read;
}

// The size of the regular file `st` tells of, when it is one.
std::optional<std::uintmax_t> regular_size(int status, const struct stat& st) {
  // A failed stat or anything other than a regular file gives no size, so the caller reports it as
  // unreadable.
  if (status != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<std::uintmax_t>(st.st_size);
}

}  // namespace

ManifestKeysRead read_manifest(const std::filesystem::path& manifest, std::span<const tomlio::KeyPath> wanted,
                               std::size_t most, std::size_t key_most) {
  const std::size_t file_most = std::min(fileio::kMaxSourceBytes, most);
  return manifest_keys(
      fileio::read_regular_file(manifest, file_most),
      [&]() -> std::optional<std::uintmax_t> {
        struct stat st {};
        const int status = ::stat(manifest.c_str(), &st);
        return regular_size(status, st);
      },
      wanted, file_most, key_most);
}

ManifestKeysRead read_manifest(const fileio::TreeRoot& tree, const std::filesystem::path& manifest,
                               std::span<const tomlio::KeyPath> wanted, std::size_t most, std::size_t key_most) {
  const std::size_t file_most = std::min(fileio::kMaxSourceBytes, most);
  fileio::TreeRead read = tree.read(manifest, file_most);
  // Both cases replace the read text with an error, so manifest_keys reports them as unreadable
  // with this reason.
  if (read.place == fileio::Place::outside) {
    read.text = error::Error(std::string(kLeadsOutside));
  } else if (read.place == fileio::Place::other) {
    // What it is, told from its metadata: nothing is opened for reading.
    read.text = fileio::kind_refusal(manifest).value_or(error::Error("not a regular file"));
  }
  return manifest_keys(
      read.text,
      [&]() -> std::optional<std::uintmax_t> {
        struct stat st {};
        // fstat on the descriptor that was opened judges the same file that was read, not whatever
        // the path names now; with no descriptor, the size is unknown.
        const int status = read.file.get() >= 0 ? ::fstat(read.file.get(), &st) : -1;
        return regular_size(status, st);
      },
      wanted, file_most, key_most);
}

void ManifestRead::keep(const std::string& path) {
  kept_.insert(path);
  // Room is bytes_ / kFileCost manifests. Example: with bytes_ 8192 and paths c, a, b kept, the
  // third insert erases "c" and records it as unkept_. A later "d" is erased too, but unkept_
  // stays "c", the smallest. A duplicate path leaves the set unchanged.
  if (kept_.size() <= bytes_ / kFileCost) return;
  const auto last = std::prev(kept_.end());
  if (!unkept_ || *last < *unkept_) unkept_ = *last;
  kept_.erase(last);
}

void ManifestRead::read(
    const fileio::TreeRoot& tree, const std::function<bool(const std::filesystem::path&, const std::vector<NamedPath>&)>& named,
    const std::function<void(const std::filesystem::path&, std::string)>& unknown) {
  const std::string past_budget = "the tree's manifests hold more than " + process::size_text(bytes_) +
                                  " in all, past which what they name is not known";
  // The first manifest that found no room is reported before any reading, since it was never kept.
  if (unkept_) unknown(*unkept_, past_budget);
  std::size_t left = bytes_;
  std::size_t keys_left = key_bytes_;
  for (const std::string& name : kept_) {
    const std::filesystem::path manifest(name);
    // Each manifest costs kFileCost up front, so that even empty files use up the budget.
    if (left < kFileCost) {
      unknown(manifest, past_budget);
      return;
    }
    left -= kFileCost;
    // The remaining budget is passed down as `most`, so a file larger than what is left comes back
    // as over_budget.
    const ManifestKeysRead read = read_manifest(tree, manifest, survey_keys(), left, keys_left);
    switch (read.fault) {
      // Running out of either budget ends the pass: only this manifest is given to unknown, and
      // the ones after it are not read.
      case ManifestKeysRead::Fault::over_budget:
        unknown(manifest, past_budget);
        return;
      case ManifestKeysRead::Fault::keys_too_large:
        unknown(manifest, "the statements of the tree's manifests that may name a path hold more than " +
                              process::size_text(key_bytes_) + " in all, past which what they name is not known");
        return;
      case ManifestKeysRead::Fault::gone:
      case ManifestKeysRead::Fault::unreadable:
      case ManifestKeysRead::Fault::too_large:
        unknown(manifest, "the manifest " + text::shown_path(manifest) + " cannot be read here (" +
                              (read.fault == ManifestKeysRead::Fault::gone ? std::string("it is gone") : read.why) +
                              "), so what it names is not known");
        continue;
      case ManifestKeysRead::Fault::unparsed:
        unknown(manifest, "the manifest " + text::shown_path(manifest) + " cannot be parsed here (" + read.why +
                              "), so what it names is not known");
        continue;
      case ManifestKeysRead::Fault::none:
        break;
    }
    // Only a manifest that was parsed uses up its bytes and key bytes; a failed one has already
    // cost its kFileCost.
    left -= read.bytes;
    keys_left -= read.key_bytes;
    ++parsed_;
    // insert_or_assign keeps the latest facts if the same name is read again.
    facts_.insert_or_assign(name, manifest_facts(read.table, read.workspace));
    if (!named(manifest, named_paths(read.table))) return;
  }
}

}  // namespace plugins::rust::cargo
