/*
 * Turns a file's path below the root into its dotted module name, and builds the map from those
 * names to files. `file_to_module_path` makes the path relative and hands it to `dotted_name`, and
 * `module_index` calls it once for each listed file.
 */
#include "plugins/languages/python/modules.hpp"

#include <algorithm>

#include "platform/text/affixes.hpp"
#include "platform/text/utf8.hpp"
#include "plugins/languages/python/settings.hpp"
#include "plugins/languages/shared/paths.hpp"

namespace plugins::python {

std::optional<std::string> file_to_module_path(const std::filesystem::path& root, std::string_view path) {
  std::optional<std::string> relative = shared::relative_text(path, root);
  // A path that is not below the root has no name.
  if (!relative) return std::nullopt;
  return dotted_name(std::move(*relative));
}

std::optional<std::string> dotted_name(std::string relative) {
  const imports::Settings& s = imports::config();
  std::string& name = relative;
  const size_t slash = name.rfind('/');
  const std::string_view last = slash == std::string::npos ? std::string_view(name) : std::string_view(name).substr(slash + 1);
  // For an init file the name is its folder: "pkg/__init__.py" becomes "pkg". At the root there is
  // no folder, so there is no name.
  if (last == s.package_init_file) {
    if (slash == std::string::npos) return std::nullopt;
    name.resize(slash);
  } else {
    // The first configured extension that the last component ends with is cut: "pkg/sub/mod.py"
    // loses ".py", and the slashes then make it "pkg.sub.mod".
    const std::string* extension = text::first_ending(last, s.dotted_extensions);
    if (!extension) return std::nullopt;
    name.resize(name.size() - extension->size());
  }
  std::replace(name.begin(), name.end(), '/', '.');
  return relative;
}

bool is_package_init(std::string_view path) {
  return shared::file_name(path) == imports::config().package_init_file;
}

namespace structure {

ModuleIndex module_index(std::span<const std::string> files, const std::filesystem::path& root) {
  ModuleIndex index;
  for (const std::string& file : files) {
    // insert_or_assign lets a later file with the same name replace an earlier one. The stored
    // value is the path as `text::repair_utf8` gives it.
    if (std::optional<std::string> name = file_to_module_path(root, file))
      index.insert_or_assign(std::move(*name), text::repair_utf8(file));
  }
  return index;
}

}  // namespace structure

}  // namespace plugins::python
