#include "plugins/languages/ecmascript/modules.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

#include "platform/file/tree.hpp"
#include "platform/text/affixes.hpp"
#include "platform/text/utf8.hpp"
#include "plugins/languages/ecmascript/settings.hpp"
#include "plugins/languages/shared/paths.hpp"
#include "plugins/walker/source_files.hpp"

namespace plugins::ecmascript {
namespace {

bool is_relative(std::string_view specifier) {
  return specifier.starts_with("./") || specifier.starts_with("../") || specifier == "." || specifier == "..";
}

// `base` joined with `rest`, normalised component by component: "." dropped,
// ".." removing the last component gathered (none above the root).
std::string normalised(std::string_view base, std::string_view rest) {
  std::vector<std::string_view> parts;
  const auto gather = [&](std::string_view text) {
    size_t start = 0;
    while (start <= text.size()) {
      const size_t slash = std::min(text.find('/', start), text.size());
      const std::string_view part = text.substr(start, slash - start);
      if (part == "..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(part);
      }
      start = slash + 1;
    }
  };
  gather(base);
  gather(rest);
  std::string out;
  for (std::string_view part : parts) out.append(1, '/').append(part);
  return out.empty() ? "/" : out;
}

// Where the file name's extension starts (its "."), or the path's size when
// the name has none; a name whose only "." is its first character has none.
size_t extension_start(std::string_view path) {
  const std::optional<std::string_view> extension = walker::extension_of(shared::file_name(path));
  return extension ? path.size() - extension->size() - 1 : path.size();
}

// The path with the file name's extension replaced by `extension` (or
// ".<extension>" appended when the name has none).
std::string with_extension(std::string_view path, std::string_view extension) {
  std::string out(path.substr(0, extension_start(path)));
  out.append(1, '.').append(extension);
  return out;
}

// Appends `index.<extension>` to a folder's path as a file below it: the
// root, which normalises to "/", holds "/index.<extension>".
void append_index(std::string& folder, std::string_view extension) {
  if (!folder.ends_with('/')) folder.append(1, '/');
  folder.append(imports::config().index_file).append(1, '.').append(extension);
}

// Where `path` leads in the tree, looked at from the folders held near the
// one looked in before (TreeRoot::place_nearby): below a source root that
// is a link, below the folder it leads to.
fileio::Place place_of_name(const std::string& path, const Resolution& where) {
  const std::string_view linked = where.source_root.native();
  if (where.real_source_root.empty() || path.size() <= linked.size() || !path.starts_with(linked) ||
      path[linked.size()] != '/') {
    return where.tree.place_nearby(path);
  }
  std::string real(where.real_source_root);
  real.append(path, linked.size());
  return where.tree.place_nearby(real);
}

// Whether the path names a file of the tree that is no ECMAScript source: it
// has an extension, none of the `module_strip_exts`, and is a regular file.
// Only such a name is asked of the file system.
bool names_other_file(const std::string& path, const Resolution& where) {
  if (extension_start(path) == path.size()) return false;
  return !text::ends_with_one_of(path, imports::config().module_strip_exts) &&
         place_of_name(path, where) == fileio::Place::regular_file;
}

const std::string* lookup(const ModuleIndex& index, const std::filesystem::path& root, std::string_view path) {
  const std::optional<std::string> key = file_to_mod_path(root, path);
  if (!key) return nullptr;
  const auto found = index.find(*key);
  return found == index.end() ? nullptr : &found->second;
}

// Whether a path that names no module names a declaration file of the graph
// ("util.js" or "util" beside "util.d.ts", "dir" holding "index.d.ts"): its
// key ends with ".d", which no candidate reaches.
bool names_declaration(std::string& path, const Resolution& where) {
  const size_t size = path.size();
  path += ".d";
  bool found = lookup(where.index, where.root, path) != nullptr;
  path.resize(size);
  if (!found && extension_start(path) != size) {
    found = lookup(where.index, where.root, with_extension(path, "d")) != nullptr;
  }
  if (!found) {
    append_index(path, "d");
    found = lookup(where.index, where.root, path) != nullptr;
    path.resize(size);
  }
  return found;
}

// The extensions a file of the tree that the graph leaves out is looked
// for with: the candidate extensions, then every other extension a module
// key strips (without its dot).
std::vector<std::string_view> probed_extensions(std::span<const std::string> candidates) {
  std::vector<std::string_view> out(candidates.begin(), candidates.end());
  for (const std::string& ext : imports::config().module_strip_exts) {
    const std::string_view bare = std::string_view(ext).substr(ext.starts_with('.') ? 1 : 0);
    if (std::find(out.begin(), out.end(), bare) == out.end()) out.push_back(bare);
  }
  return out;
}

// The first regular file of the tree, none of the graph's, that `path`
// names as a module: itself when it has an extension, then with each
// extension appended, with its extension replaced, joined with
// `index.<extension>`.
std::optional<std::string> left_out_file(const std::string& path, const Resolution& where) {
  const auto is_left_out_file = [&](const std::string& candidate) {
    return !where.files.contains(candidate) && place_of_name(candidate, where) == fileio::Place::regular_file;
  };
  const bool has_extension = extension_start(path) != path.size();
  if (has_extension && is_left_out_file(path)) return path;
  const std::vector<std::string_view> extensions = probed_extensions(where.extensions);
  std::string candidate;
  for (std::string_view extension : extensions) {
    candidate.assign(path).append(1, '.').append(extension);
    if (is_left_out_file(candidate)) return candidate;
  }
  if (has_extension) {
    for (std::string_view extension : extensions) {
      candidate = with_extension(path, extension);
      if (is_left_out_file(candidate)) return candidate;
    }
  }
  for (std::string_view extension : extensions) {
    candidate.assign(path);
    append_index(candidate, extension);
    if (is_left_out_file(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace

SourceRoot find_source_root(const std::filesystem::path& root) {
  const fileio::TreeRoot tree(root);
  for (const std::string& dir : imports::config().source_dirs) {
    std::filesystem::path candidate = root / dir;
    const fileio::Place place = tree.place(candidate);
    if (place == fileio::Place::outside) return SourceRoot{std::move(candidate), true};
    // Inside the tree, following the entry cannot lead out of it.
    std::error_code ec;
    if (place == fileio::Place::other && std::filesystem::is_directory(candidate, ec)) {
      return SourceRoot{std::move(candidate), false};
    }
  }
  return SourceRoot{root, false};
}

std::optional<std::string> file_to_mod_path(const std::filesystem::path& root, std::string_view path) {
  std::optional<std::string> key = shared::relative_text(path, root);
  if (!key) return std::nullopt;
  const imports::ModuleSettings& s = imports::config();
  const size_t slash = key->rfind('/');
  const size_t name = slash == std::string::npos ? 0 : slash + 1;
  if (const std::string* ext = text::first_ending(std::string_view(*key).substr(name), s.module_strip_exts)) {
    key->resize(key->size() - ext->size());
  }
  const std::string_view last = std::string_view(*key).substr(name);
  if (last == s.index_file) {
    key->resize(name == 0 ? 0 : name - 1);  // at the root, the empty key
  } else if (last.empty()) {
    return std::nullopt;
  }
  return key;
}

ModuleIndex module_index(std::span<const std::string> files, const std::filesystem::path& root) {
  ModuleIndex index;
  index.reserve(files.size());
  for (const std::string& file : files) {
    if (std::optional<std::string> key = file_to_mod_path(root, file)) index.insert_or_assign(std::move(*key), text::repair_utf8(file));
  }
  return index;
}

bool has_declarations(const ModuleIndex& index) {
  return std::any_of(index.begin(), index.end(), [](const auto& entry) { return entry.first.ends_with(".d"); });
}

Resolved resolve_specifier(std::string_view specifier, std::string_view importer, const Resolution& where) {
  const imports::ModuleSettings& s = imports::config();
  // A bundler's query ("?inline", "?raw") says how the file is read, not
  // which file it is.
  const std::string_view name = specifier.substr(0, specifier.find('?'));
  std::string path;
  Resolved lost;
  if (is_relative(name)) {
    lost.lost = Resolved::Lost::relative;
    const size_t slash = importer.rfind('/');
    if (slash == std::string_view::npos) return lost;
    path = normalised(importer.substr(0, slash), name);
  } else if (name.starts_with(s.alias_prefix)) {
    lost.lost = Resolved::Lost::alias;
    path = normalised(where.source_root.native(), name.substr(s.alias_prefix.size()));
  } else {
    return Resolved{};
  }
  if (where.extensions.empty()) return lost;
  using Target = Resolved::Target;
  const auto found = [](std::string target, Target kind = Target::graph) {
    return Resolved{std::move(target), kind, Resolved::Lost::no};
  };
  // A name that is a file names that file: one of the graph is the target,
  // any other (a stylesheet, JSON, an image) is no module, never the module
  // of the same stem that a candidate extension would reach.
  if (where.files.contains(path)) return found(text::repair_utf8(path));
  if (names_other_file(path, where)) return found(text::repair_utf8(path), Target::no_module);
  if (const std::string* hit = lookup(where.index, where.root, path)) return found(*hit);
  for (const std::string& extension : where.extensions) {
    if (const std::string* hit = lookup(where.index, where.root, with_extension(path, extension))) return found(*hit);
  }
  std::string candidate;
  for (const std::string& extension : where.extensions) {
    candidate.assign(path);
    append_index(candidate, extension);
    if (const std::string* hit = lookup(where.index, where.root, candidate)) return found(*hit);
  }
  lost.declaration = where.declarations && names_declaration(path, where);
  if (lost.declaration) return lost;
  if (std::optional<std::string> file = left_out_file(path, where)) {
    return found(text::repair_utf8(*file), Target::left_out);
  }
  return lost;
}

std::optional<std::string_view> external_package(std::string_view specifier) {
  const imports::ModuleSettings& s = imports::config();
  if (specifier.empty() || is_relative(specifier) || specifier.starts_with(s.alias_prefix) ||
      specifier.starts_with('/') || specifier.find("://") != std::string_view::npos) {
    return std::nullopt;
  }
  const size_t first_end = specifier.find('/');
  if (!specifier.starts_with('@') || first_end == std::string_view::npos) return specifier.substr(0, first_end);
  const size_t second_end = specifier.find('/', first_end + 1);
  return specifier.substr(0, second_end);
}

}  // namespace plugins::ecmascript
