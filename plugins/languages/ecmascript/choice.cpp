#include "plugins/languages/ecmascript/choice.hpp"

#include "plugins/grammars/grammars.hpp"

namespace plugins::ecmascript {

bool is_tsx(std::string_view path) {
  const size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  return dot != std::string_view::npos && name.substr(dot + 1) == "tsx";
}

const TSLanguage* typescript_grammar_for(std::string_view path) {
  return grammars::by_name(is_tsx(path) ? "tsx" : "typescript");
}

const Dialect& typescript_dialect_for(std::string_view path) {
  return is_tsx(path) ? dialect::tsx() : dialect::typescript();
}

}  // namespace plugins::ecmascript
