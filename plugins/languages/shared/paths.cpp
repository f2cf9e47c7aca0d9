/*
 * Turns a listed path into its text below the analysed root, first by cutting the root's text off
 * its front and else by lexical comparison. On that text it builds the name that warnings show and
 * the per-component tests that the languages apply.
 */
#include "plugins/languages/shared/paths.hpp"

#include <algorithm>

#include "platform/text/escape.hpp"
#include "platform/text/utf8.hpp"

namespace plugins::shared {
namespace {

std::optional<std::string_view> below_root_text(std::string_view path, std::string_view root) {
  // A prefix counts only at a component boundary: root "/w/src" takes "/w/src/a.c" but not
  // "/w/srcx/a.c", whose rest fails the slash test.
  if (root.empty() || !path.starts_with(root)) return std::nullopt;
  std::string_view rest = path.substr(root.size());
  if (root.back() != '/') {
    if (!rest.starts_with('/')) return std::nullopt;
    rest.remove_prefix(1);
  }
  if (rest.empty()) return std::nullopt;
  return rest;
}

std::optional<std::string> below_root_lexically(std::string_view path, const std::filesystem::path& root) {
  const std::filesystem::path relative =
      std::filesystem::path(path).lexically_normal().lexically_relative(root.lexically_normal());
  // The root itself gives nothing, as does any path whose first relative component is "..";
  // "/w/src/../x" against root "/w" gives "x".
  if (relative.empty() || relative == ".") return std::nullopt;
  const auto first = *relative.begin();
  if (first == "..") return std::nullopt;
  return relative.string();
}

}  // namespace

std::optional<std::string> relative_text(std::string_view path, const std::filesystem::path& root) {
  std::string relative;
  if (const auto direct = below_root_text(path, root.native())) {
    relative = text::repair_utf8(*direct);
  } else if (const auto other = below_root_lexically(path, root)) {
    relative = text::repair_utf8(*other);
  } else {
    return std::nullopt;
  }
  // This comes after the repair, so components split on "/" alone: "src\a.c" is read as "src" and
  // "a.c".
  std::replace(relative.begin(), relative.end(), '\\', '/');
  return relative;
}

std::string_view file_name(std::string_view relative) {
  const size_t slash = relative.rfind('/');
  return slash == std::string_view::npos ? relative : relative.substr(slash + 1);
}

bool any_component_listed(std::string_view relative, std::span<const std::string> names) {
  return any_component(relative, [&](std::string_view component) {
    return std::find(names.begin(), names.end(), component) != names.end();
  });
}

std::string shown_below(const std::filesystem::path& file, const std::filesystem::path& root) {
  std::optional<std::string> relative = relative_text(file.native(), root);
  static const std::string kUp[] = {".."};
  if (relative && any_component_listed(*relative, kUp)) {
    // "src/../../x.rs" leads out of the root: named as it is, or as the
    // path below the root that it comes to.
    relative = below_root_lexically(file.native(), root);
    if (relative) relative = text::repair_utf8(*relative);
  }
  // Text below the root is already repaired and is only escaped here.
  return relative ? text::escape_controls(*relative) : text::shown_path(file);
}

}  // namespace plugins::shared
