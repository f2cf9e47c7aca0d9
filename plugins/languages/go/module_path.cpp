/*
 * Reads the module path a Go manifest declares and checks it the way the go command does.
 * declared_module parses the text with read_mod_syntax and picks the first statement whose verb is
 * the trimmed directive word. It takes that statement's first argument as a bare word, a
 * backquoted string, or a double-quoted string decoded by quoted_text. It then runs refused_path
 * on the result and rejects extra arguments, a second module statement, or a syntax fault.
 * read_module_path reads the manifest through a TreeRoot of the analysed folder, within the
 * source-size limit, hands the text to declared_module, and copies any fault out.
 */
#include "plugins/languages/go/module_path.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

#include "platform/file/read.hpp"
#include "platform/file/tree.hpp"
#include "platform/text/escape.hpp"
#include "platform/text/utf8.hpp"
#include "plugins/languages/go/mod_syntax.hpp"
#include "plugins/languages/shared/source.hpp"

namespace plugins::go::structure {
namespace {

constexpr std::string_view kSpace = " \t\r\n\v\f";
constexpr std::string_view kNoPath = " declares no module path: ";
constexpr std::string_view kRefused = ", which Go refuses";

// Returns an empty view when every byte is in `chars`; otherwise it keeps everything from the
// first to the last byte outside the set, so " module\n" gives "module".
std::string_view trimmed(std::string_view text, std::string_view chars) {
  const size_t first = text.find_first_not_of(chars);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(chars) - first + 1);
}

// Returns -1 for any byte that is not a hex digit, which quoted_text takes as a refused escape.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The text of a string quoted with '"' (its quotes included), its escapes
// read as Go reads them; nothing for an escape Go does not read.
std::optional<std::string> quoted_text(std::string_view quoted) {
  // Drops the first and last bytes, which are the quotes the caller's token is expected to hold.
  const std::string_view inner = quoted.substr(1, quoted.size() - 2);
  std::string out;
  for (std::size_t at = 0; at < inner.size();) {
    if (inner[at] != '\\') {
      out += inner[at++];
      continue;
    }
    // A backslash as the last byte has nothing left to escape.
    if (at + 1 >= inner.size()) return std::nullopt;
    const char kind = inner[at + 1];
    at += 2;
    // kSimple and kMeant run in parallel: a letter's index in one picks the byte in the other, so
    // 'n' at index 4 gives '\n'.
    static constexpr std::string_view kSimple = "abfnrtv\\\"";
    static constexpr std::string_view kMeant = "\a\b\f\n\r\t\v\\\"";
    if (const std::size_t simple = kSimple.find(kind); simple != std::string_view::npos) {
      out += kMeant[simple];
      continue;
    }
    if (kind >= '0' && kind <= '7') {
      // Three octal digits, the first already read.
      if (at + 2 > inner.size()) return std::nullopt;
      unsigned value = static_cast<unsigned>(kind - '0');
      for (int i = 0; i < 2; ++i) {
        const char digit = inner[at++];
        if (digit < '0' || digit > '7') return std::nullopt;
        value = value * 8 + static_cast<unsigned>(digit - '0');
      }
      // Three octal digits reach 0777 = 511, so "\400" (256) is refused because it does not fit in
      // a byte.
      if (value > 0xff) return std::nullopt;
      out += static_cast<char>(value);
      continue;
    }
    const int digits = kind == 'x' ? 2 : kind == 'u' ? 4 : kind == 'U' ? 8 : 0;
    if (digits == 0 || at + static_cast<std::size_t>(digits) > inner.size()) return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 0; i < digits; ++i) {
      const int digit = hex_digit(inner[at++]);
      if (digit < 0) return std::nullopt;
      value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    if (kind == 'x') {
      out += static_cast<char>(value);
    } else {
      // Code points past U+10FFFF and surrogates U+D800–U+DFFF have no UTF-8 form, so they are
      // refused.
      if (value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) return std::nullopt;
      text::append_utf8(out, value);
    }
  }
  return out;
}

// Only ASCII bytes pass; the '/' separator is let through by the caller.
bool allowed_in_path(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == '+';
}

// The names Windows keeps for its devices, which no element may begin
// with before its first ".".
bool reserved_on_windows(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  // The comparison is made on the lowercased text, so "CON" and "Aux" match too; the caller passes
  // the element up to its first dot, so "con.go" is caught.
  if (lower == "con" || lower == "prn" || lower == "aux" || lower == "nul") return true;
  // Only a digit from 1 to 9 counts, so "com1" is reserved and "com0" is not.
  return lower.size() == 4 && (lower.starts_with("com") || lower.starts_with("lpt")) && lower[3] >= '1' &&
         lower[3] <= '9';
}

// Why the go command refuses `path` as a module path, after "its module
// path "; nothing when it takes it.
std::optional<std::string> refused_path(std::string_view path) {
  // The first pass decodes the whole path and reports the first code point that is non-ASCII or
  // outside the allowed set; printable ASCII is shown quoted and anything else goes through
  // shown_code_point.
  for (std::size_t at = 0; at < path.size();) {
    const std::size_t length = text::sequence_length(path, at);
    if (length == 0) return "holds a byte that is no UTF-8";
    const char32_t cp = text::decode_at(path, at, length);
    if (cp != '/' && (cp >= 0x80 || !allowed_in_path(static_cast<char>(cp)))) {
      return "holds " + (cp > 0x20 && cp < 0x7f ? text::quoted(path.substr(at, 1)) : shown_code_point(cp));
    }
    at += length;
  }
  const std::string shown = text::quoted(path);
  if (path.starts_with('-')) return shown + " begins with \"-\"";
  // Walks the '/'-separated elements; when no slash is left, substr(0, npos) takes the rest as the
  // last element.
  for (std::string_view rest = path;;) {
    const std::size_t slash = rest.find('/');
    const std::string_view element = rest.substr(0, slash);
    // Catches a leading, trailing or doubled slash, for example "a//b".
    if (element.empty()) return shown + " has an empty element";
    // An element made only of dots, such as "." or "..", is refused.
    if (element.find_first_not_of('.') == std::string_view::npos) {
      return shown + " has the element " + text::quoted(element);
    }
    if (element.ends_with('.')) return shown + " has an element that ends with \".\"";
    const std::string_view name = element.substr(0, element.find('.'));
    // Looks at the name before the first dot: "abc~1.go" is refused because "~1" ends the name,
    // while "a~" passes because no digit follows the tilde.
    if (const std::size_t tilde = name.rfind('~');
        tilde != std::string_view::npos && tilde + 1 < name.size() &&
        name.find_first_not_of("0123456789", tilde + 1) == std::string_view::npos) {
      return shown + " has an element that ends with \"~\" and digits";
    }
    if (reserved_on_windows(name)) {
      return shown + " has the element " + text::quoted(element) + ", a device's name on Windows";
    }
    // Only the last element reaches this line with no slash, so the whole path has passed.
    if (slash == std::string_view::npos) return std::nullopt;
    rest = rest.substr(slash + 1);
  }
}

// The fault reads " declares no module path: line N: " followed by the reason.
ModuleDeclaration no_path(std::size_t line, std::string_view why) {
  return {std::nullopt, std::string(kNoPath) + "line " + std::to_string(line) + ": " + std::string(why)};
}

}  // namespace

