// One parse of a whole text with a grammar: the parser and tree, released
// together.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <tree_sitter/api.h>

namespace plugins::engine {

// Whether the engine accepts grammars of this ABI version (13 to 15).
constexpr bool abi_supported(std::uint32_t version) { return version >= 13 && version <= 15; }

class ParsedTree {
 public:
  // The tree of `text` parsed whole as UTF-8; nothing when the grammar is
  // missing or of an ABI version outside 13 to 15, when the text is too long
  // for tree-sitter's 32-bit offsets, or when the parse yields no tree. A tree
  // with error nodes is a tree like any other.
  static std::optional<ParsedTree> parse(const TSLanguage* grammar, std::string_view text);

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
