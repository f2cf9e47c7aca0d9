// UTF-8 checks and repair. Text in the program is UTF-8 in std::string, but
// paths and file contents may be any bytes; before such bytes become text
// (a snapshot field, a JSON string) every invalid sequence is replaced by
// U+FFFD, one replacement per maximal invalid subpart (the Unicode
// recommendation, so "\xE2\x82" followed by "A" gives one U+FFFD and "A").
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace text {

// The replacement character U+FFFD as UTF-8.
inline constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length (1 to 4) of the well-formed UTF-8 sequence that starts at
// `pos`, or 0 when the bytes there do not start one (a stray continuation
// byte, an overlong form, a surrogate, a value above U+10FFFF, or a
// sequence cut short). `pos` must be inside `s`.
std::size_t sequence_length(std::string_view s, std::size_t pos);

// When no well-formed sequence starts at `pos`: the length (at least 1) of
// the maximal invalid subpart there, which one U+FFFD replaces.
std::size_t invalid_subpart_length(std::string_view s, std::size_t pos);

// The code point of the well-formed sequence of `length` bytes (as
// sequence_length gave it, 1 to 4) at `pos`.
char32_t decode_at(std::string_view s, std::size_t pos, std::size_t length);

// The well-formed character that ends right before `end` in `s`: its code
// point and where it starts; the code point is 0 at the start of `s` or
// where the bytes before `end` are no character.
struct CharBefore {
  char32_t cp = 0;
  std::size_t start = 0;
};
CharBefore char_before(std::string_view s, std::size_t end);

// Whether `s` is well-formed UTF-8 throughout.
bool is_valid_utf8(std::string_view s);

// `s` with every maximal invalid subpart replaced by U+FFFD.
std::string repair_utf8(std::string_view s);

// Appends `s` to `out`, repaired as by repair_utf8.
void append_repaired(std::string& out, std::string_view s);

// The byte-order mark U+FEFF as UTF-8, which many editors write before the
// first line of a text file.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// `s` without a byte-order mark at its start (one; a mark anywhere else is
// text and stays).
std::string_view without_byte_order_mark(std::string_view s);

// Appends the UTF-8 encoding of the code point `cp` (at most U+10FFFF).
void append_utf8(std::string& out, std::uint32_t cp);

// Where the character that byte `end` of `s` belongs to starts: `end`
// moved back over continuation bytes; s.size() when `end` is past the text.
std::size_t character_start(std::string_view s, std::size_t end);

// `s` when it is at most `width` bytes long; else its first `width` − 1
// bytes, moved back to a character boundary, and "…": a long text shown in
// a message or a column.
std::string cut(std::string_view s, std::size_t width);

// The display text of a path: its bytes, repaired.
std::string display_path(const std::filesystem::path& path);

}  // namespace text
