#include "plugins/languages/rust/cargo/answer.hpp"

#include <fnmatch.h>

#include <algorithm>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/file/lexical.hpp"
#include "platform/file/resolve.hpp"
#include "platform/file/tree.hpp"
#include "platform/text/escape.hpp"
#include "plugins/languages/rust/cargo/manifest_read.hpp"
#include "plugins/languages/rust/cargo/survey.hpp"

namespace plugins::rust::cargo {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kLibraryKinds[] = {"lib", "rlib", "dylib", "cdylib", "staticlib", "proc-macro"};
constexpr std::string_view kAsRead = ", as this run read it";

bool library_kind(std::string_view kind) {
  return std::find(std::begin(kLibraryKinds), std::end(kLibraryKinds), kind) != std::end(kLibraryKinds);
}

// A package name as cargo compares names of crates: "-" and "_" alike.
std::string crate_name(std::string_view name) {
  std::string out(name);
  std::replace(out.begin(), out.end(), '-', '_');
  return out;
}

bool is_pattern(std::string_view pattern) { return pattern.find_first_of("*?[") != std::string_view::npos; }

std::vector<std::string> names_of(const fs::path& path) {
  std::vector<std::string> names;
  for (const fs::path& name : path) {
    if (!name.empty() && name != "/") names.push_back(name.native());
  }
  return names;
}

// Whether the names `path` match those of `pattern`, each by fnmatch, `**`
// spanning any number of them.
bool matches_names(const std::vector<std::string>& pattern, const std::vector<std::string>& path) {
  // matched[j]: whether the pattern's names so far match the path's first j.
  std::vector<char> matched(path.size() + 1, 0);
  matched[0] = 1;
  for (const std::string& part : pattern) {
    std::vector<char> next(path.size() + 1, 0);
    if (part == "**") {
      char any = 0;
      for (std::size_t j = 0; j <= path.size(); ++j) next[j] = any = static_cast<char>(any || matched[j]);
    } else {
      for (std::size_t j = 0; j < path.size(); ++j) {
        if (matched[j] && ::fnmatch(part.c_str(), path[j].c_str(), 0) == 0) next[j + 1] = 1;
      }
    }
    matched = std::move(next);
  }
  return matched[path.size()] != 0;
}

// Where a package's manifest lies for the judgement.
struct Seen {
  enum class Where : unsigned char {
    elsewhere,  // outside the tree by its path: not the tree's to judge
    outside,    // in the tree by its path, leading outside it
    read,       // a manifest the run read
    unread,     // in the tree, but no manifest the run can read
  };
  Where where = Where::elsewhere;
  const ManifestFacts* facts = nullptr;
};

// The workspace's root as the judgement knows it.
struct Root {
  enum class Known : unsigned char { unknown, alone, workspace };
  Known known = Known::unknown;
  const ManifestFacts* facts = nullptr;  // alone, workspace: the analysed manifest's
  fs::path folder;                       // workspace: its folder, as cargo takes it
};

class Judge {
 public:
  Judge(CargoMetadata& answer, const ReadManifests& read) : answer_(answer), read_(read) {}

  std::optional<error::Error> run() {
    for (const CargoPackage& package : answer_.packages) by_id_.emplace(package.id, &package);
    if (answer_.resolve) {
      for (const CargoNode& node : *answer_.resolve) resolved_.emplace(node.id, &node);
    }
    const std::set<std::string_view> members(answer_.workspace_members.begin(), answer_.workspace_members.end());
    root_ = find_root();
    for (const CargoPackage& package : answer_.packages) {
      const Seen seen = seen_at(package.manifest_path);
      switch (seen.where) {
        case Seen::Where::elsewhere:
          continue;
        case Seen::Where::outside:
          if (members.contains(package.id)) answer_.outside_members.insert(package.id);
          continue;
        case Seen::Where::unread:
          return refuse("it describes a package by the manifest " + text::shown_path(package.manifest_path) +
                        ", which this run could not read");
        case Seen::Where::read:
          break;
      }
      if (std::optional<std::string> why = package_fault(package, *seen.facts)) return refuse(*why);
      if (!members.contains(package.id)) continue;
      if (std::optional<std::string> why = member_fault(package, *seen.facts)) return refuse(*why);
      judged_members_.push_back({&package, seen.facts});
    }
    if (std::optional<std::string> why = membership_fault()) return refuse(*why);
    return std::nullopt;
  }

 private:
  struct Member {
    const CargoPackage* package;
    const ManifestFacts* facts;
  };

  error::Error refuse(const std::string& why) const {
    return error::Error("cargo metadata's answer for " + text::shown_path(read_.manifest) + " is not taken: " + why +
                        "; a manifest of the tree may have changed, or been swapped for a link, while cargo ran");
  }

