// The snapshot decoder on both routes: from a parsed value (a .json file)
// and straight from the text (the copy in a report page). A snapshot that
// decodes must be written and read back unchanged.
#include <cstdlib>

#include "fuzz/harness.hpp"
#include "graph/snapshot_json.hpp"
#include "platform/json/reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::as_text(data, size);

  if (auto value = jsonio::parse(text); value.ok()) (void)graph::snapshot_from_value(*value);

  auto snapshot = graph::snapshot_from_text(text);
  if (!snapshot.ok()) return 0;
  const std::string written = graph::write_snapshot(*snapshot, jsonio::Style::Pretty);
  auto reread = graph::snapshot_from_text(written);
  if (!reread.ok()) std::abort();
  if (graph::write_snapshot(*reread, jsonio::Style::Pretty) != written) std::abort();
  auto from_value = jsonio::parse(graph::write_snapshot(*snapshot, jsonio::Style::Compact));
  if (!from_value.ok() || !graph::snapshot_from_value(*from_value).ok()) std::abort();
  return 0;
}
