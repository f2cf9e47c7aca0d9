// Ignore files: the text before the first NUL byte is a .gitignore; each line
// after it is a path, asked about as a file and as a directory, whole and as
// the walk asks, folder by folder, which must agree.
#include <cstdlib>

#include "fuzz/harness.hpp"
#include "plugins/walker/ignore_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto [rules_text, paths] = fuzz::split_at_nul(fuzz::as_text(data, size));
  const auto rules = plugins::walker::IgnoreRules::parse(rules_text);
  for (std::string_view path : fuzz::lines(paths)) {
    const size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::string_view folders = path.substr(0, path.size() - name.size());
    plugins::walker::IgnoreRules::Position at = rules.start();
    for (std::string_view rest = folders; !rest.empty();) {
      const size_t end = rest.find('/');
      at = rules.below(at, rest.substr(0, end));
      rest.remove_prefix(end + 1);
    }
    for (const bool is_dir : {false, true}) {
      const plugins::walker::Verdict whole = rules.check(path, name, is_dir);
      if (!rules.current(at)) at = rules.after(folders);  // the rules' cache was emptied meanwhile
      if (rules.check(&at, path, name, is_dir) != whole) std::abort();
    }
  }
  return 0;
}
