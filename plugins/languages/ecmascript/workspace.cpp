#include "plugins/languages/ecmascript/workspace.hpp"

#include <algorithm>

#include "platform/file/descriptor.hpp"
#include "platform/file/read.hpp"
#include "platform/file/tree.hpp"
#include "platform/file/unlinked.hpp"
#include "platform/json/comments.hpp"
#include "platform/json/reader.hpp"
#include "platform/text/escape.hpp"
#include "platform/text/folder.hpp"
#include "platform/text/lists.hpp"
#include "plugin-api/walk_context.hpp"
#include "plugins/languages/ecmascript/settings.hpp"
#include "plugins/walker/source_files.hpp"

namespace plugins::ecmascript {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPackageManifest = "package.json";
constexpr std::string_view kTypeScriptConfig = "tsconfig.json";

// What of each manifest does not apply when it cannot be read.
constexpr std::string_view kPackageUnread = "its package `name` does not apply";
constexpr std::string_view kConfigUnread = "its `compilerOptions.paths` do not apply";

// The object a manifest's text holds, or why it holds none.
error::Result<jsonio::Value> manifest_object(std::string_view text) {
  error::Result<jsonio::Value> value = jsonio::parse(jsonio::without_comments(text));
  if (!value) return std::move(value).error();
  if (!value->is_object()) return error::Error("it holds no JSON object");
  return std::move(*value);
}

// The object a manifest the walk listed holds; none when it is no regular
// file (nor one reached with no link on its way), is larger than a source
// file may be, or holds no JSON object: then, unless it has vanished, it is
// noted in `notes`, with `unread`, what of it does not apply.
std::optional<jsonio::Value> read_manifest(const fs::path& file, std::string_view unread,
                                           api::UnreadManifests* notes) {
  const error::Result<std::optional<std::string>> bytes = fileio::read_unlinked_file(file, fileio::kMaxSourceBytes);
  if (bytes && !*bytes) return std::nullopt;
  error::Result<jsonio::Value> object = bytes ? manifest_object(**bytes) : error::Result<jsonio::Value>(bytes.error());
  if (object) return std::move(*object);
  if (notes != nullptr) {
    notes->note(file.native(), " cannot be read: " + text::escape_controls(object.error().message()) + "; " +
                                   std::string(unread));
  }
  return std::nullopt;
}

// The object a manifest of the analysed folder's own holds, read by the way
// it leads inside the tree: a link that stays inside is followed (as the
// tools that read it follow it), one that leads out is not, and what is no
// regular file (a named pipe, a folder) is never opened. What is found
// there but cannot be used is noted in `notes` as `read_manifest` notes it,
// and `found` is set; it is left clear when nothing is there.
std::optional<jsonio::Value> read_root_manifest(const fileio::TreeRoot& tree, std::string_view name,
                                                std::string_view unread, api::UnreadManifests* notes, bool& found) {
  const fs::path file = tree.path() / name;
  fileio::Descriptor opened(-1);
  const fileio::Place place = tree.open(file, opened);
  found = place != fileio::Place::nothing;
  if (!found) return std::nullopt;
  error::Result<jsonio::Value> object = error::Error("it is no regular file");
  if (place == fileio::Place::outside) {
    object = error::Error("it leads outside the analysed folder, which is not read");
  } else if (place == fileio::Place::regular_file) {
    const error::Result<std::string> bytes = fileio::read_opened(opened.get(), fileio::kMaxSourceBytes);
    object = bytes ? manifest_object(*bytes) : error::Result<jsonio::Value>(bytes.error());
  }
  if (object) return std::move(*object);
  if (notes != nullptr) {
    notes->note(file.native(), " cannot be read: " + text::escape_controls(object.error().message()) + "; " +
                                   std::string(unread));
  }
  return std::nullopt;
}

// `compilerOptions.paths` of a tsconfig.json, or nothing.
const jsonio::Value* paths_of(const jsonio::Value& config) {
  const auto options = config.find("compilerOptions");
  if (options == config.end() || !options->is_object()) return nullptr;
  const auto paths = options->find("paths");
  return paths != options->end() && paths->is_object() ? &*paths : nullptr;
}

// How many bases its `extends` lead to are read for a tsconfig.json's
// `paths`, however they nest or repeat.
constexpr int kBasesRead = 16;

// What a `paths` key can hold: no package name (a prefix such as "~/*"),
// package names ("@acme/*"), or nothing this program reads ("*" alone, or
// more than one "*", which TypeScript refuses).
enum class KeyHolds : std::uint8_t { prefix, names, nothing };

KeyHolds key_holds(std::string_view key) {
  const size_t star = key.find('*');
  if (star != std::string_view::npos && (star + 1 != key.size())) return KeyHolds::nothing;
  const std::string_view prefix = key.substr(0, star);
  if (prefix.empty()) return KeyHolds::nothing;
  return can_begin_package_name(prefix.substr(0, prefix.find('/'))) ? KeyHolds::names : KeyHolds::prefix;
}

// The reading of the bases a tsconfig.json's `extends` leads to: the files
// on the way from the one read first (below the root), the bases left to
// read, and where a base that cannot be read is noted.
struct BaseReading {
  const fileio::TreeRoot& tree;
  int budget = kBasesRead;
  std::vector<std::string> chain;
  api::UnreadManifests* notes = nullptr;

