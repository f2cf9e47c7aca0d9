#include "plugins/languages/python/package_folders.hpp"

#include <algorithm>
#include <initializer_list>
#include <optional>

#include "platform/file/descriptor.hpp"
#include "platform/file/read.hpp"
#include "platform/text/escape.hpp"
#include "platform/text/folder.hpp"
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
// the empty ones and ".", or nothing for an absolute one or one with "..".
std::optional<std::string> folder_below(std::string_view written) {
  if (written.starts_with('/')) return std::nullopt;
  std::string folder;
  while (!written.empty()) {
    const size_t slash = written.find('/');
    const std::string_view part = written.substr(0, slash);
    written = slash == std::string_view::npos ? std::string_view() : written.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") return std::nullopt;
    if (!folder.empty()) folder += '/';
    folder += part;
  }
  return folder;
}

class Folders {
 public:
  // A folder named as written.
  void add(const toml::node* written) {
    if (written == nullptr) return;
    if (const auto* text = written->as_string()) {
      if (std::optional<std::string> folder = folder_below(text->get())) folders_.push_back(std::move(*folder));
    }
  }
  // The folder that holds a package named by its path.
  void add_holder(const toml::node* written) {
    if (written == nullptr) return;
    if (const auto* text = written->as_string()) {
      if (std::optional<std::string> package = folder_below(text->get())) {
        folders_.emplace_back(text::folder_of(*package));
      }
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
        if (std::optional<std::string> folder = folder_below(prefix.str())) folders_.push_back(std::move(*folder));
      }
      return;
    }
    add_each(sources, false);
  }

  std::vector<std::string> take() && {
    std::erase(folders_, std::string());
    std::sort(folders_.begin(), folders_.end());
    folders_.erase(std::unique(folders_.begin(), folders_.end()), folders_.end());
    return std::move(folders_);
  }

 private:
  std::vector<std::string> folders_;
};

}  // namespace

std::span<const tomlio::KeyPath> build_setting_keys() { return kBuildSettings; }

error::Result<std::vector<std::string>> read_package_folders(std::string_view pyproject) {
  const tomlio::StatementsRead kept =
      tomlio::statements_toward(pyproject, kBuildSettings, {.most = kSettingsMost, .headers = true});
  if (!kept.kept.ok()) return kept.kept.error();
  const error::Result<toml::table> parsed = tomlio::parse(kept.kept->text);
  if (!parsed.ok()) return parsed.error();
  return named_package_folders(*parsed);
}

std::vector<std::string> named_package_folders(std::string_view pyproject) {
  error::Result<std::vector<std::string>> folders = read_package_folders(pyproject);
  return folders.ok() ? std::move(*folders) : std::vector<std::string>{};
}

std::vector<std::string> named_package_folders(const toml::table& doc) {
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

std::vector<std::string> package_folders_of(const fileio::TreeRoot& tree, std::string_view folder,
                                            api::UnreadManifests* notes) {
  std::string path(folder);
  if (!path.empty()) path += '/';
  path += "pyproject.toml";
  const std::filesystem::path whole = tree.path() / path;
  fileio::Descriptor file(-1);
  if (tree.open(whole, file) != fileio::Place::regular_file) return {};
  error::Result<std::string> text = fileio::read_opened(file.get(), fileio::kMaxSourceBytes);
  error::Result<std::vector<std::string>> read =
      text.ok() ? read_package_folders(*text) : error::Result<std::vector<std::string>>(text.error());
  if (!read.ok()) {
    if (notes != nullptr) {
      notes->note(whole.native(), " cannot be read: " + text::escape_controls(read.error().message()) +
                                      "; the package folders its build settings name do not apply");
    }
    return {};
  }
  std::vector<std::string> folders = std::move(*read);
  if (!folder.empty()) {
    for (std::string& named : folders) named.insert(0, std::string(folder) + "/");
  }
  return folders;
}

}  // namespace plugins::python::structure
