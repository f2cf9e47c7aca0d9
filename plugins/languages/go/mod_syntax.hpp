// The syntax of a Go module's manifest (go.mod), as the go command reads it
// before it looks at what the lines say: tokens (words, quoted strings,
// parentheses) separated by blanks, tabs and carriage returns, comments
// from "//" to the end of the line, and blocks: a line that ends with "("
// after its verb ("require (") opens one, whose lines each take that verb,
// and a line that is ")" alone closes it.
//
// What the go command refuses of a text, whatever its lines say, is its
// syntax fault: a character that prints nothing (a control character, one
// of Unicode's format characters, a space but the blank) outside a string
// or a comment; a string not closed on its line; a block never closed; a
// ")" that closes no block, or one with more after it. The first met
// reading down the text is kept (a block never closed is met at the end,
// and named by the line that opens it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plugins::go::structure {

struct ModToken {
  enum class Kind : std::uint8_t {
    word,      // a bare word: module, example.com/shop, v1.2.3
    string,    // "…" or `…`, its quotes included
    unclosed,  // a string whose quote is never closed on its line
    open,      // (
    close,     // )
    other,     // one of "[", "]", "{", "}", ","
  };
  Kind kind;
  std::string_view text;
};

// One line that says something: its verb (the first word, or that of the
// block that holds it) and what follows it.
struct ModStatement {
  std::size_t line = 0;  // 1-based
  std::string_view verb;
  std::vector<ModToken> args;
  bool in_block = false;
};

struct ModFile {
  std::vector<ModStatement> statements;
  // The first syntax fault: its line, and what it is ("a string that does
  // not end on its line", "the block \"require (\" is never closed").
  std::optional<std::pair<std::size_t, std::string>> fault;
};

// The statements of a go.mod's text and its first syntax fault. The text
// is read whatever it holds: a line past a fault still gives its
// statement.
ModFile read_mod_syntax(std::string_view text);

// Whether the go command refuses the character `cp` outside a string or a
// comment: one that prints nothing, but for the blank and the tab (a line
// feed ends a line, a carriage return is white space).
bool refused_outside_strings(char32_t cp);

// A code point as the faults show it: "U+0001", "U+200B".
std::string shown_code_point(char32_t cp);

}  // namespace plugins::go::structure
