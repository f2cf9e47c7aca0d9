/*
 * Measures Rust files on their production code. with_production parses the text, collects the test
 * spans and passes either the parsed text unchanged or the text cut down by cut, together with the
 * removed-line count, to a callback. strip_test_code and function_units are built on it.
 * file_metrics repeats these steps itself so that it can measure the already parsed tree when
 * there are no tests, and report a parse that ran over budget. Text that is not UTF-8 or cannot be
 * parsed is measured as given, with zero lines removed.
 */
#include "plugins/languages/rust/metrics.hpp"

#include <algorithm>
#include <vector>

#include "plugins/engine/nodes.hpp"
#include "plugins/languages/rust/dialect.hpp"
#include "plugins/languages/rust/syntax.hpp"
#include "plugins/languages/rust/visitors.hpp"

namespace plugins::rust {
namespace {

// The lines of `text` outside `spans`, and the number of lines the spans cover.
Stripped cut(std::string_view text, const std::vector<LineSpan>& spans) {
  // `covered` is indexed by line number up to the highest span end. Overlapping spans count once:
  // spans 3–5 and 5–6 remove 4 lines.
  std::uint64_t top = 0;
  for (const LineSpan& s : spans) top = std::max(top, s.last);
  std::vector<char> covered(top + 1, 0);
  std::uint64_t removed = 0;
  for (const LineSpan& s : spans) {
    for (std::uint64_t line = s.first; line <= s.last; ++line) {
      if (covered[line] == 0) ++removed;
      covered[line] = 1;
    }
  }
  Stripped out;
  out.removed = removed;
  out.text.reserve(text.size());
  std::uint64_t line = 1;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t eol = text.find('\n', pos);
    const bool broken = eol != std::string_view::npos;
    if (!broken) eol = text.size();
    std::size_t end = eol;
    // A "\r" is dropped only before a "\n"; a last line with no "\n" keeps its "\r".
    if (broken && end > pos && text[end - 1] == '\r') --end;
    // A line past `top` lies below every span.
    if (line > top || covered[line] == 0) {
      out.text.append(text.substr(pos, end - pos));
      out.text += '\n';
    }
    // A final "\n" brings `pos` to the end, so "a\n" gives one line, not a second empty one.
    pos = broken ? eol + 1 : eol;
    ++line;
  }
  // When every line is cut, the result is "\n", not empty.
  if (out.text.empty()) out.text.push_back('\n');
  return out;
}

// Calls `use(production text, removed count)` while the text lives, or
// `ran_out()` when the parse of the text runs out of its budget: the
// engine's own parse of the same text would run out too.
template <class Use, class RanOut>
auto with_production(std::string_view text, Use&& use, RanOut&& ran_out) {
  if (!engine::valid_utf8(text)) return use(text, std::uint64_t{0});
  bool over_budget = false;
  auto file = SourceFile::parse(text, &over_budget);
  if (over_budget) return ran_out();
  if (!file) return use(text, std::uint64_t{0});
  TestSpanCollector collector;
  collector.walk(*file);
  // The parsed file's text is used rather than `text`, so the measures match what the syntax layer
  // read.
  if (collector.spans().empty()) return use(file->text(), std::uint64_t{0});
  const Stripped stripped = cut(file->text(), collector.spans());
  // `stripped` lives only until `use` returns, so the view must not escape the callback.
  return use(std::string_view(stripped.text), stripped.removed);
}

}  // namespace

Stripped strip_test_code(std::string_view text) {
  return with_production(
      text, [](std::string_view kept, std::uint64_t removed) { return Stripped{std::string(kept), removed}; },
      [&] { return Stripped{std::string(text), 0}; });
}

std::optional<api::AstMetrics> file_metrics(std::string_view text, bool* over_budget) {
  if (over_budget != nullptr) *over_budget = false;
  const Dialect& d = dialect::build();
  if (!engine::valid_utf8(text)) return engine::file_metrics(text, d, over_budget);
  const auto file = SourceFile::parse(text, over_budget);
  // The flag stays set, so the caller can tell a parse that ran over budget from a text the engine
  // cannot measure.
  if (over_budget != nullptr && *over_budget) return std::nullopt;
  if (!file) return engine::file_metrics(text, d, over_budget);
  TestSpanCollector collector;
  collector.walk(*file);
  // Without test code the layer's tree is the tree the engine would parse.
  if (collector.spans().empty()) return engine::tree_metrics(file->text(), file->root(), d);
  const Stripped stripped = cut(file->text(), collector.spans());
  auto m = engine::file_metrics(stripped.text, d, over_budget);
  // `tloc` is set only when the engine measured the stripped text.
  if (m) m->tloc = static_cast<double>(stripped.removed);
  return m;
}

// When the parse runs over budget the result is empty, because the engine's own parse would run
// out as well.
std::vector<engine::FunctionUnit> function_units(std::string_view text) {
  return with_production(
      text, [](std::string_view kept, std::uint64_t) { return engine::function_units(kept, dialect::build()); },
      [] { return std::vector<engine::FunctionUnit>(); });
}

}  // namespace plugins::rust
