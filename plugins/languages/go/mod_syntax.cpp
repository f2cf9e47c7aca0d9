#include "plugins/languages/go/mod_syntax.hpp"

#include <cstdio>

#include "platform/text/escape.hpp"
#include "platform/text/utf8.hpp"

namespace plugins::go::structure {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The characters that end a word, beside white space and a comment.
bool ends_word(char c) {
  return c == '(' || c == ')' || c == '[' || c == ']' || c == '{' || c == '}' || c == ',' || c == '"' || c == '`';
}

// Reads one line (without its line feed) into `tokens`; the first fault met
// goes into `fault` when it holds none yet.
void read_line(std::string_view line, std::size_t number, std::vector<ModToken>& tokens,
               std::optional<std::pair<std::size_t, std::string>>& fault) {
  const auto fail = [&](std::string what) {
    if (!fault) fault.emplace(number, std::move(what));
  };
  std::size_t at = 0;
  while (at < line.size()) {
    const char c = line[at];
    if (is_blank(c)) {
      ++at;
      continue;
    }
    if (line.substr(at).starts_with("//")) return;
    if (c == '(' || c == ')') {
      tokens.push_back({c == '(' ? ModToken::Kind::open : ModToken::Kind::close, line.substr(at, 1)});
      ++at;
      continue;
    }
    if (c == '[' || c == ']' || c == '{' || c == '}' || c == ',') {
      tokens.push_back({ModToken::Kind::other, line.substr(at, 1)});
      ++at;
      continue;
    }
    if (c == '"' || c == '`') {
      std::size_t end = at + 1;
      while (end < line.size() && line[end] != c) end += (c == '"' && line[end] == '\\') ? 2 : 1;
      if (end >= line.size()) {
        tokens.push_back({ModToken::Kind::unclosed, line.substr(at)});
        fail("a string that does not end on its line");
        return;
      }
      tokens.push_back({ModToken::Kind::string, line.substr(at, end + 1 - at)});
      at = end + 1;
      continue;
    }
    const std::size_t start = at;
    while (at < line.size() && !is_blank(line[at]) && !ends_word(line[at]) && !line.substr(at).starts_with("//")) {
      const std::size_t length = text::sequence_length(line, at);
      if (length == 0) {
        // A byte that is no UTF-8 reads as U+FFFD, which prints.
        at += text::invalid_subpart_length(line, at);
        continue;
      }
      const char32_t cp = text::decode_at(line, at, length);
      if (refused_outside_strings(cp)) fail("it holds " + shown_code_point(cp) + " outside any string or comment");
      at += length;
    }
    tokens.push_back({ModToken::Kind::word, line.substr(start, at - start)});
  }
}

}  // namespace

std::string shown_code_point(char32_t cp) {
  char shown[16];
  std::snprintf(shown, sizeof shown, "U+%04X", static_cast<unsigned>(cp));
  return shown;
}

bool refused_outside_strings(char32_t cp) {
  if (cp < 0x20) return cp != '\t' && cp != '\r';
  if (cp == 0x7f) return true;
  if (cp < 0x80) return false;
  if (cp <= 0x9f) return true;
  // The spaces but the blank, and the line and paragraph separators.
  if (cp == 0xa0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200a) || cp == 0x2028 || cp == 0x2029 ||
      cp == 0x202f || cp == 0x205f || cp == 0x3000) {
    return true;
  }
  // Private use and the noncharacters.
  if ((cp >= 0xe000 && cp <= 0xf8ff) || cp >= 0xf0000 || (cp >= 0xfdd0 && cp <= 0xfdef) || (cp & 0xfffe) == 0xfffe) {
    return true;
  }
  // The characters that take no room but are letters or marks, which
  // print; the object replacement character, a symbol, prints too.
  if (cp == 0x034f || cp == 0x115f || cp == 0x1160 || cp == 0x17b4 || cp == 0x17b5 ||
      (cp >= 0x180b && cp <= 0x180d) || cp == 0x180f || cp == 0x3164 || (cp >= 0xfe00 && cp <= 0xfe0f) ||
      cp == 0xffa0 || cp == 0xfffc || (cp >= 0xe0100 && cp <= 0xe01ef)) {
    return false;
  }
  // The format characters drawn over the digits after them, which the
  // escape keeps.
  if ((cp >= 0x0600 && cp <= 0x0605) || cp == 0x06dd || cp == 0x070f || cp == 0x0890 || cp == 0x0891 ||
      cp == 0x08e2 || cp == 0x110bd || cp == 0x110cd) {
    return true;
  }
  // The other format characters and those that take no room.
  return text::is_hidden(cp);
}

ModFile read_mod_syntax(std::string_view text) {
  ModFile file;
  // The block open: its verb and the line that opens it.
  std::optional<std::pair<std::string_view, std::size_t>> block;
  std::vector<ModToken> tokens;
  std::size_t number = 0;
  while (!text.empty()) {
    ++number;
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    tokens.clear();
    read_line(line, number, tokens, file.fault);
    if (tokens.empty()) continue;
    const auto fail = [&](std::string what) {
      if (!file.fault) file.fault.emplace(number, std::move(what));
    };
    if (block) {
      if (tokens.front().kind == ModToken::Kind::close) {
        if (tokens.size() > 1) fail("more after the \")\" that closes a block");
        block.reset();
        continue;
      }
      file.statements.push_back({number, block->first, tokens, true});
      continue;
    }
    if (tokens.front().kind == ModToken::Kind::close) {
      fail("a \")\" that closes no block");
      continue;
    }
    if (tokens.size() == 2 && tokens.front().kind == ModToken::Kind::word &&
        tokens.back().kind == ModToken::Kind::open) {
      block.emplace(tokens.front().text, number);
      continue;
    }
    file.statements.push_back({number, tokens.front().text, {tokens.begin() + 1, tokens.end()}, false});
  }
  if (block && !file.fault) {
    file.fault.emplace(block->second,
                       "the block " + text::quoted(std::string(block->first) + " (") + " is never closed");
  }
  return file;
}

}  // namespace plugins::go::structure
