/*
 * Checks, repairs and walks UTF-8 byte by byte, and invalid_subpart_length is the one place that
 * knows the well-formed byte ranges. sequence_length accepts a sequence only when its maximal
 * subpart is as long as the lead byte demands. is_valid_utf8 and append_repaired step over ASCII
 * directly and ask sequence_length about every other byte; append_repaired replaces each maximal
 * subpart with one U+FFFD. char_before, character_start and cut move backward from a byte offset
 * to where a character starts.
 */
#include "platform/text/utf8.hpp"

namespace text {

// The longest prefix at `pos` that could still begin a well-formed sequence.
std::size_t invalid_subpart_length(std::string_view s, std::size_t pos) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  // Only the first continuation byte gets a narrower range. E0 and F0 raise its floor to reject
  // overlong forms, ED lowers its ceiling to reject surrogates, and F4 lowers it to stay at or
  // below U+10FFFF. C0, C1, F5..FF and continuation bytes fall to the last branch and make a
  // subpart of one byte.
  unsigned char lo = 0x80, hi = 0xBF;
  std::size_t need;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 1;
  }
  std::size_t len = 1;
  // Stops at the end of the text or at the first byte out of range. For E2 82 41, the 82 fits and
  // the 41 does not, so the subpart is 2 bytes and one U+FFFD replaces it.
  for (std::size_t k = 0; k < need && pos + len < s.size(); ++k) {
    const auto b = static_cast<unsigned char>(s[pos + len]);
    if (b < lo || b > hi) break;
    ++len;
    lo = 0x80;
    hi = 0xBF;
  }
  return len;
}

std::size_t sequence_length(std::string_view s, std::size_t pos) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  if (b0 < 0x80) return 1;
  const std::size_t len = invalid_subpart_length(s, pos);
  std::size_t need;
  if (b0 <= 0xDF) need = 2;
  else if (b0 <= 0xEF) need = 3;
  else need = 4;
  // A subpart shorter than the lead byte needs is a sequence cut short or out of range, so the
  // result is 0.
  return len == need && b0 >= 0xC2 && b0 <= 0xF4 ? len : 0;
}

char32_t decode_at(std::string_view s, std::size_t pos, std::size_t length) {
  const auto byte = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[pos + k])); };
  switch (length) {
    case 1: return byte(0);
    case 2: return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    case 3: return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    default: return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
  }
}

bool is_valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t len = sequence_length(s, i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

void append_repaired(std::string& out, std::string_view s) {
  std::size_t run = 0;  // start of the pending valid run
  std::size_t i = 0;
  while (i < s.size()) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t len = sequence_length(s, i);
    if (len != 0) {
      i += len;
      continue;
    }
    // Writes all valid bytes gathered since the last repair in one append. For a\x80z this writes
    // a, then U+FFFD, then z in the final append after the loop.
    out.append(s.data() + run, i - run);
    out.append(kReplacement);
    i += invalid_subpart_length(s, i);
    run = i;
  }
  out.append(s.data() + run, s.size() - run);
}

CharBefore char_before(std::string_view s, std::size_t end) {
  std::size_t i = end;
  // Looks back at most four bytes for a byte that is not a continuation byte, and accepts it only
  // if its sequence ends exactly at end. For a C3 A9 with end 3 the result is {U+00E9, 1}; in
  // every other case it is {0, 0}.
  while (i > 0 && end - i < 4) {
    --i;
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      const std::size_t n = sequence_length(s, i);
      if (n == 0 || i + n != end) return {};
      return {decode_at(s, i, n), i};
    }
  }
  return {};
}

std::string_view without_byte_order_mark(std::string_view s) {
  if (s.starts_with(kByteOrderMark)) s.remove_prefix(kByteOrderMark.size());
  return s;
}

std::string repair_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  append_repaired(out, s);
  return out;
}

void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::size_t character_start(std::string_view s, std::size_t end) {
  if (end >= s.size()) return s.size();
  while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
  return end;
}

std::string cut(std::string_view s, std::size_t width) {
  if (s.size() <= width) return std::string(s);
  // Cutting at the character that holds byte width − 1 drops that character whole. For a C3 A9 b
  // with width 3, the result is a followed by the ellipsis; width 0 gives the ellipsis alone.
  std::string out(s.substr(0, character_start(s, width == 0 ? 0 : width - 1)));
  out += "…";
  return out;
}

std::string display_path(const std::filesystem::path& path) {
  return repair_utf8(path.native());
}

}  // namespace text
