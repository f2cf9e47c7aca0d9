// The measuring engine: the first byte picks one of the nine grammars, the
// rest is the source text, measured whole and per function unit (for Rust
// through the plugin's own route, which cuts test code out first).
#include "fuzz/harness.hpp"
#include "plugins/engine/engine.hpp"
#include "plugins/languages/c/dialect.hpp"
#include "plugins/languages/cpp/dialect.hpp"
#include "plugins/languages/csharp/dialect.hpp"
#include "plugins/languages/ecmascript/dialect.hpp"
#include "plugins/languages/go/dialect.hpp"
#include "plugins/languages/python/dialect.hpp"
#include "plugins/languages/rust/metrics.hpp"

namespace {

template <class D>
void measure(std::string_view text, const D& dialect) {
  (void)plugins::engine::file_metrics(text, dialect);
  (void)plugins::engine::function_units(text, dialect);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view text = fuzz::as_text(data + 1, size - 1);
  namespace langs = plugins;
  switch (data[0] % 9) {
    case 0: measure(text, langs::c::dialect::build()); break;
    case 1: measure(text, langs::cpp::dialect::build()); break;
    case 2: measure(text, langs::csharp::dialect::build()); break;
    case 3: measure(text, langs::go::dialect::build()); break;
    case 4: measure(text, langs::python::dialect::build()); break;
    case 5:  // Rust measures its production code: test code is cut out first
      (void)langs::rust::file_metrics(text);
      (void)langs::rust::function_units(text);
      break;
    case 6: measure(text, langs::ecmascript::dialect::javascript()); break;
    case 7: measure(text, langs::ecmascript::dialect::typescript()); break;
    default: measure(text, langs::ecmascript::dialect::tsx()); break;
  }
  return 0;
}
