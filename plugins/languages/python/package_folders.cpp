#include "plugins/languages/python/package_folders.hpp"

#include <algorithm>
#include <initializer_list>
#include <optional>

#include "platform/file/read.hpp"
#include "platform/text/escape.hpp"
#include "platform/text/folder.hpp"
#include "platform/text/lists.hpp"
#include "platform/toml/document.hpp"
#include "platform/toml/key_paths.hpp"

namespace plugins::python::structure {
namespace {

// The keys read, and no more: the rest of a pyproject.toml is never parsed.
constexpr tomlio::KeyStep kMaturinSource[] = {"tool", "maturin", "python-source"};
constexpr tomlio::KeyStep kSetuptoolsDirs[] = {"tool", "setuptools", "package-dir"};
constexpr tomlio::KeyStep kSetuptoolsWhere[] = {"tool", "setuptools", "packages", "find", "where"};
constexpr tomlio::KeyStep kHatchWheelPackages[] = {"tool", "hatch", "build", "targets", "wheel", "packages"};
constexpr tomlio::KeyStep kHatchWheelSources[] = {"tool", "hatch", "build", "targets", "wheel", "sources"};
constexpr tomlio::KeyStep kHatchPackages[] = {"tool", "hatch", "build", "packages"};
constexpr tomlio::KeyStep kHatchSources[] = {"tool", "hatch", "build", "sources"};
constexpr tomlio::KeyStep kPdmBuildDir[] = {"tool", "pdm", "build", "package-dir"};
constexpr tomlio::KeyStep kPdmDir[] = {"tool", "pdm", "package-dir"};
constexpr tomlio::KeyStep kPoetryPackages[] = {"tool", "poetry", "packages"};
constexpr tomlio::KeyPath kBuildSettings[] = {
    {kMaturinSource},
    {kSetuptoolsDirs, tomlio::Below::everything},
    {kSetuptoolsWhere},
    {kHatchWheelPackages},
    {kHatchWheelSources, tomlio::Below::everything},
    {kHatchPackages},
    {kHatchSources, tomlio::Below::everything},
    {kPdmBuildDir},
    {kPdmDir},
    {kPoetryPackages, tomlio::Below::everything},
};

// What of a pyproject.toml is kept to parse, at most: those keys hold a few
// short paths.
constexpr std::size_t kSettingsMost = std::size_t{64} << 10;

// The node at `keys` below `doc`, or null.
const toml::node* setting(const toml::table& doc, std::initializer_list<std::string_view> keys) {
  const toml::node* at = &doc;
  for (const std::string_view key : keys) {
    const toml::table* table = at->as_table();
    if (table == nullptr) return nullptr;
    at = table->get(key);
    if (at == nullptr) return nullptr;
  }
  return at;
}

// A folder as written, below the distribution's folder: its components but
// the empty ones and ".", each ".." taken against the one before it; one
// that is absolute or climbs above the distribution's folder is outside it.
struct Written {
  std::string folder;
  bool outside = false;
};

Written folder_below(std::string_view written) {
  if (written.starts_with('/')) return {{}, true};
  std::string folder;
  while (!written.empty()) {
    const size_t slash = written.find('/');
    const std::string_view part = written.substr(0, slash);
    written = slash == std::string_view::npos ? std::string_view() : written.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (folder.empty()) return {{}, true};
      const size_t last = folder.rfind('/');
      folder.resize(last == std::string::npos ? 0 : last);
      continue;
    }
    if (!folder.empty()) folder += '/';
    folder += part;
  }
  return {std::move(folder), false};
}

class Folders {
 public:
  // A folder named as written.
  void add(const toml::node* written) {
    if (written == nullptr) return;
    if (const auto* text = written->as_string()) keep(text->get(), folder_below(text->get()));
  }
  // The folder that holds a package named by its path.
  void add_holder(const toml::node* written) {
    if (written == nullptr) return;
    if (const auto* text = written->as_string()) {
      Written package = folder_below(text->get());
      package.folder = std::string(text::folder_of(package.folder));
      keep(text->get(), std::move(package));
    }
  }
  // Each text of an array, as `add` or `add_holder` takes it.
  void add_each(const toml::node* list, bool holders) {
    const toml::array* array = list != nullptr ? list->as_array() : nullptr;
    if (array == nullptr) return;
    for (const toml::node& item : *array) holders ? add_holder(&item) : add(&item);
  }
  // hatch's `sources`: the prefixes an array lists, or those a table maps
  // to nothing.
  void add_sources(const toml::node* sources) {
    if (sources == nullptr) return;
    if (const toml::table* rewrites = sources->as_table()) {
      for (auto&& [prefix, replacement] : *rewrites) {
        const auto* text = replacement.as_string();
        if (text == nullptr || !text->get().empty()) continue;
        keep(prefix.str(), folder_below(prefix.str()));
      }
      return;
    }
    add_each(sources, false);
  }

