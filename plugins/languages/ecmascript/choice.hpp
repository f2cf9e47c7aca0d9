// The grammar and the once-built dialect a TypeScript file is read with: TSX
// when its extension (the text after the last "." of its name) is exactly
// "tsx", TypeScript otherwise ("a.TSX", a name without extension).
#pragma once

#include <string_view>

#include <tree_sitter/api.h>

#include "plugins/languages/ecmascript/dialect.hpp"

namespace plugins::ecmascript {

// Whether the file name of `path` has the extension "tsx", byte for byte.
bool is_tsx(std::string_view path);

const TSLanguage* typescript_grammar_for(std::string_view path);
const Dialect& typescript_dialect_for(std::string_view path);

}  // namespace plugins::ecmascript
