/*
 * Picks the TSX or TypeScript grammar and dialect by the file name's extension, so each file is
 * parsed and measured with tables of the same grammar.
 */
#include "plugins/languages/ecmascript/choice.hpp"

#include "plugins/grammars/grammars.hpp"
#include "plugins/languages/shared/paths.hpp"
#include "plugins/walker/source_files.hpp"

namespace plugins::ecmascript {

bool is_tsx(std::string_view path) { return walker::extension_of(shared::file_name(path)) == "tsx"; }

const TSLanguage* typescript_grammar_for(std::string_view path) {
  return grammars::by_name(is_tsx(path) ? "tsx" : "typescript");
}

const Dialect& typescript_dialect_for(std::string_view path) {
  return is_tsx(path) ? dialect::tsx() : dialect::typescript();
}

}  // namespace plugins::ecmascript
