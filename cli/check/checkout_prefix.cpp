#include "cli/check/checkout_prefix.hpp"

#include "cli/check/focus.hpp"
#include "platform/git/discovery.hpp"

namespace cli::check {

std::string checkout_prefix(const std::filesystem::path& tree) {
  if (tree.empty()) return {};
  const std::optional<gitio::WorkTree> work_tree = gitio::listing_work_tree(tree);
  if (!work_tree) return {};
  std::string prefix;
  for (const std::filesystem::path& name : work_tree->below) {
    if (!prefix.empty()) prefix.push_back('/');
    prefix += name.native();
  }
  return prefix;
}

std::string checkout_prefix(const std::filesystem::path& tree, const graph::Snapshot& snapshot) {
  if (!tree.empty()) return checkout_prefix(tree);
  return snapshot.git ? snapshot.git->prefix : std::string();
}

std::string from_checkout_top(std::string_view prefix, std::string_view relative) {
  std::string out;
  out.reserve(prefix.size() + 1 + relative.size());
  if (!prefix.empty()) out.append(prefix).push_back('/');
  out.append(relative);
  return out;
}

std::string location_from_top(std::string_view location, std::string_view prefix) {
  const std::optional<std::string_view> relative = relative_location(location);
  if (!relative || prefix.empty()) return std::string(location);
  return std::string(location.substr(0, location.size() - relative->size())) + from_checkout_top(prefix, *relative);
}

}  // namespace cli::check