  static std::string of(const CargoPackage& package) {
    return "it gives the package of " + text::shown_path(package.manifest_path);
  }

  // Where the manifest `path` (as cargo names it) lies, and what the run
  // read of it.
  Seen seen_at(const fs::path& path) {
    const fs::path manifest = fileio::lexically_absolute(path, "/");
    std::optional<fs::path> below = fileio::relative_within(manifest, read_.tree);
    if (!below) below = fileio::relative_within(manifest, read_.canonical);
    if (!below || below->empty()) return {};
    if (const ManifestFacts* facts = read_at(read_.canonical / *below)) return {Seen::Where::read, facts};
    // Reached through a link to a folder: the manifest the folder holds.
    const std::optional<fs::path> folder = fileio::resolve_links(manifest.parent_path(), "/");
    if (folder) {
      if (!fileio::is_within(*folder, read_.canonical)) return {Seen::Where::outside, nullptr};
      if (const ManifestFacts* facts = read_at(*folder / manifest.filename())) return {Seen::Where::read, facts};
    }
    const std::optional<fs::path> file = fileio::resolve_links(manifest, "/");
    if (file && !fileio::is_within(*file, read_.canonical)) return {Seen::Where::outside, nullptr};
    // Not read before cargo ran (something else stood there then, or it lay
    // past what that look reads): read now, the same way.
    if (folder) {
      if (const ManifestFacts* facts = read_now(*folder / manifest.filename())) return {Seen::Where::read, facts};
    }
    return {Seen::Where::unread, nullptr};
  }

  const ManifestFacts* read_at(const fs::path& path) const {
    const auto it = read_.facts.find(path.native());
    return it == read_.facts.end() ? nullptr : &it->second;
  }

  // The manifest `path` of the tree, read now as the survey reads one:
  // opened beneath the tree, all such readings within budgets the size of
  // the survey's.
  const ManifestFacts* read_now(const fs::path& path) {
    if (const auto it = late_.find(path.native()); it != late_.end()) return it->second ? &*it->second : nullptr;
    std::optional<ManifestFacts>& facts = late_[path.native()];
    if (bytes_left_ < ManifestRead::kFileCost) return nullptr;
    bytes_left_ -= ManifestRead::kFileCost;
    if (!tree_) tree_.emplace(read_.canonical);
    const ManifestKeysRead read = read_manifest(*tree_, path, survey_keys(), bytes_left_, key_bytes_left_);
    if (read.fault != ManifestKeysRead::Fault::none) return nullptr;
    bytes_left_ -= std::min(bytes_left_, read.bytes);
    key_bytes_left_ -= std::min(key_bytes_left_, read.key_bytes);
    facts = manifest_facts(read.table, read.workspace);
    return &*facts;
  }

  Root find_root() {
    const Seen seen = seen_at(read_.manifest);
    if (seen.where != Seen::Where::read) return {};
    const ManifestFacts& facts = *seen.facts;
    if (facts.workspace) return {Root::Known::workspace, &facts, read_.manifest.parent_path()};
    // A package that names no workspace, and no manifest above the tree
    // that may be one: a workspace of its own.
    if (facts.package && !facts.package->names_workspace && !read_.above) return {Root::Known::alone, &facts, {}};
    return {};
  }

  // The workspace's `[workspace]`: none for a package alone, unknown (null)
  // where the root is not the analysed manifest.
  const ManifestFacts::Workspace* workspace() const {
    return root_.known == Root::Known::workspace ? &*root_.facts->workspace : nullptr;
  }

  std::optional<std::string> package_fault(const CargoPackage& package, const ManifestFacts& facts) const {
    if (!facts.package || !facts.package->name || *facts.package->name != package.name) {
      return of(package) + " another name than its manifest gives" + std::string(kAsRead);
    }
    const ManifestFacts::Package& written = *facts.package;
    std::optional<std::string> version;
    if (!written.version_written) {
      version = "0.0.0";
    } else if (written.version.value) {
      version = written.version.value;
    } else if (written.version.inherited && root_.known != Root::Known::alone) {
      // The workspace's, where the run read it.
      if (const ManifestFacts::Workspace* shared = workspace()) {
        version = shared->version;
        if (!version) return of(package) + " another version than its manifest gives" + std::string(kAsRead);
      }
    } else {
      return of(package) + " another version than its manifest gives" + std::string(kAsRead);
    }
    if (version && *version != package.version) {
      return of(package) + " another version than its manifest gives" + std::string(kAsRead);
    }
    return std::nullopt;
  }

