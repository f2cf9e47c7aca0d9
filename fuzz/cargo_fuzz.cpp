// The `cargo metadata` reader: the input is the command's JSON output, read
// into the workspace description and the crate nodes built from it.
#include "fuzz/harness.hpp"
#include "platform/json/reader.hpp"
#include "plugins/languages/rust/metadata.hpp"
#include "plugins/languages/rust/collapse.hpp"
#include "plugins/languages/rust/crate_graph.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto doc = jsonio::parse(fuzz::as_text(data, size));
  if (!doc.ok()) return 0;
  auto metadata = plugins::rust::read_cargo_metadata(*doc);
  if (!metadata.ok()) return 0;
  plugins::rust::RustGraph graph;
  plugins::rust::crate_graph(*metadata, graph);
  (void)plugins::rust::collapse::collapse(std::move(graph));
  return 0;
}