  BuildFolders take() && {
    for (std::vector<std::string>* list : {&found_.inside, &found_.outside}) {
      std::sort(list->begin(), list->end());
      list->erase(std::unique(list->begin(), list->end()), list->end());
    }
    std::erase(found_.inside, std::string());
    return std::move(found_);
  }

 private:
  // A folder as `folder_below` took it: one outside kept as written.
  void keep(std::string_view written, Written folder) {
    if (folder.outside) {
      found_.outside.emplace_back(written);
    } else {
      found_.inside.push_back(std::move(folder.folder));
    }
  }

  BuildFolders found_;
};

}  // namespace

std::span<const tomlio::KeyPath> build_setting_keys() { return kBuildSettings; }

error::Result<BuildFolders> read_build_folders(std::string_view pyproject) {
  const tomlio::StatementsRead kept =
      tomlio::statements_toward(pyproject, kBuildSettings, {.most = kSettingsMost, .headers = true});
  if (!kept.kept.ok()) return kept.kept.error();
  const error::Result<toml::table> parsed = tomlio::parse(kept.kept->text);
  if (!parsed.ok()) return parsed.error();
  return build_folders(*parsed);
}

BuildFolders build_folders(const toml::table& doc) {
  Folders folders;
  folders.add(setting(doc, {"tool", "maturin", "python-source"}));
  folders.add(setting(doc, {"tool", "setuptools", "package-dir", ""}));
  folders.add_each(setting(doc, {"tool", "setuptools", "packages", "find", "where"}), false);
  for (const toml::node* hatch : {setting(doc, {"tool", "hatch", "build", "targets", "wheel"}),
                                  setting(doc, {"tool", "hatch", "build"})}) {
    if (hatch == nullptr || !hatch->is_table()) continue;
    folders.add_each(setting(*hatch->as_table(), {"packages"}), true);
    folders.add_sources(setting(*hatch->as_table(), {"sources"}));
  }
  folders.add(setting(doc, {"tool", "pdm", "build", "package-dir"}));
  folders.add(setting(doc, {"tool", "pdm", "package-dir"}));
  const toml::node* poetry = setting(doc, {"tool", "poetry", "packages"});
  if (const toml::array* packages = poetry != nullptr ? poetry->as_array() : nullptr) {
    for (const toml::node& package : *packages) {
      if (const toml::table* entry = package.as_table()) folders.add(entry->get("from"));
    }
  }
  return std::move(folders).take();
}

namespace {

// What of a pyproject.toml does not apply when it cannot be read.
constexpr std::string_view kFoldersUnread = "; the package folders its build settings name do not apply";

// How many of the folders a pyproject.toml names outside its own are shown.
constexpr std::size_t kOutsideShown = 3;

// Notes the folders the pyproject.toml `path` (below the root when
// `folder` is not empty, else the analysed folder's own) names outside its
// folder, as written.
void note_outside(api::UnreadManifests& notes, const std::filesystem::path& path, std::string_view folder,
                  std::vector<std::string> outside) {
  const std::size_t count = outside.size();
  outside.resize(std::min(count, kOutsideShown));
  for (std::string& written : outside) written = text::quoted(written);
  notes.note(path.native(), ": its build settings name " + text::listed(outside, count, " and ") +
                                (folder.empty() ? ", outside the analysed folder, which is not read"
                                                : ", outside the folder of its distribution") +
                                (count == 1 ? "; that package folder does not apply"
                                            : "; those package folders do not apply"));
}

}  // namespace

std::vector<std::string> package_folders_of(const fileio::TreeRoot& tree, std::string_view folder,
                                            api::UnreadManifests* notes) {
  std::string path(folder);
  if (!path.empty()) path += '/';
  path += "pyproject.toml";
  const std::filesystem::path whole = tree.path() / path;
  const fileio::TreeRead manifest = tree.read(whole, fileio::kMaxSourceBytes);
  if (manifest.place == fileio::Place::nothing) return {};
  error::Result<BuildFolders> read =
      manifest.text.ok() ? read_build_folders(**manifest.text) : error::Result<BuildFolders>(manifest.text.error());
  if (!read.ok()) {
    if (notes != nullptr) {
      notes->note(whole.native(),
                  " cannot be read: " + text::escape_controls(read.error().message()) + std::string(kFoldersUnread));
    }
    return {};
  }
  BuildFolders named = std::move(*read);
  std::vector<std::string> folders;
  folders.reserve(named.inside.size());
  for (std::string& inside : named.inside) {
    std::string joined = folder.empty() ? std::move(inside) : std::string(folder) + "/" + inside;
    // A folder that is a link out of the tree holds nothing the walk reads.
    if (tree.place(joined) == fileio::Place::outside) {
      named.outside.push_back(folder.empty() ? std::move(joined) : std::move(inside));
      continue;
    }
    folders.push_back(std::move(joined));
  }
  if (notes != nullptr && !named.outside.empty()) {
    std::sort(named.outside.begin(), named.outside.end());
    note_outside(*notes, whole, folder, std::move(named.outside));
  }
  return folders;
}

}  // namespace plugins::python::structure