  std::optional<std::string> member_fault(const CargoPackage& package, const ManifestFacts& facts) const {
    const fs::path folder = fileio::lexically_absolute(package.manifest_path, "/").parent_path();
    for (const CargoTarget& target : package.targets) {
      const bool bin = std::find(target.kinds.begin(), target.kinds.end(), "bin") != target.kinds.end();
      if (bin) {
        if (!bin_given(target, facts, folder)) {
          return of(package) + " a binary target its manifest does not give" + std::string(kAsRead);
        }
      } else if (std::any_of(target.kinds.begin(), target.kinds.end(), library_kind)) {
        if (!library_given(target, facts, folder)) {
          return of(package) + " a library target its manifest does not give" + std::string(kAsRead);
        }
      }
    }
    if (!dependencies_named(package, facts)) {
      return of(package) + " a dependency its manifest does not name" + std::string(kAsRead);
    }
    return std::nullopt;
  }

  static bool same_file(const std::string& src_path, const fs::path& expected) {
    return fileio::lexically_absolute(src_path, "/") == fileio::lexically_absolute(expected, "/");
  }

  static bool library_given(const CargoTarget& target, const ManifestFacts& facts, const fs::path& folder) {
    const ManifestFacts::Package& package = *facts.package;
    if (!facts.lib && package.autolib == false) return false;
    const std::string name = facts.lib && facts.lib->name ? *facts.lib->name : crate_name(*package.name);
    if (target.name != name) return false;
    if (facts.lib && facts.lib->path) {
      if (!same_file(target.src_path, folder / *facts.lib->path)) return false;
    } else if (!same_file(target.src_path, folder / "src/lib.rs") &&
               !same_file(target.src_path, folder / "src" / (name + ".rs"))) {
      return false;
    }
    std::vector<std::string> kinds;
    if (facts.lib) kinds = facts.lib->crate_types;
    if (facts.lib && facts.lib->proc_macro) kinds.emplace_back("proc-macro");
    if (kinds.empty()) kinds.emplace_back("lib");
    return std::all_of(target.kinds.begin(), target.kinds.end(), [&](const std::string& kind) {
      return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
    });
  }

  // Whether the package's edition is 2015 (none written), where known.
  bool edition_2015(const ManifestFacts::Package& package) const {
    if (!package.edition_written) return true;
    if (package.edition.value) return *package.edition.value == "2015";
    const ManifestFacts::Workspace* shared = workspace();
    return package.edition.inherited && shared != nullptr && shared->edition && *shared->edition == "2015";
  }

  bool bin_given(const CargoTarget& target, const ManifestFacts& facts, const fs::path& folder) const {
    const ManifestFacts::Package& package = *facts.package;
    const std::string& name = target.name;
    const bool named_like_package = name == *package.name;
    bool named = false;
    for (const ManifestFacts::Bin& bin : facts.bins) {
      if (bin.name != name) continue;
      named = true;
      if (bin.path) {
        if (same_file(target.src_path, folder / *bin.path)) return true;
        continue;
      }
      // Where cargo looks for a binary named without a path, the older
      // places included.
      if ((named_like_package && same_file(target.src_path, folder / "src/main.rs")) ||
          same_file(target.src_path, folder / "src/bin" / (name + ".rs")) ||
          same_file(target.src_path, folder / "src/bin" / name / "main.rs") ||
          same_file(target.src_path, folder / "src" / (name + ".rs")) ||
          same_file(target.src_path, folder / "src/bin/main.rs")) {
        return true;
      }
    }
    if (named) return false;
    // Found by the layout: in the 2015 edition, only while no binary is
    // named.
    const bool found = package.autobins.value_or(!(edition_2015(package) && !facts.bins.empty()));
    if (!found) return false;
    return (named_like_package && same_file(target.src_path, folder / "src/main.rs")) ||
           same_file(target.src_path, folder / "src/bin" / (name + ".rs")) ||
           same_file(target.src_path, folder / "src/bin" / name / "main.rs");
  }

  bool dependencies_named(const CargoPackage& package, const ManifestFacts& facts) const {
    if (!answer_.resolve) return true;
    const auto node = resolved_.find(package.id);
    if (node == resolved_.end()) return true;
    std::set<std::string> names;
    for (const DependencyName& dependency : facts.dependencies) {
      names.insert(crate_name(dependency.package.value_or(dependency.key)));
      if (!dependency.inherited) continue;
      const ManifestFacts::Workspace* shared = workspace();
      // The workspace's entry, which may rename it, is not known here.
      if (shared == nullptr) return true;
      for (const DependencyName& entry : shared->dependencies) {
        if (entry.key == dependency.key) names.insert(crate_name(entry.package.value_or(entry.key)));
      }
    }
    for (const CargoDep& dependency : node->second->deps) {
      const auto it = by_id_.find(dependency.pkg);
      if (it == by_id_.end()) continue;
      if (!names.contains(crate_name(it->second->name))) return false;
    }
    return true;
  }

