/*
 * Decodes %XX escapes by jumping from one "%" to the next, copying the untouched run before each
 * valid escape and then its decoded byte. The result stays empty until the first valid escape, so
 * a target without one allocates nothing.
 */
#include "plugins/languages/md/escapes.hpp"

namespace plugins::md::structure {
namespace {

// -1 marks a non-hex character, which escaped_byte turns into "no escape".
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The byte of the escape at `at` (a "%"), or -1 when none stands there.
int escaped_byte(std::string_view s, std::size_t at) {
  // Needs the "%" plus two more bytes; `at` always indexes a found "%", so the subtraction cannot
  // wrap.
  if (s.size() - at < 3) return -1;
  const int high = hex_digit(s[at + 1]);
  const int low = hex_digit(s[at + 2]);
  if (high < 0 || low < 0) return -1;
  const int byte = high * 16 + low;
  return byte == 0 ? -1 : byte;
}

}  // namespace

std::optional<std::string> percent_decoded(std::string_view target) {
  std::optional<std::string> out;
  std::size_t copied = 0;  // bytes of `target` already in `out`
  for (std::size_t at = target.find('%'); at != std::string_view::npos; at = target.find('%', at)) {
    const int byte = escaped_byte(target, at);
    if (byte < 0) {
      ++at;
      continue;
    }
    if (!out) out.emplace().reserve(target.size());
    out->append(target.substr(copied, at - copied));
    out->push_back(static_cast<char>(byte));
    // Skipping both digits means "%2541" gives "%41", which is not decoded a second time.
    at += 3;
    copied = at;
  }
  if (out) out->append(target.substr(copied));
  return out;
}

}  // namespace plugins::md::structure
