#include "platform/text/escape.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <optional>

#include "platform/text/joining.hpp"
#include "platform/text/prefilter.hpp"
#include "platform/text/unicode_tables.hpp"
#include "platform/text/utf8.hpp"

namespace text {
namespace {

constexpr char kHex[] = "0123456789abcdef";

bool is_c0_or_del(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Whether a character whose UTF-8 form starts with the byte may be hidden
// or a combining mark: a look at the lead byte keeps most letters and
// symbols from the table searches.
constexpr LeadBytes kMayBeShownEscaped = [] {
  LeadBytes t = kHiddenLeadBytes;
  const LeadBytes marks = lead_bytes(unicode::kMarks);
  for (std::size_t b = 0; b < t.size(); ++b) t[b] = t[b] || marks[b];
  return t;
}();

// The escape's decisions, character by character from the start of a
// text: whether a hidden character stays depends on what stands around it,
// whether a mark stays on the marks before it on its base.
class Scanner {
 public:
  explicit Scanner(std::string_view s) : s_(s) {}

  // The code point of the character at `s[i]` (a lead byte of 0xC2 or
  // above) when it is written as "\u{…}", else 0; `length` is its length
  // in bytes, or the length of the run that stays as it is (a joiner that
  // joins, the tags of a flag). A sequence that is not well-formed is no
  // such character. Called for the characters of the text in order.
  char32_t escaped_at(std::size_t i, std::size_t& length) {
    const std::size_t n = sequence_length(s_, i);
    if (n < 2) return 0;
    length = n;
    if (!kMayBeShownEscaped[static_cast<unsigned char>(s_[i])]) return 0;
    const char32_t cp = decode_at(s_, i, n);
    if (is_hidden(cp)) {
      // What writing keeps is judged on the characters before it as they
      // are shown: after an escaped one nothing hidden stays.
      if (escaped_end_ != i && !(mark_end_ == i && marks_escaped_)) {
        if (const std::size_t kept = stays(i, cp, n); kept != 0) {
          length = kept;
          return 0;
        }
      }
      escaped_end_ = i + n;
      return cp;
    }
    if (!is_mark(cp)) return 0;
    // The first mark on a base, or after an escaped hidden character.
    if (mark_end_ != i) start_run(i);
    mark_end_ = i + n;
    if (!run_.add(cp)) return 0;
    marks_escaped_ = true;
    escaped_end_ = i + n;
    return cp;
  }

 private:
  // A run of marks on the character that ends at `i`.
  void start_run(std::size_t i) {
    run_.start(char_before(s_, i).cp);
    marks_escaped_ = false;
  }

  // How many bytes from the hidden character `cp` at `i` (`n` bytes long)
  // stay as they are, 0 when it is escaped. Apart from escaped_at, which
  // most characters pass through quickly.
  [[gnu::noinline]] std::size_t stays(std::size_t i, char32_t cp, std::size_t n) {
    const std::size_t kept = kept_length(s_, i, cp, n);
    if (kept == 0) return 0;
    // The marks after it are counted with those on the base before it: a
    // kept joiner starts no new pile. A mark right after it that is
    // escaped so takes it along, for nothing hidden stays before a
    // character shown escaped either. A letter after it starts a base of
    // its own.
    const std::size_t at = i + kept;
    if (at >= s_.size() || !kMayBeShownEscaped[static_cast<unsigned char>(s_[at])]) return kept;
    const std::size_t next_length = sequence_length(s_, at);
    const char32_t next = next_length < 2 ? 0 : decode_at(s_, at, next_length);
    const bool mark = is_mark(next);
    if (!mark && !is_hidden(next)) return kept;
    MarkRun run = run_;
    const bool fresh = mark_end_ != i;
    if (fresh) run.start(char_before(s_, i).cp);
    if (mark && MarkRun(run).add(next)) return 0;
    run_ = run;
    if (fresh) marks_escaped_ = false;
    mark_end_ = at;
    return kept;
  }

  static constexpr std::size_t kNowhere = std::string_view::npos;
  std::string_view s_;
  std::size_t escaped_end_ = kNowhere;  // where the last character escaped ends
  std::size_t mark_end_ = kNowhere;     // where the last mark, or a kept hidden character, ends
  MarkRun run_;                         // the marks on the base of that mark
  bool marks_escaped_ = false;          // whether one of them is escaped
};

// "\u{…}" with the code point's hex digits, no leading zeros.
void append_code_point(std::string& out, char32_t code) {
  out.append("\\u{");
  int shift = 20;
  while (shift > 0 && (code >> shift) == 0) shift -= 4;
  for (; shift >= 0; shift -= 4) out.push_back(kHex[(code >> shift) & 15]);
  out.push_back('}');
}

bool quoted_form(const EscapeOptions& options) { return options.form == EscapeForm::quoted; }

// Whether the ASCII byte at `s[i]` stays as it is.
bool keeps_ascii(std::string_view s, std::size_t i, const EscapeOptions& options) {
  const char c = s[i];
  if (quoted_form(options) && (c == '"' || c == '\\')) return false;
  if (!is_c0_or_del(static_cast<unsigned char>(c))) return true;
  if (!options.multi_line) return false;
  return c == '\n' || c == '\t' || (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n');
}

void append_ascii_escape(std::string& out, char c, const EscapeOptions& options) {
  switch (c) {
    case '\n': out.append("\\n"); return;
    case '\r': out.append("\\r"); return;
    case '\t': out.append("\\t"); return;
    default: break;
  }
  if (quoted_form(options)) {
    if (c == '\0') {
      out.append("\\0");
    } else if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else {
      append_code_point(out, static_cast<unsigned char>(c));
    }
    return;
  }
  const auto byte = static_cast<unsigned char>(c);
  out.append("\\x");
  out.push_back(kHex[byte >> 4]);
  out.push_back(kHex[byte & 15]);
}

}  // namespace

bool is_hidden(char32_t cp) {
  static constexpr BmpBits kBmp = bmp_bits_of(unicode::kHidden);
  static constexpr BlockBits kBlocks = blocks_of(unicode::kHidden);
  if (cp < 0x10000) return in_bmp_bits(kBmp, cp);
  if (cp >= 0x110000 || !in_blocks(kBlocks, cp)) return false;
  const auto* end = std::end(unicode::kHidden);
  const auto* it = std::upper_bound(std::begin(unicode::kHidden), end, cp,
                                    [](char32_t c, const unicode::Range& r) { return c < r.first; });
  return it != std::begin(unicode::kHidden) && cp <= (it - 1)->last;
}

std::string shown_bytes(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  std::size_t run = 0;  // where the valid text not yet written starts
  for (std::size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = sequence_length(s, i);
    if (length != 0) {
      i += length;
      continue;
    }
    append_escaped(out, s.substr(run, i - run));
    for (const std::size_t end = i + invalid_subpart_length(s, i); i < end; ++i) {
      const auto byte = static_cast<unsigned char>(s[i]);
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
    run = i;
  }
  append_escaped(out, s.substr(run));
  return out;
}

std::optional<char32_t> first_hidden(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if (c < 0x20 || c == 0x7f) return c;
      ++i;
      continue;
    }
    const std::size_t length = sequence_length(s, i);
    if (length == 0) {
      i += invalid_subpart_length(s, i);
      continue;
    }
    if (const char32_t cp = decode_at(s, i, length); is_hidden(cp)) return cp;
    i += length;
  }
  return std::nullopt;
}

bool holds_hidden(std::string_view s) { return first_hidden(s).has_value(); }

bool has_controls(std::string_view s, const EscapeOptions& options) {
  Scanner scanner(s);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if (!keeps_ascii(s, i, options)) return true;
    } else if (c >= 0xC2) {
      std::size_t length = 1;
      if (scanner.escaped_at(i, length) != 0) return true;
      i += length - 1;
    }
  }
  return false;
}

