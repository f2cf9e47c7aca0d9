// One parse of a whole text with a grammar, within a budget of work: the
// parser and tree, released together.
//
// Every parse of the program has a budget: tree-sitter's error recovery can
// take minutes on a few hundred bytes (a TSX component with an unclosed
// attribute quote and a stray bracket), or never end. The budget counts the
// parser's own progress reports, one per 100 of its operations, so a text
// gets the same tree, or runs out, on every run and every machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <tree_sitter/api.h>

namespace plugins::engine {

// Whether the engine accepts grammars of this ABI version (13 to 15).
constexpr bool abi_supported(std::uint32_t version) { return version >= 13 && version <= 15; }

// The progress reports a parse of a text of `bytes` bytes may take: 1,000
// and one per 4 bytes. Real code takes at most a tenth of that: one report
// per 35 bytes or more, and 80 at most for a file of a few kilobytes.
std::uint64_t parse_budget(std::size_t bytes);

// Why a text of `bytes` bytes that ran out of its budget has no tree, for a
// warning: "parsing it takes more than the 1093 steps a file of 373 bytes
// may take".
std::string over_budget_reason(std::size_t bytes);

// A parse with `parser`, whose grammar is set, of `text` whole as UTF-8,
// within `parse_budget(text.size())`.
struct BudgetedParse {
  TSTree* tree = nullptr;     // the caller's to delete; null when there is none
  bool over_budget = false;   // no tree for running out of the budget
  std::uint64_t work = 0;     // the progress reports the parse took
};
// The parser is left ready for another text. A tree with error nodes is a
// tree like any other.
BudgetedParse parse_within_budget(TSParser* parser, std::string_view text);

class ParsedTree {
 public:
  // The tree of `text` parsed whole as UTF-8 within its budget; nothing when
  // the grammar is missing or of an ABI version outside 13 to 15, when the
  // text is too long for tree-sitter's 32-bit offsets, or when the parse
  // yields no tree, and then `*over_budget`, when given, tells whether it ran
  // out of its budget. A tree with error nodes is a tree like any other.
  static std::optional<ParsedTree> parse(const TSLanguage* grammar, std::string_view text,
                                         bool* over_budget = nullptr);

  ParsedTree(ParsedTree&& other) noexcept;
  ParsedTree& operator=(ParsedTree&& other) noexcept;
  ParsedTree(const ParsedTree&) = delete;
  ParsedTree& operator=(const ParsedTree&) = delete;
  ~ParsedTree();

  TSNode root() const { return ts_tree_root_node(tree_); }

 private:
  ParsedTree(TSParser* parser, TSTree* tree) : parser_(parser), tree_(tree) {}
  void release();

  TSParser* parser_ = nullptr;
  TSTree* tree_ = nullptr;
};

}  // namespace plugins::engine