  // Notes that the file `relative` names in its `extends` a base that is
  // not read, and why.
  void note_base(std::string_view relative, std::string_view base, std::string_view why) const {
    if (notes == nullptr) return;
    notes->note((tree.path() / relative).native(), ": its `extends` names " + text::quoted(base) + ", " +
                                                       std::string(why) +
                                                       "; the `compilerOptions.paths` of that base do not apply");
  }
};

// The mapping a tsconfig.json (`config`, the file `relative` below the
// root) applies: its own `paths`, else those its `extends` lead to, the
// last of them that has any. A base named by a package gives none; one
// outside the tree, one that is no regular file of it or cannot be parsed,
// one that leads back to a file on the way, and those past the budget of
// bases read give none either, and are noted.
PathsMapping applied_paths(const jsonio::Value& config, std::string relative, BaseReading& reading) {
  if (const jsonio::Value* paths = paths_of(config)) {
    PathsMapping mapping{std::move(relative), {}};
    for (const auto& [key, targets] : paths->items()) {
      if (key_holds(key) == KeyHolds::names) mapping.keys.push_back(key);
    }
    return mapping;
  }
  const auto extends = config.find("extends");
  if (extends == config.end()) return {};
  std::vector<std::string> bases;
  if (extends->is_string()) bases.push_back(extends->get<std::string>());
  if (extends->is_array()) {
    for (const jsonio::Value& base : *extends) {
      if (base.is_string()) bases.push_back(base.get<std::string>());
    }
  }
  const fileio::TreeRoot& tree = reading.tree;
  for (auto base = bases.rbegin(); base != bases.rend(); ++base) {
    if (base->starts_with('/')) {
      reading.note_base(relative, *base, "outside the analysed folder, which is not read");
      continue;
    }
    if (!base->starts_with("./") && !base->starts_with("../")) continue;
    fs::path file = (fs::path(relative).parent_path() / *base).lexically_normal();
    if (tree.place(file) != fileio::Place::regular_file && !base->ends_with(".json")) file += ".json";
    if (reading.budget == 0) {
      reading.note_base(relative, *base,
                        "past the " + std::to_string(kBasesRead) + " bases read for one file, which is not read");
      return {};
    }
    const fileio::Place place = tree.place(file);
    if (place == fileio::Place::outside) {
      reading.note_base(relative, *base, "outside the analysed folder, which is not read");
      continue;
    }
    if (place != fileio::Place::regular_file) {
      reading.note_base(relative, *base, "which is no file of the tree");
      continue;
    }
    std::string base_relative = file.generic_string();
    if (std::find(reading.chain.begin(), reading.chain.end(), base_relative) != reading.chain.end()) {
      if (reading.notes != nullptr) {
        std::vector<std::string> way = reading.chain;
        way.push_back(base_relative);
        for (std::string& step : way) step = text::escape_controls(step);
        reading.note_base(relative, *base, "which leads back to a file on its way (" + text::listed(way, way.size()) +
                                               "), as TypeScript refuses");
      }
      continue;
    }
    --reading.budget;
    const std::optional<jsonio::Value> read = read_manifest(tree.path() / file, kConfigUnread, reading.notes);
    if (!read) continue;
    reading.chain.push_back(base_relative);
    PathsMapping mapping = applied_paths(*read, std::move(base_relative), reading);
    reading.chain.pop_back();
    if (!mapping.file.empty()) return mapping;
  }
  return {};
}

// What the package.json `relative` (below the root) says, read as
// `manifest` (none when it cannot be).
void read_package(const std::optional<jsonio::Value>& manifest, std::string_view relative, Workspace& workspace) {
  const std::string_view folder = text::folder_of(relative);
  if (!folder.empty()) workspace.package_folders.emplace_back(folder);
  if (!manifest) return;
  const auto name = manifest->find("name");
  if (name == manifest->end() || !name->is_string() || name->get_ref<const std::string&>().empty()) return;
  if (folder.empty()) {
    workspace.own_name = name->get<std::string>();
  } else {
    workspace.packages[name->get<std::string>()].emplace_back(folder);
  }
}

// What the tsconfig.json `relative` (below the root) maps, read as
// `config` (none when it cannot be).
void read_config(const fileio::TreeRoot& tree, const std::optional<jsonio::Value>& config, std::string_view relative,
                 Workspace& workspace, api::UnreadManifests* notes) {
  PathsMapping& mapping = workspace.mappings[std::string(text::folder_of(relative))];
  if (!config) return;
  BaseReading reading{tree, kBasesRead, {std::string(relative)}, notes};
  mapping = applied_paths(*config, std::string(relative), reading);
  const jsonio::Value* paths = paths_of(*config);
  if (paths == nullptr) return;
  for (const auto& [key, targets] : paths->items()) {
    if (key_holds(key) == KeyHolds::prefix) workspace.prefixes[key].emplace_back(relative);
  }
}

// Whether a `paths` key holds a specifier: a key that ends with "*" every
// specifier that begins with what comes before it, another the specifier
// itself.
bool key_takes(std::string_view key, std::string_view specifier) {
  return key.ends_with('*') ? specifier.starts_with(key.substr(0, key.size() - 1)) : specifier == key;
}

}  // namespace

