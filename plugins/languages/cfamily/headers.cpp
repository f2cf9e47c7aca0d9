#include "plugins/languages/cfamily/headers.hpp"

#include <algorithm>
#include <array>

namespace plugins::cfamily {
namespace {

constexpr std::array<std::string_view, 3> kCppSources = {"cpp", "cc", "cxx"};

bool named_in(std::span<const std::string> list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// Whether a folder on the way to `relative` ("a/b/c.cpp": a, b) is named in
// `list`.
bool below_folder_named(std::string_view relative, std::span<const std::string> list) {
  for (size_t slash = relative.find('/'); slash != std::string_view::npos; slash = relative.find('/')) {
    if (named_in(list, relative.substr(0, slash))) return true;
    relative.remove_prefix(slash + 1);
  }
  return false;
}

}  // namespace

SourceCounts count_sources(const std::filesystem::path& root, std::span<const std::string> c_skip_dirs,
                           std::span<const std::string> cpp_skip_dirs, const walker::Switches& switches) {
  const bool same_lists = std::equal(c_skip_dirs.begin(), c_skip_dirs.end(), cpp_skip_dirs.begin(),
                                     cpp_skip_dirs.end());
  SourceCounts counts;
  walker::walk(root, switches, [&](const walker::Entry& entry) {
    if (entry.type == walker::EntryType::directory) {
      return named_in(c_skip_dirs, entry.name) && named_in(cpp_skip_dirs, entry.name) ? walker::Visit::prune
                                                                                 : walker::Visit::enter;
    }
    if (entry.type != walker::EntryType::file) return walker::Visit::enter;
    const size_t dot = entry.name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return walker::Visit::enter;
    const std::string_view extension = entry.name.substr(dot + 1);
    if (extension == "c") {
      if (same_lists || !below_folder_named(entry.relative, c_skip_dirs)) ++counts.c;
    } else if (std::find(kCppSources.begin(), kCppSources.end(), extension) != kCppSources.end()) {
      if (same_lists || !below_folder_named(entry.relative, cpp_skip_dirs)) ++counts.cpp;
    }
    return walker::Visit::enter;
  });
  return counts;
}

void give_headers_to_cpp(toml::table& c, toml::table& cpp) {
  const auto shared = [](const toml::node& item) {
    const auto* text = item.as_string();
    return text && text->get() == kSharedHeader;
  };
  if (toml::array* extensions = c["extensions"].as_array()) {
    for (size_t i = extensions->size(); i-- > 0;) {
      if (shared((*extensions)[i])) extensions->erase(extensions->begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  if (toml::array* extensions = cpp["extensions"].as_array()) {
    if (std::none_of(extensions->begin(), extensions->end(), shared)) extensions->push_back(std::string(kSharedHeader));
  }
}

}  // namespace plugins::cfamily
