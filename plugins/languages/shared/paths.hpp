// The relative path of a listed source file, as the test-file rules and the
// module maps of every language read it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace plugins::shared {

// The path of `path` below `root` as text: invalid UTF-8 replaced by U+FFFD,
// every backslash replaced by "/". Paths listed by the walker are the root's
// text joined with the relative path, which is taken off directly; any other
// path is compared component by component. Nothing for a path that does not
// lie below the root, or is the root itself.
std::optional<std::string> relative_text(std::string_view path, const std::filesystem::path& root);

// A file as a warning names it: its path below `root`, the analysed folder,
// with its control characters escaped, so that every warning of a run
// names a file of the tree alike; the whole path shown (repaired and
// escaped) when it does not lie below the root.
std::string shown_below(const std::filesystem::path& file, const std::filesystem::path& root);

// The last "/"-separated component of a relative path text (the whole text
// when it has no "/").
std::string_view file_name(std::string_view relative);

// Whether `test` holds for one of the "/"-separated components of a
// relative path text, the file name included; asked of each in order until
// it holds.
template <class Test>
bool any_component(std::string_view relative, Test&& test) {
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = relative.find('/', start);
    if (test(relative.substr(start, slash - start))) return true;
    if (slash == std::string_view::npos) return false;
    start = slash + 1;
  }
}

// Whether one of the components of a relative path text, the file name
// included, equals an entry of `names` exactly.
bool any_component_listed(std::string_view relative, std::span<const std::string> names);

// A language's test-file rule: is the file at `path`, listed under `root`, a
// test file.
using TestRule = bool (*)(std::string_view path, const std::filesystem::path& root);

}  // namespace plugins::shared
