/*
 * Runs one parse of a whole text under a work budget and owns the resulting parser and tree.
 * `parse_within_budget` feeds tree-sitter the text through `rest_of_text` and counts its progress
 * reports in a `Progress`, which `past_budget` checks. `ParsedTree::parse` checks the grammar,
 * creates a parser and runs that budgeted parse. Only when a tree comes back does it hand the
 * parser and tree to a `ParsedTree`, which deletes them together.
 */
#include "plugins/engine/parse.hpp"

#include <limits>
#include <string>
#include <utility>

namespace plugins::engine {
namespace {

// The parse's progress so far, counted by the callback tree-sitter calls
// once per 100 operations; answering true stops the parse.
struct Progress {
  std::uint64_t reports = 0;
  std::uint64_t budget = 0;
};

bool past_budget(TSParseState* state) {
  Progress& progress = *static_cast<Progress*>(state->payload);
  // The count is incremented before the compare, so the parse stops on the report after the
  // budget: with a budget of 1093 it stops on report 1094, and `work` then reads budget plus one.
  return ++progress.reports > progress.budget;
}

// The text from `byte` to its end: all of it is there from the start.
const char* rest_of_text(void* payload, std::uint32_t byte, TSPoint, std::uint32_t* length) {
  const std::string_view& text = *static_cast<const std::string_view*>(payload);
  // Past the end, a length of 0 tells tree-sitter the input is over.
  if (byte >= text.size()) {
    *length = 0;
    return "";
  }
  *length = static_cast<std::uint32_t>(text.size() - byte);
  return text.data() + byte;
}

}  // namespace

// Worked: 373 bytes gives 1000 + 373 / 4 = 1093 reports.
std::uint64_t parse_budget(std::size_t bytes) { return 1000 + bytes / 4; }

std::string over_budget_reason(std::size_t bytes) {
  return "parsing it takes more than the " + std::to_string(parse_budget(bytes)) + " steps a file of " +
         std::to_string(bytes) + " bytes may take";
}

BudgetedParse parse_within_budget(TSParser* parser, std::string_view text) {
  BudgetedParse out;
  // A text this long gets no tree and is not flagged over budget, since tree-sitter's offsets are
  // 32-bit.
  if (text.size() > std::numeric_limits<std::uint32_t>::max()) return out;
  Progress progress{0, parse_budget(text.size())};
  const TSInput input{&text, rest_of_text, TSInputEncodingUTF8, nullptr};
  out.tree = ts_parser_parse_with_options(parser, nullptr, input, TSParseOptions{&progress, past_budget});
  out.work = progress.reports;
  if (out.tree == nullptr) {
    out.over_budget = progress.reports > progress.budget;
    // A stopped parse would be resumed by the next one: start afresh.
    ts_parser_reset(parser);
  }
  return out;
}

std::optional<ParsedTree> ParsedTree::parse(const TSLanguage* grammar, std::string_view text, bool* over_budget) {
  if (over_budget != nullptr) *over_budget = false;
  if (grammar == nullptr || !abi_supported(ts_language_abi_version(grammar))) return std::nullopt;
  TSParser* parser = ts_parser_new();
  if (!ts_parser_set_language(parser, grammar)) {
    ts_parser_delete(parser);
    return std::nullopt;
  }
  const BudgetedParse parsed = parse_within_budget(parser, text);
  if (parsed.tree == nullptr) {
    if (over_budget != nullptr) *over_budget = parsed.over_budget;
    ts_parser_delete(parser);
    return std::nullopt;
  }
  return ParsedTree(parser, parsed.tree);
}

// Moved-from objects hold nulls, so their release deletes nothing.
ParsedTree::ParsedTree(ParsedTree&& other) noexcept
    : parser_(std::exchange(other.parser_, nullptr)), tree_(std::exchange(other.tree_, nullptr)) {}

ParsedTree& ParsedTree::operator=(ParsedTree&& other) noexcept {
  if (this != &other) {
    release();
    parser_ = std::exchange(other.parser_, nullptr);
    tree_ = std::exchange(other.tree_, nullptr);
  }
  return *this;
}

ParsedTree::~ParsedTree() { release(); }

void ParsedTree::release() {
  if (tree_ != nullptr) ts_tree_delete(tree_);
  if (parser_ != nullptr) ts_parser_delete(parser_);
  tree_ = nullptr;
  parser_ = nullptr;
}

}  // namespace plugins::engine
