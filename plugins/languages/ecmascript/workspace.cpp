#include "plugins/languages/ecmascript/workspace.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <unordered_map>

#include "platform/file/lexical.hpp"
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

// What a manifest the walk listed holds: its object; none when it is no
// regular file (nor one reached with no link on its way), is larger than a
// source file may be, or holds no JSON object, and then, unless it has
// vanished, what is noted of it, with `unread`, what of it does not apply.
struct Manifest {
  std::optional<jsonio::Value> object;
  std::string fault;  // empty where it holds an object or has vanished
};

Manifest manifest_at(fileio::UnlinkedReader& reader, std::string_view file, std::string_view unread) {
  const error::Result<std::optional<std::string>> bytes = reader.read(file, fileio::kMaxSourceBytes);
  if (bytes && !*bytes) return {};
  error::Result<jsonio::Value> object = bytes ? manifest_object(**bytes) : error::Result<jsonio::Value>(bytes.error());
  if (object) return Manifest{std::move(*object), {}};
  return Manifest{std::nullopt, " cannot be read: " + text::escape_controls(object.error().message()) + "; " +
                                    std::string(unread)};
}

// The object of manifest_at; its fault noted in `notes`, when given.
std::optional<jsonio::Value> read_manifest(fileio::UnlinkedReader& reader, std::string_view file,
                                           std::string_view unread, api::UnreadManifests* notes) {
  Manifest manifest = manifest_at(reader, file, unread);
  if (!manifest.fault.empty() && notes != nullptr) notes->note(file, std::move(manifest.fault));
  return std::move(manifest.object);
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
  const fileio::TreeRead read = tree.read(file, fileio::kMaxSourceBytes);
  found = read.place != fileio::Place::nothing;
  if (!found) return std::nullopt;
  error::Result<jsonio::Value> object =
      read.text ? manifest_object(**read.text) : error::Result<jsonio::Value>(read.text.error());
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

// `compilerOptions.baseUrl` of a tsconfig.json, or nothing.
std::optional<std::string> base_url_of(const jsonio::Value& config) {
  const auto options = config.find("compilerOptions");
  if (options == config.end() || !options->is_object()) return std::nullopt;
  const auto base = options->find("baseUrl");
  if (base == options->end() || !base->is_string()) return std::nullopt;
  return base->get<std::string>();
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

// `relative` (a path below the root) joined onto the root's path `root`.
std::string below_root(std::string_view root, std::string_view relative) {
  std::string path(root);
  if (!path.ends_with('/')) path += '/';
  path += relative;
  return path;
}

// The tsconfig.json files a workspace's reading meets, each read, parsed
// and looked for once, however many files extend it: in a chain of bases,
// each extending the one in the folder above, every file would otherwise
// be read again for each file below it.
class ConfigFiles {
 public:
  // One file, by its path below the root.
  struct Config;

  // A base one file's `extends` names.
  struct Base {
    enum class Kind : std::uint8_t { absolute, not_relative, inside };
    std::string written;
    Kind kind = Kind::inside;
    fileio::Place place = fileio::Place::nothing;
    // The file it names, for one that is a regular file of the tree (read
    // when it is first read from).
    Config* config = nullptr;
  };

  struct Config {
    enum class State : std::uint8_t { unread, vanished, unreadable, read };
    std::string_view relative;  // the key it is kept by
    State state = State::unread;
    std::string fault;  // what is noted of one that cannot be read
    bool has_paths = false;
    // `compilerOptions.baseUrl`, as written; none when it sets none.
    std::optional<std::string> base_url;
    std::vector<std::string> name_keys;    // the `paths` keys that can hold package names
    std::vector<std::string> prefix_keys;  // those that cannot
    // The texts of each `paths` key, kept for the analysed folder's own
    // file alone (the others' keys are enough).
    std::map<std::string, std::vector<std::string>, std::less<>> targets;
    bool has_extends = false;
    std::vector<std::string> extends;  // in the order written
    bool bases_known = false;
    std::vector<Base> bases;  // resolved, in the order written
  };

  ConfigFiles(const fileio::TreeRoot& tree, fileio::UnlinkedReader& reader, api::UnreadManifests* notes)
      : tree_(tree), reader_(reader), notes_(notes) {}

  const fileio::TreeRoot& tree() const { return tree_; }
  api::UnreadManifests* notes() const { return notes_; }

  // The file `relative` below the root (lexically normal), not yet read.
  Config& entry(std::string relative) {
    auto [at, fresh] = configs_.try_emplace(std::move(relative));
    if (fresh) at->second.relative = at->first;
    return at->second;
  }

  // Reads `config`, the first time, at `path` (its path below the root
  // when none is given); one that cannot be read is noted each time, as a
  // reading of it again would note it.
  void read(Config& config, std::string_view path = {}) {
    const std::string below = path.empty() ? below_root(tree_.path().native(), config.relative) : std::string();
    if (path.empty()) path = below;
    if (config.state == Config::State::unread) load(config, path);
    if (config.state == Config::State::unreadable && notes_ != nullptr) notes_->note(path, config.fault);
  }

  // The analysed folder's own file `relative`, read by the way it leads
  // inside the tree as `object` (none where it cannot be, which is noted
  // already). It is kept apart from the files read with no link followed:
  // a base that names it is read as any other base.
  Config& adopt(std::string_view relative, const std::optional<jsonio::Value>& object) {
    auto& [name, config] = own_.emplace_back(std::string(relative), Config{});
    config.relative = name;
    if (object) {
      fill(config, *object);
    } else {
      config.state = Config::State::unreadable;
    }
    return config;
  }

  // The bases of `config` (read), resolved the first time they are asked
  // for.
  std::vector<Base>& bases(Config& config) {
    if (!config.bases_known) {
      config.bases_known = true;
      for (const std::string& written : config.extends) config.bases.push_back(resolved(config, written));
    }
    return config.bases;
  }

 private:
  void load(Config& config, std::string_view path) {
    Manifest manifest = manifest_at(reader_, path, kConfigUnread);
    if (!manifest.object) {
      config.state = manifest.fault.empty() ? Config::State::vanished : Config::State::unreadable;
      config.fault = std::move(manifest.fault);
      return;
    }
    fill(config, *manifest.object);
  }

  // `config` as the object `value` its file holds gives it.
  static void fill(Config& config, const jsonio::Value& value) {
    config.state = Config::State::read;
    config.base_url = base_url_of(value);
    if (const jsonio::Value* paths = paths_of(value)) {
      config.has_paths = true;
      const bool own = config.relative == kTypeScriptConfig;
      for (const auto& [key, targets] : paths->items()) {
        if (key_holds(key) == KeyHolds::names) config.name_keys.push_back(key);
        if (key_holds(key) == KeyHolds::prefix) config.prefix_keys.push_back(key);
        if (!own) continue;
        std::vector<std::string>& texts = config.targets[key];
        if (!targets.is_array()) continue;
        for (const jsonio::Value& target : targets) {
          if (target.is_string()) texts.push_back(target.get<std::string>());
        }
      }
    }
    const auto extends = value.find("extends");
    if (extends == value.end()) return;
    config.has_extends = true;
    if (extends->is_string()) config.extends.push_back(extends->get<std::string>());
    if (extends->is_array()) {
      for (const jsonio::Value& base : *extends) {
        if (base.is_string()) config.extends.push_back(base.get<std::string>());
      }
    }
  }

  Base resolved(const Config& config, const std::string& written) {
    Base base{written, Base::Kind::inside, fileio::Place::nothing, nullptr};
    if (written.starts_with('/')) {
      base.kind = Base::Kind::absolute;
      return base;
    }
    if (!written.starts_with("./") && !written.starts_with("../")) {
      base.kind = Base::Kind::not_relative;
      return base;
    }
    // Joined on the text: a base deep below costs the bytes of its path,
    // not a path object for each name.
    std::string relative = fileio::lexically_joined(text::folder_of(config.relative), written);
    base.place = place(relative);
    if (base.place != fileio::Place::regular_file && !written.ends_with(".json")) {
      relative += ".json";
      base.place = place(relative);
    }
    if (base.place == fileio::Place::regular_file) base.config = &entry(std::move(relative));
    return base;
  }

  // Where the path `relative` below the root leads, as TreeRoot::place
  // tells it: looked at from its folder, held near the one looked at
  // before, where no link is on the way or at its end (a path of any
  // length), else by the tree.
  fileio::Place place(const std::string& relative) {
    if (!relative.starts_with("../") && relative != "..") {
      struct stat st {};
      const std::string path = below_root(tree_.path().native(), relative);
      if (reader_.lstat(path, st) == 0) {
        if (S_ISREG(st.st_mode)) return fileio::Place::regular_file;
        if (!S_ISLNK(st.st_mode)) return fileio::Place::other;
      } else if (errno == ENOENT || errno == ENOTDIR) {
        return fileio::Place::nothing;
      }
    }
    return tree_.place(relative);
  }

  const fileio::TreeRoot& tree_;
  fileio::UnlinkedReader& reader_;
  api::UnreadManifests* notes_;
  // By path below the root; a node's key stays where it is as the map grows.
  std::unordered_map<std::string, Config> configs_;
  // The analysed folder's own, read by the way they lead, by their names.
  std::deque<std::pair<std::string, Config>> own_;
};

// The reading of the bases a tsconfig.json's `extends` leads to: the files
// on the way from the one read first (below the root), the bases left to
// read, and whether a base that cannot be read is noted (where the
// workspace notes anything), else passed over in silence, as a second
// reading of the same bases does.
struct BaseReading {
  ConfigFiles& files;
  bool noting = true;
  int budget = kBasesRead;
  std::vector<const ConfigFiles::Config*> chain;

  bool notes() const { return noting && files.notes() != nullptr; }

  // Notes that the file `relative` names in its `extends` a base that is
  // not read, and why.
  void note_base(std::string_view relative, std::string_view base, std::string_view why) const {
    if (!notes()) return;
    files.notes()->note(below_root(files.tree().path().native(), relative),
                        ": its `extends` names " + text::quoted(base) + ", " + std::string(why) +
                            "; the `compilerOptions.paths` of that base do not apply");
  }
};

// What a tsconfig.json (`config`, read) applies of one setting, as the
// compiler takes it: its own (`own` gives it, none where the file sets
// none), else that of the last base its `extends` leads to that has one. A
// base named by a package gives none; one outside the tree, one that is
// no regular file of it or cannot be parsed, one that leads back to a
// file on the way, and those past the budget of bases read give none
// either, and are noted.
template <class Own>
auto applied_setting(ConfigFiles::Config& config, BaseReading& reading, const Own& own) -> decltype(own(config)) {
  if (auto value = own(config)) return value;
  if (!config.has_extends) return std::nullopt;
  std::vector<ConfigFiles::Base>& bases = reading.files.bases(config);
  for (auto base = bases.rbegin(); base != bases.rend(); ++base) {
    using Kind = ConfigFiles::Base::Kind;
    if (base->kind == Kind::absolute) {
      reading.note_base(config.relative, base->written, "outside the analysed folder, which is not read");
      continue;
    }
    if (base->kind == Kind::not_relative) continue;
    if (reading.budget == 0) {
      reading.note_base(config.relative, base->written,
                        "past the " + std::to_string(kBasesRead) + " bases read for one file, which is not read");
      return std::nullopt;
    }
    if (base->place == fileio::Place::outside) {
      reading.note_base(config.relative, base->written, "outside the analysed folder, which is not read");
      continue;
    }
    if (base->place != fileio::Place::regular_file) {
      reading.note_base(config.relative, base->written, "which is no file of the tree");
      continue;
    }
    // One file is one entry, but for the analysed folder's own read by the
    // way it leads: the way leads back where it holds the base's path.
    ConfigFiles::Config& next = *base->config;
    if (std::any_of(reading.chain.begin(), reading.chain.end(),
                    [&](const ConfigFiles::Config* step) { return step == &next || step->relative == next.relative; })) {
      if (reading.notes()) {
        std::vector<std::string> way;
        for (const ConfigFiles::Config* step : reading.chain) way.push_back(text::escape_controls(step->relative));
        way.push_back(text::escape_controls(next.relative));
        reading.note_base(config.relative, base->written,
                          "which leads back to a file on its way (" + text::listed(way, way.size()) +
                              "), as TypeScript refuses");
      }
      continue;
    }
    --reading.budget;
    // A file that cannot be read is noted at each reading that notes.
    if (reading.noting || next.state == ConfigFiles::Config::State::unread) reading.files.read(next);
    if (next.state != ConfigFiles::Config::State::read) continue;
    reading.chain.push_back(&next);
    auto found = applied_setting(next, reading, own);
    reading.chain.pop_back();
    if (found) return found;
  }
  return std::nullopt;
}

// The `paths` a tsconfig.json (`config`, read) applies, and the file that
// holds them; none where neither it nor a base it leads to has any.
PathsMapping applied_paths(ConfigFiles::Config& config, BaseReading& reading) {
  return applied_setting(config, reading,
                         [](const ConfigFiles::Config& file) -> std::optional<PathsMapping> {
                           if (!file.has_paths) return std::nullopt;
                           return PathsMapping{std::string(file.relative), file.name_keys};
                         })
      .value_or(PathsMapping{});
}

// The `baseUrl` a tsconfig.json (`config`, read) applies, from the folder
// of the file that writes it. Bases are followed as for its `paths`, with
// what is wrong with them noted there, once.
std::optional<BaseUrl> applied_base_url(ConfigFiles::Config& config, BaseReading& reading) {
  const std::string& root = reading.files.tree().path().native();
  return applied_setting(config, reading, [&](const ConfigFiles::Config& file) -> std::optional<BaseUrl> {
    if (!file.base_url) return std::nullopt;
    const std::string folder = below_root(root, text::folder_of(file.relative));
    return BaseUrl{std::string(file.relative), *file.base_url, fileio::lexically_joined(folder, *file.base_url)};
  });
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

// What the tsconfig.json `config` (read as far as it can be) maps.
void read_config(ConfigFiles& files, ConfigFiles::Config& config, Workspace& workspace) {
  const std::string_view relative = config.relative;
  const std::string folder(text::folder_of(relative));
  if (config.state != ConfigFiles::Config::State::read) {
    workspace.set_mapping(folder, {});
    return;
  }
  BaseReading for_paths{files, true, kBasesRead, {&config}};
  workspace.set_mapping(folder, applied_paths(config, for_paths));
  BaseReading for_base_url{files, false, kBasesRead, {&config}};
  if (std::optional<BaseUrl> base = applied_base_url(config, for_base_url)) {
    workspace.base_urls.emplace(text::folder_of(relative), std::move(*base));
  }
  for (const std::string& key : config.prefix_keys) workspace.add_prefix(key, std::string(relative));
  if (relative == kTypeScriptConfig) workspace.own_paths = std::move(config.targets);
}

}  // namespace

void Workspace::add_prefix(const std::string& key, std::string file) {
  auto [entry, fresh] = prefixes_.try_emplace(key);
  if (fresh) prefix_keys_.reset();
  std::vector<std::string>& files = entry->second;
  files.insert(std::upper_bound(files.begin(), files.end(), file), std::move(file));
}

void Workspace::set_mapping(const std::string& folder, PathsMapping mapping) {
  mappings_.insert_or_assign(folder, std::move(mapping));
  mapping_keys_.erase(folder);
}

const Manifests::value_type* Workspace::prefix_of(std::string_view specifier) const {
  if (!prefix_keys_) {
    std::vector<std::string_view> keys;
    keys.reserve(prefixes_.size());
    for (const Manifests::value_type& entry : prefixes_) keys.push_back(entry.first);
    prefix_keys_.emplace(keys);
  }
  // The longest key that holds the specifier, and of two as long the first
  // in order: the key that is the specifier itself, or the one whose
  // prefix is longest.
  const KeyIndex::Key* key = prefix_keys_->exact(specifier);
  if (const KeyIndex::Key* prefixed = prefix_keys_->longest_prefix(specifier)) {
    if (key == nullptr || prefixed->text.size() > key->text.size() ||
        (prefixed->text.size() == key->text.size() && prefixed->at < key->at)) {
      key = prefixed;
    }
  }
  return key == nullptr ? nullptr : &*prefixes_.find(key->text);
}

std::optional<MappedName> Workspace::name_of(std::string_view file, std::string_view specifier) const {
  std::string_view folder = file;
  while (!folder.empty()) {
    folder = text::folder_of(folder);
    const auto mapping = mappings_.find(folder);
    if (mapping == mappings_.end()) continue;
    auto keys = mapping_keys_.find(folder);
    if (keys == mapping_keys_.end()) {
      const std::vector<std::string_view> texts(mapping->second.keys.begin(), mapping->second.keys.end());
      keys = mapping_keys_.emplace(mapping->first, KeyIndex(texts)).first;
    }
    // A key that is the specifier itself wins, as the compiler has it;
    // else the one with the longest prefix.
    const KeyIndex::Key* key = keys->second.find(specifier);
    if (key == nullptr) return std::nullopt;
    return MappedName{mapping->second.keys[key->at], mapping->second.file};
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
  fileio::UnlinkedReader reader;
  ConfigFiles configs(tree, reader, switches.manifests);
  Workspace workspace;
  for (const auto& [relative, path] : found) {
    const bool package = relative.ends_with(kPackageManifest);
    if (path.empty()) {
      bool there = true;
      const std::optional<jsonio::Value> manifest = read_root_manifest(
          tree, relative, package ? kPackageUnread : kConfigUnread, switches.manifests, there);
      if (!there) continue;
      if (package) {
        read_package(manifest, relative, workspace);
      } else {
        read_config(configs, configs.adopt(relative, manifest), workspace);
      }
    } else if (package) {
      read_package(read_manifest(reader, path, kPackageUnread, switches.manifests), relative, workspace);
    } else {
      ConfigFiles::Config& config = configs.entry(relative);
      configs.read(config, path);
      read_config(configs, config, workspace);
    }
  }
  for (auto& [name, places] : workspace.packages) std::sort(places.begin(), places.end());
  std::sort(workspace.package_folders.begin(), workspace.package_folders.end());
  return workspace;
}

const BaseUrl* Workspace::base_url_of(std::string_view file) const {
  std::string_view folder = file;
  while (!folder.empty()) {
    folder = text::folder_of(folder);
    if (!mappings_.contains(folder)) continue;
    const auto found = base_urls.find(folder);
    return found == base_urls.end() ? nullptr : &found->second;
  }
  return nullptr;
}

const std::vector<std::string>* Workspace::own_mapping(std::string_view key) const {
  const auto found = own_paths.find(key);
  return found == own_paths.end() ? nullptr : &found->second;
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
