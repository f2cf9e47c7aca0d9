// What cargo says when it fails, relayed as the cause of an error: the
// input is cargo's standard error. It is relayed for a tree that holds
// every path ("/") and for one that holds none; withholding the values a
// text quotes a second time changes nothing.
#include <cstdlib>

#include "fuzz/harness.hpp"
#include "plugins/languages/rust/cargo_message.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const plugins::rust::CargoScope everything("/", "/Cargo.toml");
  static const plugins::rust::CargoScope nothing("/nonexistent/vorlix/tree", "/nonexistent/vorlix/tree/Cargo.toml");
  const std::string_view err = fuzz::as_text(data, size);
  (void)plugins::rust::relay_cargo_error(err, everything);
  const std::string withheld = plugins::rust::relay_cargo_error(err, nothing);
  if (plugins::rust::without_quoted_values(withheld) != withheld) std::abort();
  return 0;
}
