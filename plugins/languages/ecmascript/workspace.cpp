#include "plugins/languages/ecmascript/workspace.hpp"

#include <algorithm>

#include "platform/file/read.hpp"
#include "platform/file/tree.hpp"
#include "platform/json/comments.hpp"
#include "platform/json/reader.hpp"
#include "platform/text/folder.hpp"
#include "plugins/languages/ecmascript/settings.hpp"
#include "plugins/walker/source_files.hpp"

namespace plugins::ecmascript {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPackageManifest = "package.json";
constexpr std::string_view kTypeScriptConfig = "tsconfig.json";

// The object a manifest holds; none when it is no regular file, is larger
// than a source file may be, or holds no JSON object.
std::optional<jsonio::Value> read_manifest(const fs::path& file) {
  const error::Result<std::optional<std::string>> bytes = fileio::read_regular_file(file, fileio::kMaxSourceBytes);
  if (!bytes || !*bytes) return std::nullopt;
  error::Result<jsonio::Value> value = jsonio::parse(jsonio::without_comments(**bytes));
  if (!value || !value->is_object()) return std::nullopt;
  return std::move(*value);
}

// `compilerOptions.paths` of a tsconfig.json, or nothing.
const jsonio::Value* paths_of(const jsonio::Value& config) {
  const auto options = config.find("compilerOptions");
  if (options == config.end() || !options->is_object()) return nullptr;
  const auto paths = options->find("paths");
  return paths != options->end() && paths->is_object() ? &*paths : nullptr;
}

// Whether a `paths` key can hold no package name: a key with more than one
// "*" is passed over, as one TypeScript refuses.
bool maps_no_package(std::string_view key) {
  const size_t star = key.find('*');
  if (star != std::string_view::npos && (star + 1 != key.size())) return false;
  const std::string_view prefix = key.substr(0, star);
  if (prefix.empty()) return false;
  return !can_begin_package_name(prefix.substr(0, prefix.find('/')));
}

void read_package(const fs::path& file, std::string_view relative, Workspace& workspace) {
  const std::string_view folder = text::folder_of(relative);
  if (folder.empty()) return;
  const std::optional<jsonio::Value> manifest = read_manifest(file);
  if (!manifest) return;
  const auto name = manifest->find("name");
  if (name == manifest->end() || !name->is_string() || name->get_ref<const std::string&>().empty()) return;
  workspace.packages[name->get<std::string>()].emplace_back(folder);
}

void read_config(const fs::path& file, std::string_view relative, Workspace& workspace) {
  const std::optional<jsonio::Value> config = read_manifest(file);
  const jsonio::Value* paths = config ? paths_of(*config) : nullptr;
  if (paths == nullptr) return;
  for (const auto& [key, targets] : paths->items()) {
    if (maps_no_package(key)) workspace.prefixes[key].emplace_back(relative);
  }
}

}  // namespace

const Manifests::value_type* Workspace::prefix_of(std::string_view specifier) const {
  const Manifests::value_type* found = nullptr;
  for (const Manifests::value_type& entry : prefixes) {
    const std::string_view key = entry.first;
    const bool holds = key.ends_with('*') ? specifier.starts_with(key.substr(0, key.size() - 1)) : specifier == key;
    if (holds && (found == nullptr || key.size() > found->first.size())) found = &entry;
  }
  return found;
}

Workspace read_workspace(const fs::path& root, const walker::Switches& switches, bool skip_tests) {
  const std::vector<std::string>& skip_dirs = cfg::skip_lists().skip_dirs;
  const std::vector<std::string>& test_dirs = cfg::test_lists().test_dirs;
  std::vector<std::pair<std::string, std::string>> found;  // (relative, path)
  walker::walk(root, switches, [&](const walker::Entry& entry) {
    if (entry.type == walker::EntryType::directory) {
      const bool pruned =
          walker::listed_in(skip_dirs, entry.name) || (skip_tests && walker::listed_in(test_dirs, entry.name));
      return pruned ? walker::Visit::prune : walker::Visit::enter;
    }
    if (entry.type == walker::EntryType::file && (entry.name == kPackageManifest || entry.name == kTypeScriptConfig)) {
      found.emplace_back(entry.relative, entry.path);
    }
    return walker::Visit::enter;
  });
  std::sort(found.begin(), found.end());
  Workspace workspace;
  for (const auto& [relative, path] : found) {
    if (relative.ends_with(kPackageManifest)) {
      read_package(path, relative, workspace);
    } else {
      read_config(path, relative, workspace);
    }
  }
  for (Manifests* manifests : {&workspace.packages, &workspace.prefixes}) {
    for (auto& [key, places] : *manifests) std::sort(places.begin(), places.end());
  }
  return workspace;
}

std::optional<std::vector<std::string>> mapped_paths(const fs::path& root, std::string_view key) {
  const fs::path file = root / kTypeScriptConfig;
  if (fileio::TreeRoot(root).place(file) != fileio::Place::regular_file) return std::nullopt;
  const std::optional<jsonio::Value> config = read_manifest(file);
  const jsonio::Value* paths = config ? paths_of(*config) : nullptr;
  if (paths == nullptr) return std::nullopt;
  const auto targets = paths->find(std::string(key));
  if (targets == paths->end()) return std::nullopt;
  std::vector<std::string> texts;
  if (targets->is_array()) {
    for (const jsonio::Value& target : *targets) {
      if (target.is_string()) texts.push_back(target.get<std::string>());
    }
  }
  return texts;
}

bool can_begin_package_name(std::string_view first) {
  if (first.starts_with('@')) first.remove_prefix(1);
  if (first.empty() || first.front() == '.' || first.front() == '_') return false;
  return std::all_of(first.begin(), first.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
  });
}

}  // namespace plugins::ecmascript
