// The statements of a `Cargo.toml` the survey before cargo parses, and the
// tables the configuration loader reads of it: the input is a manifest.
// What the survey keeps must parse wherever the whole manifest does, and
// name the same paths and give the same facts for the check of cargo's
// answer; what the loader reads must hold the same vorlix tables as the
// whole manifest.
#include <cstdlib>

#include "cli/config/manifest_tables.hpp"
#include "fuzz/harness.hpp"
#include "platform/toml/document.hpp"
#include "platform/toml/key_paths.hpp"
#include "plugins/languages/rust/cargo/manifest_facts.hpp"
#include "plugins/languages/rust/cargo/manifest_read.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  if (const auto whole = tomlio::parse(text, tomlio::Version::toml_1_1); whole.ok()) {
    const auto read = cli::config::parse_manifest_tables(text, tomlio::kNoKeysBound);
    if (!read.ok()) std::abort();
    for (const char* top : {"workspace", "package"}) {
      const toml::node* expected = (*whole)[top]["metadata"]["vorlix"].node();
      const toml::node* got = (*read)[top]["metadata"]["vorlix"].node();
      if ((expected == nullptr) != (got == nullptr)) std::abort();
      if (expected == nullptr) continue;
      if (expected->type() != got->type()) std::abort();
      if (expected->is_table() && *expected->as_table() != *got->as_table()) std::abort();
    }
  }
  const auto keys = tomlio::statements_toward(text, plugins::rust::cargo::survey_keys(),
                                              {.most = 1 << 20, .headers = true, .root_key = "workspace"})
                        .kept;
  const auto whole = tomlio::parse(text);
  if (!keys.ok() || !whole.ok()) return 0;
  const auto kept = tomlio::parse(keys->text);
  if (!kept.ok()) std::abort();
  const auto expected = plugins::rust::cargo::named_paths(*whole);
  const auto got = plugins::rust::cargo::named_paths(*kept);
  if (got.size() != expected.size()) std::abort();
  for (std::size_t k = 0; k < got.size(); ++k) {
    if (got[k].path != expected[k].path || got[k].read != expected[k].read || got[k].base != expected[k].base) {
      std::abort();
    }
  }
  if (plugins::rust::cargo::manifest_facts(*kept, keys->has_root_key) !=
      plugins::rust::cargo::manifest_facts(*whole, whole->contains("workspace"))) {
    std::abort();
  }
  if (keys->has_root_key != whole->contains("workspace")) std::abort();
  return 0;
}
