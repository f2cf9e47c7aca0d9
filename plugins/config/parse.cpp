/*
 * Parses the embedded TOML layers, stopping the program on a parse failure, merges a chain of
 * layers, and reads one flag from the base layer.
 */
#include "plugins/config/parse.hpp"

#include <string>
#include <utility>

#include "plugin-api/merge.hpp"
#include "plugin-api/texts.hpp"
#include "platform/toml/decode.hpp"
#include "platform/toml/document.hpp"

namespace plugins::config {
namespace {

// `embedded_fault` receives the label and the parser's message. Per the header, the program stops
// there, so `value()` is reached only after a successful parse.
toml::table parse_or_stop(std::string_view text, std::string_view what) {
  auto parsed = tomlio::parse(text);
  if (!parsed) api::embedded_fault(what, parsed.error().message());
  return std::move(parsed).value();
}

// The two records through which the base layer's flags are read; every other
// key of the layer is passed over.
struct Defs {
  // Since the field is required, the false default is only the value before decoding. A base layer
  // without the key fails to decode.
  bool one_named = false;
};
struct Wrap {
  Defs defaults;
};

// `decode` finds these overloads by their tag type. `Skip` lets every other key of the defaults
// layer pass without error.
const tomlio::Record<Defs>& toml_record(tomlio::Tag<Defs>) {
  static const auto record =
      tomlio::Record<Defs>("Defs", tomlio::UnknownKeys::Skip).required("one_named", &Defs::one_named);
  return record;
}

const tomlio::Record<Wrap>& toml_record(tomlio::Tag<Wrap>) {
  static const auto record =
      tomlio::Record<Wrap>("Wrap", tomlio::UnknownKeys::Skip).required("defaults", &Wrap::defaults);
  return record;
}

}  // namespace

toml::table load_chain(std::span<const std::string_view> layers) {
  toml::table merged = parse_or_stop(api::embedded_text(kDefaultsPath), "defaults.toml parses");
  for (std::string_view text : layers) {
    // Each layer is merged over the result so far, so a later layer wins. `merged` is moved in to
    // avoid copying the growing table.
    merged = api::deep_merge(std::move(merged), parse_or_stop(text, "config layer parses"));
  }
  return merged;
}

bool default_one_named() {
  // The lambda runs once. It parses the base text on its own, separately from `load_chain`, so no
  // language layer can change the flag.
  static const bool named = [] {
    const toml::table base = parse_or_stop(api::embedded_text(kDefaultsPath), "defaults.toml parses");
    auto wrap = tomlio::decode<Wrap>(base);
    if (!wrap) api::embedded_fault("defaults.toml [defaults].one_named", wrap.error().message());
    return wrap->defaults.one_named;
  }();
  return named;
}

}  // namespace plugins::config
