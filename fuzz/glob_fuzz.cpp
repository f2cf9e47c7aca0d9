// Glob patterns: the first line is a pattern, compiled in both flavours and
// as a one-pattern set; each further line is a path it is matched against.
#include <string>
#include <vector>

#include "fuzz/harness.hpp"
#include "platform/glob/glob_set.hpp"
#include "platform/glob/pattern.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input = fuzz::as_text(data, size);
  const size_t end = input.find('\n');
  const std::string_view pattern = input.substr(0, end);
  const std::vector<std::string_view> paths =
      end == std::string_view::npos ? std::vector<std::string_view>{} : fuzz::lines(input.substr(end + 1));

  auto glob = globs::Pattern::compile(pattern, globs::Flavor::glob);
  auto gitignore = globs::Pattern::compile(pattern, globs::Flavor::gitignore);
  const std::vector<std::string> patterns{std::string(pattern)};
  auto set = globs::GlobSet::compile(patterns);
  for (std::string_view path : paths) {
    if (glob.ok()) (void)glob->matches(path);
    if (gitignore.ok()) (void)gitignore->matches(path);
    if (set.ok()) (void)set->matches(path);
  }
  return 0;
}