bool has_controls(std::string_view s) { return has_controls(s, EscapeOptions{}); }

void append_escaped(std::string& out, std::string_view s, const EscapeOptions& options) {
  Scanner scanner(s);
  std::size_t copied = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t length = 1;
    char32_t hidden = 0;
    if (c < 0x80) {
      if (keeps_ascii(s, i, options)) continue;
    } else {
      if (c < 0xC2) continue;
      hidden = scanner.escaped_at(i, length);
      if (hidden == 0) {
        i += length - 1;
        continue;
      }
    }
    out.append(s.substr(copied, i - copied));
    if (hidden != 0) append_code_point(out, hidden);
    else append_ascii_escape(out, s[i], options);
    i += length - 1;
    copied = i + 1;
  }
  out.append(s.substr(copied));
}

void append_escaped(std::string& out, std::string_view s) { append_escaped(out, s, EscapeOptions{}); }

std::string escape_controls(std::string_view s, const EscapeOptions& options) {
  std::string out;
  out.reserve(s.size());
  append_escaped(out, s, options);
  return out;
}

std::string escape_controls(std::string_view s) { return escape_controls(s, EscapeOptions{}); }

std::string quoted(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out.push_back('"');
  append_escaped(out, s, EscapeOptions{EscapeForm::quoted, false});
  out.push_back('"');
  return out;
}

std::string shown_path(const std::filesystem::path& path) { return escape_controls(display_path(path)); }

}  // namespace text
