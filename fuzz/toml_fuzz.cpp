// TOML documents (vorlix.toml, Cargo.toml): the input is parsed, as TOML 1.0
// and as a manifest (TOML 1.1), and a parsed document is written and parsed
// back. The scanner's tokens cover the text, one after another, and so do
// the tokens of its structure (past a byte-order mark, up to where values
// nest deeper than the parser reads); the rewriting of TOML 1.1 leaves a
// TOML 1.0 document as it is.
#include <cstdlib>

#include "fuzz/harness.hpp"
#include "platform/toml/document.hpp"
#include "platform/toml/newer_syntax.hpp"
#include "platform/toml/scanner.hpp"
#include "platform/toml/structure.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  tomlio::Scanner scanner(text);
  std::size_t at = 0;
  for (tomlio::Lexeme lexeme = scanner.next(); lexeme.token != tomlio::Token::end; lexeme = scanner.next()) {
    if (lexeme.begin != at || lexeme.end <= lexeme.begin) std::abort();
    at = lexeme.end;
  }
  if (at != text.size()) std::abort();

  tomlio::Structure structure(text);
  at = tomlio::byte_order_mark(text);
  tomlio::Lexeme lexeme = structure.next();
  for (; lexeme.token != tomlio::Token::end; lexeme = structure.next()) {
    if (lexeme.begin != at || lexeme.end <= lexeme.begin) std::abort();
    at = lexeme.end;
  }
  if (lexeme.begin != at || (at != text.size() && !structure.stopped())) std::abort();

  (void)tomlio::parse(text, tomlio::Version::toml_1_1);
  auto table = tomlio::parse(text);
  if (!table.ok()) return 0;
  if (tomlio::lower_newer_syntax(text).text != text) std::abort();
  (void)tomlio::parse(tomlio::write(*table));
  return 0;
}
