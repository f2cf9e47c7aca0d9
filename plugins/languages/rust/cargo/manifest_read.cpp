#include "plugins/languages/rust/cargo/manifest_read.hpp"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "platform/file/read.hpp"
#include "platform/process/process.hpp"
#include "platform/text/escape.hpp"
#include "platform/toml/document.hpp"

namespace plugins::rust::cargo {
namespace {

// The tables of a manifest that list dependencies, at its top, in
// `[workspace]` and in each `[target.…]`.
constexpr std::string_view kDependencyTables[] = {"dependencies", "dev-dependencies", "dev_dependencies",
                                                  "build-dependencies", "build_dependencies"};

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
constexpr std::string_view kDepPath[] = {"<dependencies>", "*", "path"};
constexpr std::string_view kDepBase[] = {"<dependencies>", "*", "base"};
constexpr std::string_view kWorkspaceDepPath[] = {"workspace", "<dependencies>", "*", "path"};
constexpr std::string_view kWorkspaceDepBase[] = {"workspace", "<dependencies>", "*", "base"};
constexpr std::string_view kMembers[] = {"workspace", "members"};
constexpr std::string_view kExclude[] = {"workspace", "exclude"};
constexpr std::string_view kTargetDepPath[] = {"target", "*", "<dependencies>", "*", "path"};
constexpr std::string_view kTargetDepBase[] = {"target", "*", "<dependencies>", "*", "base"};
constexpr std::string_view kPatchPath[] = {"patch", "*", "*", "path"};
constexpr std::string_view kPatchBase[] = {"patch", "*", "*", "base"};
constexpr std::string_view kReplacePath[] = {"replace", "*", "path"};
constexpr std::string_view kReplaceBase[] = {"replace", "*", "base"};
constexpr std::string_view kPackageWorkspace[] = {"package", "workspace"};
constexpr WantedKey kNamingKeys[] = {kDepPath,       kDepBase,       kWorkspaceDepPath, kWorkspaceDepBase, kMembers,
                                     kExclude,       kTargetDepPath, kTargetDepBase,    kPatchPath,        kPatchBase,
                                     kReplacePath,   kReplaceBase,   kPackageWorkspace};

void dependency_tables(const toml::table* table, std::vector<NamedPath>& out) {
  if (table == nullptr) return;
  for (const std::string_view key : kDependencyTables) dependency_paths(table->get_as<toml::table>(key), out);
}

}  // namespace

std::vector<NamedPath> named_paths(const toml::table& doc) {
  std::vector<NamedPath> out;
  dependency_tables(&doc, out);
  const toml::table* workspace = doc.get_as<toml::table>("workspace");
  dependency_tables(workspace, out);
  if (const toml::table* targets = doc.get_as<toml::table>("target")) {
    for (auto&& [cfg, target] : *targets) dependency_tables(target.as_table(), out);
  }
  if (const toml::table* patches = doc.get_as<toml::table>("patch")) {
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

std::span<const WantedKey> naming_keys() { return kNamingKeys; }

void ManifestRead::keep(const std::string& path) {
  kept_.insert(path);
  if (kept_.size() <= bytes_ / kFileCost) return;
  const auto last = std::prev(kept_.end());
  if (!unkept_ || *last < *unkept_) unkept_ = *last;
  kept_.erase(last);
}

void ManifestRead::read(
    const std::function<bool(const std::filesystem::path&, const std::vector<NamedPath>&)>& named,
    const std::function<void(const std::filesystem::path&, std::string)>& unknown) {
  const std::string past_budget = "the tree's manifests hold more than " + process::size_text(bytes_) +
                                  " in all, past which what they name is not known";
  if (unkept_) unknown(*unkept_, past_budget);
  std::size_t left = bytes_;
  std::size_t keys_left = key_bytes_;
  for (const std::string& name : kept_) {
    const std::filesystem::path manifest(name);
    if (left < kFileCost) {
      unknown(manifest, past_budget);
      return;
    }
    left -= kFileCost;
    const std::size_t most = std::min(fileio::kMaxSourceBytes, left);
    const auto text = fileio::read_regular_file(manifest, most);
    if (!text.ok() || !*text) {
      if (most < fileio::kMaxSourceBytes && !text.ok()) {
        unknown(manifest, past_budget);
        return;
      }
      const std::string why = text.ok() ? "it is gone" : text.error().message();
      unknown(manifest, "the manifest " + text::shown_path(manifest) + " cannot be read here (" + why +
                            "), so what it names is not known");
      continue;
    }
    left -= (*text)->size();
    const auto keys = manifest_keys(**text, kNamingKeys, keys_left);
    if (!keys.ok() && keys.error().message() == kKeysOverBound) {
      unknown(manifest, "the statements of the tree's manifests that may name a path hold more than " +
                            process::size_text(key_bytes_) + " in all, past which what they name is not known");
      return;
    }
    if (!keys.ok()) {
      unknown(manifest, "the manifest " + text::shown_path(manifest) + " cannot be parsed here (" +
                            keys.error().message() + "), so what it names is not known");
      continue;
    }
    keys_left -= keys->text.size();
    const auto doc = tomlio::parse(keys->text, tomlio::Version::toml_1_1);
    if (!doc.ok()) {
      unknown(manifest, "the manifest " + text::shown_path(manifest) + " cannot be parsed here (" +
                            doc.error().message() + "), so what it names is not known");
      continue;
    }
    ++parsed_;
    if (!named(manifest, named_paths(*doc))) return;
  }
}

}  // namespace plugins::rust::cargo
