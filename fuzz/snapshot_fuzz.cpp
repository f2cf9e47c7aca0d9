// The snapshot decoder on both routes: from a parsed value (a .json file)
// and straight from the text (the copy in a report page, and a .json file
// first). What decodes from the text must decode to the same from its
// value, and be written and read back unchanged.
#include <cstdlib>
#include <optional>
#include <utility>

#include "fuzz/harness.hpp"
#include "graph/snapshot_json.hpp"
#include "platform/json/reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::as_text(data, size);

  auto value = jsonio::parse(text);
  std::optional<graph::Snapshot> by_value;
  if (value.ok()) {
    if (auto decoded = graph::snapshot_from_value(*value); decoded.ok()) by_value = std::move(*decoded);
  }

  auto snapshot = graph::snapshot_from_text(text);
  if (!snapshot.ok()) return 0;
  // What decodes from the text decodes to the same from its value, which a
  // snapshot file is read as when it does not read from its text.
  if (!by_value || !(*by_value == *snapshot)) std::abort();
  const std::string written = graph::write_snapshot(*snapshot, jsonio::Style::Pretty);
  auto reread = graph::snapshot_from_text(written);
  if (!reread.ok()) std::abort();
  if (graph::write_snapshot(*reread, jsonio::Style::Pretty) != written) std::abort();
  auto from_value = jsonio::parse(graph::write_snapshot(*snapshot, jsonio::Style::Compact));
  if (!from_value.ok() || !graph::snapshot_from_value(*from_value).ok()) std::abort();
  return 0;
}
