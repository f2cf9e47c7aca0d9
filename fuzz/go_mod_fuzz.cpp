// The module path a `go.mod` declares: the input is the file. A path is
// given exactly when no fault is, and a path given is one the go command
// takes: not empty, of letters, digits, "-._~+" and "/" alone, no element
// empty or of dots alone, not beginning with "-". The statements of the
// text come in the order of their lines.
#include <cstdlib>

#include "fuzz/harness.hpp"
#include "plugins/languages/go/mod_syntax.hpp"
#include "plugins/languages/go/module_path.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace structure = plugins::go::structure;
  const std::string_view text = fuzz::as_text(data, size);
  const auto [path, fault] = structure::declared_module(text, "module ");
  if (path.has_value() == !fault.empty()) std::abort();
  if (!fault.empty() && !fault.starts_with(" declares no module path: ") && !fault.starts_with(" cannot be read: ")) {
    std::abort();
  }
  if (path) {
    if (path->empty() || path->front() == '-') std::abort();
    for (const char c : *path) {
      const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           std::string_view("-._~+/").find(c) != std::string_view::npos;
      if (!allowed) std::abort();
    }
    for (size_t start = 0; start <= path->size();) {
      const size_t slash = std::min(path->find('/', start), path->size());
      const std::string_view element = std::string_view(*path).substr(start, slash - start);
      if (element.empty() || element.find_first_not_of('.') == std::string_view::npos) std::abort();
      start = slash + 1;
    }
  }
  const structure::ModFile file = structure::read_mod_syntax(text);
  for (size_t i = 1; i < file.statements.size(); ++i) {
    if (file.statements[i].line <= file.statements[i - 1].line) std::abort();
  }
  return 0;
}
