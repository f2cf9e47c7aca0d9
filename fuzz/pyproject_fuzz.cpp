// The package folders a `pyproject.toml` names: the input is the file. What
// is read of the statements kept must name the folders the whole document
// names wherever it parses, and no folder may climb out of the
// distribution's own.
#include <cstdlib>

#include "fuzz/harness.hpp"
#include "platform/toml/document.hpp"
#include "platform/toml/key_paths.hpp"
#include "plugins/languages/python/package_folders.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace structure = plugins::python::structure;
  const std::string_view text = fuzz::as_text(data, size);
  const std::vector<std::string> named = structure::named_package_folders(text);
  for (const std::string& folder : named) {
    if (folder.empty() || folder.starts_with('/') || folder.ends_with('/')) std::abort();
    for (size_t start = 0; start <= folder.size();) {
      const size_t slash = std::min(folder.find('/', start), folder.size());
      const std::string_view part = std::string_view(folder).substr(start, slash - start);
      if (part.empty() || part == "." || part == "..") std::abort();
      start = slash + 1;
    }
  }
  const auto whole = tomlio::parse(text);
  if (!whole.ok()) return 0;
  const auto kept = tomlio::statements_toward(text, structure::build_setting_keys(), {.headers = true}).kept;
  if (!kept.ok()) return 0;
  const auto read = tomlio::parse(kept->text);
  if (!read.ok()) std::abort();
  if (structure::named_package_folders(*read) != structure::named_package_folders(*whole)) std::abort();
  if (kept->text.size() <= (std::size_t{64} << 10) && named != structure::named_package_folders(*whole)) std::abort();
  return 0;
}
