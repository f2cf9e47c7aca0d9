// Glob patterns: the first line is a pattern, compiled in both flavours and
// as a one-pattern set; each further line is a path it is matched against.
#include <string>
#include <vector>

#include "fuzz/harness.hpp"
#include "platform/glob/glob_set.hpp"
#include "platform/glob/pattern.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string_view> lines = fuzz::lines(fuzz::as_text(data, size));
  const std::string_view pattern = lines.empty() ? std::string_view() : lines.front();

  auto glob = globs::Pattern::compile(pattern, globs::Flavor::glob);
  auto gitignore = globs::Pattern::compile(pattern, globs::Flavor::gitignore);
  const std::vector<std::string> patterns{std::string(pattern)};
  auto set = globs::GlobSet::compile(patterns);
  for (size_t k = 1; k < lines.size(); ++k) {
    const std::string_view path = lines[k];
    if (glob.ok()) (void)glob->matches(path);
    if (gitignore.ok()) (void)gitignore->matches(path);
    if (set.ok()) (void)set->matches(path);
  }
  return 0;
}
