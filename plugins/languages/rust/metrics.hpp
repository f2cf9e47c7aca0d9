// Rust files are measured on their production code: test functions and test
// modules (visitors.hpp, TestSpanCollector) are cut out first, and the number
// of lines cut out becomes `tloc`.
//
//   auto m = rust::file_metrics(text);       // the engine's counts, tloc set
//   auto units = rust::function_units(text); // lines of the stripped text
//
// A text that is not UTF-8 is measured unchanged. The measured text is the
// one the syntax layer parsed: with the qualifiers the grammar cannot read
// blanked (qualifiers.hpp), so its lines and columns are those of the file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plugin-api/plugin.hpp"
#include "plugins/engine/engine.hpp"

namespace plugins::rust {

struct Stripped {
  std::string text;          // the lines outside test spans, each ended by "\n"
  std::uint64_t removed = 0; // the number of distinct lines the spans cover
};

// The production text and the removed-line count. Without test spans the
// text is returned as it is (line endings untouched); otherwise its lines
// (split at "\n", a "\r" before it dropped) outside the spans, joined with
// "\n" and ended with one.
Stripped strip_test_code(std::string_view text);

// The engine's counts of the production text with `tloc` = the removed
// count; nothing when the engine cannot measure it, and then `*over_budget`,
// when given, tells whether a parse ran out of its budget. A file without
// test code is measured on the tree the layer parsed, so it is parsed once,
// not twice.
std::optional<api::AstMetrics> file_metrics(std::string_view text, bool* over_budget = nullptr);

// The engine's function units of the production text; their lines count in
// that text, so a unit below a removed test block has a smaller number than
// its line in the file.
std::vector<engine::FunctionUnit> function_units(std::string_view text);

}  // namespace plugins::rust
