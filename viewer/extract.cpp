/*
 * Pulls a graph snapshot out of an HTML page, where it sits as JSON text in a script element found
 * by its id. The text between the opening marker and the next `</script>` is trimmed of Unicode
 * white space. An empty or `null` body means no snapshot, and `<\/` escapes are turned back into
 * `</` before parsing.
 */
#include "viewer/extract.hpp"

#include <string>

#include "graph/snapshot_json.hpp"

namespace viewer {

namespace {

// The length of the white-space character (Unicode White_Space) that
// starts at `at`, or 0.
size_t space_at(std::string_view s, size_t at) {
  // Bytes are read as unsigned so that comparisons with 0x80 and above work where char is signed.
  const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = b(at);
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
  if (c == 0xC2 && at + 1 < s.size() && (b(at + 1) == 0x85 || b(at + 1) == 0xA0)) return 2;
  // Only three-byte UTF-8 sequences remain, so fewer than three bytes left means no match.
  if (at + 2 >= s.size()) return 0;
  const unsigned c1 = b(at + 1), c2 = b(at + 2);
  if (c == 0xE1 && c1 == 0x9A && c2 == 0x80) return 3;                   // U+1680
  if (c == 0xE2 && c1 == 0x80 && (c2 <= 0x8A || c2 == 0xA8 || c2 == 0xA9 || c2 == 0xAF)) return 3;  // U+2000..200A, 2028, 2029, 202F
  if (c == 0xE2 && c1 == 0x81 && c2 == 0x9F) return 3;                   // U+205F
  if (c == 0xE3 && c1 == 0x80 && c2 == 0x80) return 3;                   // U+3000
  return 0;
}

// The length of the white-space character that ends just before `end`, or 0.
size_t space_before(std::string_view s, size_t end) {
  // For a C2 A0 no-break space before end, len 1 lands on A0, which space_at rejects alone; the
  // match comes at len 2.
  for (size_t len = 1; len <= 3 && len <= end; ++len) {
    if (space_at(s, end - len) == len) return len;
  }
  return 0;
}

std::string_view trim(std::string_view s) {
  size_t begin = 0, end = s.size();
  while (begin < end) {
    const size_t n = space_at(s, begin);
    if (n == 0) break;
    begin += n;
  }
  while (end > begin) {
    const size_t n = space_before(s, end);
    if (n == 0) break;
    end -= n;
  }
  return s.substr(begin, end - begin);
}

std::string unescape_script_ends(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    // The two added bytes plus the loop's step skip all three input bytes.
    if (s[i] == '<' && i + 2 < s.size() && s[i + 1] == '\\' && s[i + 2] == '/') {
      out += "</";
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

error::Result<graph::Snapshot> parse_snapshot(std::string_view json) { return graph::snapshot_from_text(json); }

error::Result<std::optional<graph::Snapshot>> extract_embedded_snapshot(std::string_view html, std::string_view id) {
  // The marker must match exactly, with `>` right after the quote, so an attribute written after
  // id hides the element.
  const std::string marker = "id=\"" + std::string(id) + "\">";
  const size_t at = html.find(marker);
  if (at == std::string_view::npos) return std::optional<graph::Snapshot>();
  const size_t body = at + marker.size();
  const size_t end = html.find("</script>", body);
  if (end == std::string_view::npos) return std::optional<graph::Snapshot>();
  const std::string_view text = trim(html.substr(body, end - body));
  if (text.empty() || text == "null") return std::optional<graph::Snapshot>();
  auto snapshot = parse_snapshot(unescape_script_ends(text));
  if (!snapshot.ok()) {
    return std::move(snapshot).error().context("parsing embedded snapshot `" + std::string(id) + "`");
  }
  return std::optional<graph::Snapshot>(std::move(snapshot).value());
}

}  // namespace viewer
