#include "platform/toml/document.hpp"

#include <optional>
#include <sstream>

#include "platform/text/escape.hpp"
#include "platform/toml/key_depth.hpp"
#include "platform/toml/newer_syntax.hpp"
#include "platform/toml/unicode_guard.hpp"

namespace tomlio {

error::Result<toml::table> parse(std::string_view text, Version version, std::size_t most_keys_and_values) {
  std::optional<Lowered> lowered;
  if (version == Version::toml_1_1) {
    lowered = lower_newer_syntax(text);
    text = lowered->text;
  }
  // Errors are placed in the text as written.
  const Origin* origin = lowered && lowered->origin.rewritten() ? &lowered->origin : nullptr;
  auto guarded = guard_unicode(text, origin);
  if (!guarded.ok()) return std::move(guarded).error();
  if (auto keys = check_keys(text, most_keys_and_values, origin); !keys.ok()) return std::move(keys).error();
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
