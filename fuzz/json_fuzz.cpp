// The JSON reader on both routes: the input is read into a value, and pulled
// through the reader value by value. Both routes, and the check of the
// syntax alone (with the same message), must agree on whether the text is
// JSON, and what the writer makes of a value must read back as the same
// value.
#include <cstdlib>

#include "fuzz/harness.hpp"
#include "platform/json/input.hpp"
#include "platform/json/reader.hpp"
#include "platform/json/writer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::as_text(data, size);

  auto value = jsonio::parse(text);
  jsonio::TextInput pulled(text);
  const bool pulled_ok = pulled.skip() && pulled.finish();
  if (value.ok() != pulled_ok) std::abort();
  // the syntax alone is judged as the value route judges it
  auto syntax = jsonio::check_syntax(text);
  if (syntax.ok() != value.ok()) std::abort();
  if (!value.ok()) {
    if (syntax.error().message() != value.error().message()) std::abort();
    return 0;
  }

  for (jsonio::Style style : {jsonio::Style::Compact, jsonio::Style::Pretty}) {
    const std::string written = jsonio::write(*value, style);
    auto reread = jsonio::parse(written);
    if (!reread.ok()) std::abort();
    if (jsonio::write(*reread, style) != written) std::abort();
  }
  return 0;
}
