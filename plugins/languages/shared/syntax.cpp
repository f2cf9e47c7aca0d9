/*
 * Builds tree-sitter parsers bound to one grammar and runs budgeted parses through them.
 * for_grammar refuses a null grammar, or a grammar whose ABI version the runtime rejects, and
 * names the supported range in the error. parse hands the bytes to the engine's budgeted parse,
 * then wraps the resulting tree in an owning handle along with whether the budget ran out.
 */
#include "plugins/languages/shared/syntax.hpp"

#include <string>

#include "plugins/engine/parse.hpp"

namespace plugins::shared {

error::Result<Parser> Parser::for_grammar(const TSLanguage* grammar) {
  if (grammar == nullptr) return error::Error("grammar is not available in this build");
  // The parser is owned by its handle before the language is set, so the error return below still
  // frees it.
  Parser parser(ts_parser_new());
  if (!ts_parser_set_language(parser.parser_.get(), grammar)) {
    return error::Error("grammar ABI version " + std::to_string(ts_language_abi_version(grammar)) +
                        " is not supported (supported: " + std::to_string(TREE_SITTER_MIN_COMPATIBLE_LANGUAGE_VERSION) +
                        " to " + std::to_string(TREE_SITTER_LANGUAGE_VERSION) + ")");
  }
  return parser;
}

config::KindSet named_kind(const TSLanguage* grammar, std::string_view kind) {
  // The kind is resolved as a named node only, with no anonymous names asked for.
  return config::resolve_names(grammar, config::NameSet{.named = {std::string(kind)}, .anon = {}});
}

Parser::Parse Parser::parse(std::string_view bytes) const {
  const engine::BudgetedParse parsed = engine::parse_within_budget(parser_.get(), bytes);
  return Parse{Tree(parsed.tree), parsed.over_budget};
}

}  // namespace plugins::shared