ModuleDeclaration declared_module(std::string_view manifest, std::string_view directive) {
  const std::string_view word = trimmed(directive, kSpace);
  const ModFile file = read_mod_syntax(manifest);
  // An empty directive word matches no statement, so it leads to the "no line declares one" fault.
  const auto is_module = [&](const ModStatement& statement) { return !word.empty() && statement.verb == word; };
  const auto first = std::find_if(file.statements.begin(), file.statements.end(), is_module);
  if (first == file.statements.end()) {
    return {std::nullopt, std::string(kNoPath) + "no line declares one (" + text::quoted(word) + " and a path)"};
  }
  const std::size_t line = first->line;
  constexpr std::string_view kEmpty = "its module path is empty or its quote is never closed";
  if (first->args.empty() || first->args.front().kind == ModToken::Kind::unclosed) return no_path(line, kEmpty);
  const ModToken& token = first->args.front();
  std::optional<std::string> path;
  if (token.kind == ModToken::Kind::word) {
    path.emplace(token.text);
  } else if (token.kind == ModToken::Kind::string && token.text.front() == '`') {
    path.emplace(token.text.substr(1, token.text.size() - 2));
  } else if (token.kind == ModToken::Kind::string) {
    path = quoted_text(token.text);
    if (!path) return no_path(line, "its module path is a quoted text whose escapes Go does not read");
  } else {
    // Any other token kind is refused, and the token is quoted in the fault.
    return no_path(line, "its module line holds " + text::quoted(token.text) + " where the path goes" +
                             std::string(kRefused));
  }
  // A path can also come out empty after decoding, as `""` does.
  if (path->empty()) return no_path(line, kEmpty);
  if (const std::optional<std::string> why = refused_path(*path)) {
    return no_path(line, "its module path " + *why + std::string(kRefused));
  }
  // Extra arguments are checked only after the path itself passes, so a fault in the path is
  // reported first.
  if (first->args.size() > 1) return no_path(line, "its module line names more than its path" + std::string(kRefused));
  const auto second = std::find_if(first + 1, file.statements.end(), is_module);
  std::optional<std::pair<std::size_t, std::string>> fault = file.fault;
  // When there is both a syntax fault and a second module line, the one on the earlier line is
  // reported.
  if (second != file.statements.end() && (!fault || second->line < fault->first)) {
    fault.emplace(second->line, "a second module statement");
  }
  // A fault refuses the whole manifest even when its path is valid, and its text starts with "
  // cannot be read: " instead.
  if (fault) {
    return {std::nullopt,
            " cannot be read: line " + std::to_string(fault->first) + ": " + fault->second + std::string(kRefused)};
  }
  return {std::move(path), {}};
}

std::optional<std::string> read_module_path(const std::filesystem::path& root, std::string_view file,
                                            std::string_view directive, std::string* fault) {
  const std::filesystem::path manifest = root / file;
  // Opened by the way it was judged to take, links inside the tree followed,
  // and read through that descriptor: a link swapped in since is not read.
  const fileio::TreeRead read = fileio::TreeRoot(root).read(manifest, fileio::kMaxSourceBytes);
  if (!read.text) {
    // One too large is said where every file too large is.
    const bool said = read.place == fileio::Place::regular_file && shared::warn_if_over_limit(manifest, root, "go");
    if (!said && fault != nullptr) *fault = " cannot be read: " + text::escape_controls(read.text.error().message());
    return std::nullopt;
  }
  // The read succeeded but there is no file, so `fault` is left untouched.
  if (!*read.text) return std::nullopt;
  ModuleDeclaration found = declared_module(**read.text, directive);
  // `fault` is written only when no path was found, since declared_module leaves its fault empty
  // exactly when a path is declared.
  if (!found.path && fault != nullptr) *fault = std::move(found.fault);
  return std::move(found.path);
}

}  // namespace plugins::go::structure
