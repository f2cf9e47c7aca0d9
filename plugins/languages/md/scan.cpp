/*
 * Scans one Markdown document line by line. A fence toggles a code-block flag, and code lines are
 * only counted. Every other line is checked for an ATX heading and searched for link destinations.
 * White space is recognised directly in UTF-8 bytes by space_at, so trimming and cutting targets
 * need no decoding. Targets are views into the scanned text and live only as long as it does.
 */
#include "plugins/languages/md/scan.hpp"

#include <algorithm>

#include "platform/text/affixes.hpp"

namespace plugins::md::structure {
namespace {

std::string_view trim_start(std::string_view s) {
  std::size_t at = 0;
  while (at < s.size()) {
    // Each step skips one whole white-space character, one to three bytes long, and the loop stops
    // at the first byte that starts none.
    const std::size_t n = space_at(s, at);
    if (n == 0) break;
    at += n;
  }
  return s.substr(at);
}

// The length of a white-space character ending at the end of `s`, or 0.
std::size_t space_before_end(std::string_view s) {
  // Tries characters of 1, 2 and 3 bytes ending at the end: for "a\xC2\xA0", n=1 fails on the lone
  // 0xA0 byte and n=2 matches U+00A0.
  for (std::size_t n = 1; n <= 3 && n <= s.size(); ++n) {
    if (space_at(s, s.size() - n) == n) return n;
  }
  return 0;
}

std::string_view trim(std::string_view s) {
  s = trim_start(s);
  while (const std::size_t n = space_before_end(s)) s.remove_suffix(n);
  return s;
}

// The link target of a destination: up to its first white space, then up to
// its first "#".
std::string_view target_of(std::string_view destination) {
  std::size_t end = 0;
  while (end < destination.size() && space_at(destination, end) == 0) ++end;
  const std::string_view path = destination.substr(0, end);
  // With no "#", find gives npos and substr keeps everything: "a.md#top" gives "a.md", and "#top"
  // gives an empty target.
  return path.substr(0, path.find('#'));
}

// The depth of an ATX heading line, or 0.
std::int64_t heading_depth(std::string_view t) {
  // An all-"#" text makes find_first_not_of return npos, which is clamped to its size, so "###"
  // has depth 3.
  const std::size_t hashes = std::min(t.find_first_not_of('#'), t.size());
  if (hashes < 1 || hashes > 6) return 0;
  // Only a space may follow: "#tag" is no heading, and neither is a line of seven "#".
  if (hashes < t.size() && t[hashes] != ' ') return 0;
  return static_cast<std::int64_t>(hashes);
}

void scan_links(std::string_view line, const MarkdownConfig& config, Counts& counts,
                std::vector<std::string_view>& targets) {
  const std::string_view open = config.link_open;
  std::size_t at = 0;
  while (true) {
    const std::size_t found = line.find(open, at);
    if (found == std::string_view::npos) return;
    const std::size_t start = found + open.size();
    const std::size_t close = line.find(')', start);
    if (close == std::string_view::npos) return;
    // The link is counted before its target is checked, so an empty destination counts as a link
    // but yields no target.
    ++counts.links;
    const std::string_view target = target_of(trim(line.substr(start, close - start)));
    if (!target.empty()) targets.push_back(target);
    at = close + 1;
  }
}

}  // namespace

std::size_t space_at(std::string_view s, std::size_t pos) {
  // Bytes past the end read as 0, which matches no pattern, so a sequence cut short at the end
  // yields 0.
  const auto byte = [&](std::size_t i) { return pos + i < s.size() ? static_cast<unsigned char>(s[pos + i]) : 0u; };
  const unsigned char b0 = byte(0);
  // ASCII white space: the blank, and tab through carriage return.
  if (b0 == ' ' || (b0 >= 0x09 && b0 <= 0x0D)) return 1;
  if (b0 == 0xC2) return byte(1) == 0x85 || byte(1) == 0xA0 ? 2 : 0;
  if (b0 == 0xE1) return byte(1) == 0x9A && byte(2) == 0x80 ? 3 : 0;
  if (b0 == 0xE3) return byte(1) == 0x80 && byte(2) == 0x80 ? 3 : 0;
  if (b0 != 0xE2) return 0;
  const unsigned char b1 = byte(1), b2 = byte(2);
  if (b1 == 0x80) return (b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF ? 3 : 0;
  if (b1 == 0x81) return b2 == 0x9F ? 3 : 0;
  return 0;
}

Counts scan(std::string_view text, const MarkdownConfig& config, std::vector<std::string_view>& targets) {
  Counts counts;
  bool in_code = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t feed = text.find('\n', pos);
    const std::size_t end = feed == std::string_view::npos ? text.size() : feed;
    std::string_view line = text.substr(pos, end - pos);
    pos = feed == std::string_view::npos ? text.size() : feed + 1;
    // Dropping one carriage return makes CRLF and LF files count the same lines.
    if (line.ends_with('\r')) line.remove_suffix(1);
    ++counts.lines;

    const std::string_view t = trim_start(line);
    // The fence is tested before in_code, so a fence line closes a block and never counts as a
    // code line.
    if (text::starts_with_one_of(t, config.fences)) {
      in_code = !in_code;
      continue;
    }
    if (in_code) {
      ++counts.code_lines;
      continue;
    }
    if (const std::int64_t depth = heading_depth(t)) {
      ++counts.headings;
      counts.max_depth = std::max(counts.max_depth, depth);
    }
    // The whole line is searched, not `t`, and heading lines too, so links in indented lines and
    // in headings count.
    scan_links(line, config, counts, targets);
  }
  return counts;
}

}  // namespace plugins::md::structure
