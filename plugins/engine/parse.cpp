#include "plugins/engine/parse.hpp"

#include <limits>
#include <utility>

namespace plugins::engine {

std::optional<ParsedTree> ParsedTree::parse(const TSLanguage* grammar, std::string_view text) {
  if (grammar == nullptr || !abi_supported(ts_language_abi_version(grammar))) return std::nullopt;
  if (text.size() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  TSParser* parser = ts_parser_new();
  if (!ts_parser_set_language(parser, grammar)) {
    ts_parser_delete(parser);
    return std::nullopt;
  }
  TSTree* tree = ts_parser_parse_string_encoding(parser, nullptr, text.data(),
                                                 static_cast<std::uint32_t>(text.size()), TSInputEncodingUTF8);
  if (tree == nullptr) {
    ts_parser_delete(parser);
    return std::nullopt;
  }
  return ParsedTree(parser, tree);
}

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
