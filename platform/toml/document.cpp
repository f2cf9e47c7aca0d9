#include "platform/toml/document.hpp"

#include <optional>
#include <sstream>

#include "platform/text/escape.hpp"
#include "platform/toml/key_depth.hpp"
#include "platform/toml/newer_syntax.hpp"
#include "platform/toml/structure.hpp"
#include "platform/toml/unicode_guard.hpp"

namespace tomlio {

namespace {

// The Unicode guard and the key check, in one pass over the text's
// structure: the guard's refusal first, wherever it lies, as its checks
// keep the parser from harm; then the key check's.
error::Result<std::optional<std::string>> check_before_parsing(std::string_view text, std::size_t most_keys_and_values,
                                                               const Origin* origin) {
  Structure structure(text);
  UnicodeGuard guard(text, origin);
  KeyCheck keys(text, most_keys_and_values, origin);
  std::size_t token_at = structure.at();
  const auto on_escape = [&](std::size_t at, const Escape&) { guard.escape(token_at, at); };
  while (true) {
    token_at = structure.at();
    const Lexeme lexeme = structure.next(on_escape);
    if (!guard.see(lexeme)) break;
    keys.see(lexeme, structure);
    if (lexeme.token == Token::end) break;
  }
  if (!guard.refused() && keys.refused()) return keys.refusal();
  return guard.result();
}

}  // namespace

error::Result<toml::table> parse(std::string_view text, Version version, std::size_t most_keys_and_values) {
  std::optional<Lowered> lowered;
  if (version == Version::toml_1_1) {
    lowered = lower_newer_syntax(text);
    text = lowered->text;
  }
  // Errors are placed in the text as written.
  const Origin* origin = lowered && lowered->origin.rewritten() ? &lowered->origin : nullptr;
  auto guarded = check_before_parsing(text, most_keys_and_values, origin);
  if (!guarded.ok()) return std::move(guarded).error();
  if (*guarded) text = **guarded;
  try {
    return toml::parse(text);
  } catch (const toml::parse_error& err) {
    const auto& where = err.source().begin;
    // The parser may quote the character it stopped at.
    const std::string reason = text::escape_controls(err.description());
    if (origin != nullptr) return origin->error_at(offset_at(text, where.line, where.column), reason);
    return error::Error(reason + " at line " + std::to_string(where.line) + ", column " + std::to_string(where.column));
  }
}

std::string write(const toml::table& table) {
  std::ostringstream out;
  out << toml::toml_formatter(table, toml::toml_formatter::default_flags & ~toml::format_flags::indentation);
  std::string text = out.str();
  if (!text.empty() && text.back() != '\n') text += '\n';
  return text;
}

}  // namespace tomlio
