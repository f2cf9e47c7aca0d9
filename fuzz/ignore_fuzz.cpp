// Ignore files: the text before the first NUL byte is a .gitignore; each line
// after it is a path, asked about as a file and as a directory.
#include "fuzz/harness.hpp"
#include "plugins/walker/ignore_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto [rules_text, paths] = fuzz::split_at_nul(fuzz::as_text(data, size));
  const auto rules = plugins::walker::IgnoreRules::parse(rules_text);
  for (std::string_view path : fuzz::lines(paths)) {
    const size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    (void)rules.check(path, name, false);
    (void)rules.check(path, name, true);
  }
  return 0;
}
