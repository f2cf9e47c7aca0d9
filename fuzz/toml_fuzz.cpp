// TOML documents (vorlix.toml, Cargo.toml): the input is parsed, as TOML 1.0
// and as a manifest (TOML 1.1), and a parsed document is written and parsed
// back.
#include <cstdlib>

#include "fuzz/harness.hpp"
#include "platform/toml/document.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)tomlio::parse(fuzz::as_text(data, size), tomlio::Version::toml_1_1);
  auto table = tomlio::parse(fuzz::as_text(data, size));
  if (!table.ok()) return 0;
  (void)tomlio::parse(tomlio::write(*table));
  return 0;
}