  // The folder `folder` relative to the root's, or nothing when it lies
  // outside.
  std::optional<fs::path> below_root(const fs::path& folder) const {
    return fileio::relative_within(folder, root_.folder);
  }

  // Whether `folder` is left out by `exclude`: under one of its paths, and
  // not under a member named without a pattern (cargo compares the
  // patterns' text too).
  bool excluded(const fs::path& folder, const ManifestFacts::Workspace& shared) const {
    const auto under = [&](const std::string& path) {
      return fileio::is_within(folder, fileio::lexically_absolute(path, root_.folder));
    };
    return std::any_of(shared.exclude.begin(), shared.exclude.end(), under) &&
           std::none_of(shared.members.begin(), shared.members.end(), under);
  }

  std::optional<std::string> membership_fault() const {
    if (root_.known == Root::Known::alone) {
      for (const Member& member : judged_members_) {
        if (member.facts != root_.facts) return not_a_member(*member.package);
      }
      return std::nullopt;
    }
    const ManifestFacts::Workspace* shared = workspace();
    if (shared == nullptr || root_.facts->based_paths) return std::nullopt;
    // The folders of the packages the run read, as cargo names them.
    std::unordered_map<std::string, const ManifestFacts*> read_folders;
    for (const Member& member : judged_members_) {
      read_folders.emplace(fileio::lexically_absolute(member.package->manifest_path, "/").parent_path().native(),
                           member.facts);
    }
    std::set<std::string> allowed;
    std::deque<fs::path> pending;
    const auto allow = [&](const fs::path& folder) {
      if (allowed.insert(folder.native()).second) pending.push_back(folder);
    };
    if (root_.facts->package) allow(root_.folder);
    for (const auto& [folder_text, facts] : read_folders) {
      const fs::path folder(folder_text);
      const std::optional<fs::path> below = below_root(folder);
      for (const std::string& pattern : shared->members) {
        if (!is_pattern(pattern)) {
          if (folder == fileio::lexically_absolute(pattern, root_.folder)) allow(folder);
          continue;
        }
        const fs::path normal = fs::path(pattern).lexically_normal();
        const bool matched = normal.is_absolute() ? matches_names(names_of(normal), names_of(folder))
                                                  : below && matches_names(names_of(normal), names_of(*below));
        if (matched && !excluded(folder, *shared)) allow(folder);
      }
    }
    // The path dependencies of members that lie below the root are members
    // too.
    while (!pending.empty()) {
      const fs::path folder = std::move(pending.front());
      pending.pop_front();
      const auto it = read_folders.find(folder.native());
      if (it == read_folders.end()) continue;
      const ManifestFacts& facts = *it->second;
      if (facts.based_paths) return std::nullopt;
      const auto follow = [&](const std::string& path, const fs::path& from) {
        const fs::path to = fileio::lexically_absolute(path, from);
        if (below_root(to) && !excluded(to, *shared)) allow(to);
      };
      for (const std::string& path : facts.dependency_paths) follow(path, folder);
      const bool inherits = std::any_of(facts.dependencies.begin(), facts.dependencies.end(),
                                        [](const DependencyName& d) { return d.inherited; });
      if (inherits) {
        for (const std::string& path : shared->dependency_paths) follow(path, root_.folder);
      }
    }
    for (const Member& member : judged_members_) {
      const fs::path folder = fileio::lexically_absolute(member.package->manifest_path, "/").parent_path();
      if (!allowed.contains(folder.native())) return not_a_member(*member.package);
    }
    return std::nullopt;
  }

  std::string not_a_member(const CargoPackage& package) const {
    return "it takes the package of " + text::shown_path(package.manifest_path) +
           " for a member of the workspace, which its root " + text::shown_path(read_.manifest) +
           " does not make it" + std::string(kAsRead);
  }

  CargoMetadata& answer_;
  const ReadManifests& read_;
  Root root_;
  std::unordered_map<std::string_view, const CargoPackage*> by_id_;
  std::unordered_map<std::string_view, const CargoNode*> resolved_;
  std::vector<Member> judged_members_;
  // The manifests read after cargo ran, by their paths (none where one
  // could not be read).
  std::map<std::string, std::optional<ManifestFacts>> late_;
  std::optional<fileio::TreeRoot> tree_;
  std::size_t bytes_left_ = SurveyBounds{}.manifest_bytes;
  std::size_t key_bytes_left_ = SurveyBounds{}.key_bytes;
};

}  // namespace

std::optional<error::Error> judge_answer(CargoMetadata& answer, const ReadManifests& read) {
  return Judge(answer, read).run();
}

}  // namespace plugins::rust::cargo
