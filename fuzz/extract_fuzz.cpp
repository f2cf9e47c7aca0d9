// Reading snapshots back out of a report page: the input is the page.
#include "fuzz/harness.hpp"
#include "viewer/extract.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view page = fuzz::as_text(data, size);
  (void)viewer::extract_embedded_snapshot(page, "cs-current");
  (void)viewer::extract_embedded_snapshot(page, "cs-baseline");
  (void)viewer::parse_snapshot(page);
  return 0;
}
