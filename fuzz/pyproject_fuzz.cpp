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
  const auto named_read = structure::read_build_folders(text);
  const std::vector<std::string> named = named_read.ok() ? named_read->inside : std::vector<std::string>{};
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
  const std::vector<std::string> whole_named = structure::build_folders(*whole).inside;
  if (structure::build_folders(*read).inside != whole_named) std::abort();
  if (kept->text.size() <= (std::size_t{64} << 10) && named != whole_named) std::abort();
  return 0;
}
