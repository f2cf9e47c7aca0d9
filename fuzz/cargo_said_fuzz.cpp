// What cargo says when it fails, relayed as the cause of an error: the
// input is cargo's standard error. It is relayed for a tree that holds
// every path ("/") and for one that holds none of the paths the input is
// likely to name: there it is either whole or none of it shows.
#include <cstdlib>

#include "fuzz/harness.hpp"
#include "plugins/languages/rust/cargo/message.hpp"
#include "plugins/languages/rust/cargo/said.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const plugins::rust::cargo::CargoScope everything("/", "/Cargo.toml");
  static const plugins::rust::cargo::CargoScope nothing("/nonexistent/vorlix/tree", "/nonexistent/vorlix/tree/Cargo.toml");
  const std::string_view err = fuzz::as_text(data, size);
  (void)plugins::rust::cargo::relay_cargo_error(err, everything);
  const std::string withheld = plugins::rust::cargo::relay_cargo_error(err, nothing);
  if (withheld != plugins::rust::cargo::cargo_said(err) && !withheld.starts_with("cargo's message is not shown: ")) {
    std::abort();
  }
  return 0;
}