const Manifests::value_type* Workspace::prefix_of(std::string_view specifier) const {
  const Manifests::value_type* found = nullptr;
  for (const Manifests::value_type& entry : prefixes) {
    if (key_takes(entry.first, specifier) && (found == nullptr || entry.first.size() > found->first.size())) {
      found = &entry;
    }
  }
  return found;
}

std::optional<MappedName> Workspace::name_of(std::string_view file, std::string_view specifier) const {
  std::string_view folder = file;
  while (!folder.empty()) {
    folder = text::folder_of(folder);
    const auto mapping = mappings.find(folder);
    if (mapping == mappings.end()) continue;
    // A key that is the specifier itself wins, as the compiler has it;
    // else the one with the longest prefix.
    std::optional<MappedName> found;
    for (const std::string& key : mapping->second.keys) {
      if (!key_takes(key, specifier)) continue;
      if (!key.ends_with('*')) return MappedName{key, mapping->second.file};
      if (!found || key.size() > found->key.size()) found = MappedName{key, mapping->second.file};
    }
    return found;
  }
  return std::nullopt;
}

Workspace read_workspace(const fs::path& root, const walker::Switches& switches, bool skip_tests) {
  const std::vector<std::string>& skip_dirs = cfg::skip_lists().skip_dirs;
  const std::vector<std::string>& test_dirs = cfg::test_lists().test_dirs;
  // (relative, path); no path for one of the analysed folder's own that
  // is no regular file, read by the way it leads.
  std::vector<std::pair<std::string, std::string>> found;
  walker::walk(root, switches, [&](const walker::Entry& entry) {
    const bool manifest = entry.name == kPackageManifest || entry.name == kTypeScriptConfig;
    if (manifest && entry.depth == 1 && entry.type != walker::EntryType::file) found.emplace_back(entry.name, "");
    if (entry.type == walker::EntryType::directory) {
      const bool pruned =
          walker::listed_in(skip_dirs, entry.name) || (skip_tests && walker::listed_in(test_dirs, entry.name));
      return pruned ? walker::Visit::prune : walker::Visit::enter;
    }
    if (entry.type == walker::EntryType::file && manifest) found.emplace_back(entry.relative, entry.path);
    return walker::Visit::enter;
  });
  std::sort(found.begin(), found.end());
  const fileio::TreeRoot tree(root);
  Workspace workspace;
  for (const auto& [relative, path] : found) {
    const bool package = relative.ends_with(kPackageManifest);
    const std::string_view unread = package ? kPackageUnread : kConfigUnread;
    bool there = true;
    const std::optional<jsonio::Value> manifest =
        path.empty() ? read_root_manifest(tree, relative, unread, switches.manifests, there)
                     : read_manifest(path, unread, switches.manifests);
    if (!there) continue;
    if (package) {
      read_package(manifest, relative, workspace);
    } else {
      read_config(tree, manifest, relative, workspace, switches.manifests);
    }
  }
  for (Manifests* manifests : {&workspace.packages, &workspace.prefixes}) {
    for (auto& [key, places] : *manifests) std::sort(places.begin(), places.end());
  }
  std::sort(workspace.package_folders.begin(), workspace.package_folders.end());
  return workspace;
}

std::optional<std::vector<std::string>> mapped_paths(const fs::path& root, std::string_view key) {
  // Read through the descriptor judged to lie inside the tree.
  fileio::Descriptor opened(-1);
  if (fileio::TreeRoot(root).open(root / kTypeScriptConfig, opened) != fileio::Place::regular_file) return std::nullopt;
  const error::Result<std::string> bytes = fileio::read_opened(opened.get(), fileio::kMaxSourceBytes);
  const error::Result<jsonio::Value> config = bytes ? manifest_object(*bytes) : bytes.error();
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
