/*
 * Finds, checks and encodes the analysed folder's place in its git checkout. checkout_prefix
 * builds the place from the work tree the walk reads, plain_prefix decides whether a place may be
 * used, and prefix_record and prefix_from_record carry non-UTF-8 bytes through a snapshot.
 * used_place and checkout_place pick the place found from the tree or the one a snapshot records,
 * and on refusal keep an empty prefix plus a warning built by shown_place.
 */
#include "cli/check/checkout_prefix.hpp"

#include "cli/check/focus.hpp"
#include "platform/git/discovery.hpp"
#include "platform/text/escape.hpp"
#include "platform/text/percent.hpp"
#include "platform/text/utf8.hpp"

namespace cli::check {
namespace {

// How much of each end of a long place a warning shows.
constexpr std::size_t kShownPlaceEnd = 120;

// A control character starts at byte `i`: C0, DEL, or C1 as UTF-8 writes
// it (a byte that is no UTF-8 is no character).
bool control_starts(std::string_view s, std::size_t i) {
  // Bytes below 0x20 and 0x7F are C0 and DEL; C1 controls are written in UTF-8 as 0xC2 then
  // 0x80–0x9F, so 0xC2 0x85 counts while a lone trailing 0xC2 does not.
  const auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x20 || c == 0x7f) return true;
  if (c != 0xc2 || i + 1 >= s.size()) return false;
  const auto next = static_cast<unsigned char>(s[i + 1]);
  return next >= 0x80 && next <= 0x9f;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A place as a warning names it: bytes that are no UTF-8 as "\xHH",
// controls escaped, the middle of a long one left out.
std::string shown_place(std::string_view place) {
  // Up to 240 bytes the place is shown whole; a 300-byte place shows its first 120 bytes and its
  // bytes from offset 180 on.
  if (place.size() <= 2 * kShownPlaceEnd) return text::shown_bytes(place);
  // The tail start moves past UTF-8 continuation bytes (10xxxxxx), so the shown tail never opens
  // inside a character.
  std::size_t tail = place.size() - kShownPlaceEnd;
  while (tail < place.size() && (static_cast<unsigned char>(place[tail]) & 0xC0) == 0x80) ++tail;
  return text::shown_bytes(text::cut(place, kShownPlaceEnd)) + text::shown_bytes(place.substr(tail));
}

constexpr std::string_view kNotUsed = ": it is not used, and files are named from the analysed folder";

}  // namespace

std::string checkout_prefix(const std::filesystem::path& tree) {
  if (tree.empty()) return {};
  const std::optional<gitio::WorkTree> work_tree = gitio::listing_work_tree(tree);
  if (!work_tree) return {};
  std::string prefix;
  // The components from the work tree's top down to the folder are joined with '/', so packages
  // and api give "packages/api".
  for (const std::filesystem::path& name : work_tree->below) {
    if (!prefix.empty()) prefix.push_back('/');
    prefix += name.native();
  }
  return prefix;
}

bool plain_prefix(std::string_view prefix) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    // Both separators end a segment, so "a\..\b" is refused just as "a/../b" is.
    if (prefix[i] == '/' || prefix[i] == '\\') {
      const std::string_view segment = prefix.substr(start, i - start);
      if (segment.empty() || segment == "." || segment == "..") return false;
      start = i + 1;
    } else if (control_starts(prefix, i)) {
      return false;
    }
  }
  // The last segment is only checked here: "a/b/" ends in an empty one and is refused, while ""
  // (the top) is plain.
  const std::string_view last = prefix.substr(start);
  return prefix.empty() || !(last.empty() || last == "." || last == "..");
}

std::string prefix_record(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    // Space, '%', controls and bytes 0x80 and up are escaped, so the record holds only printable
    // ASCII.
    if (c > 0x20 && c < 0x7f && c != '%') {
      out.push_back(ch);
    } else {
      text::append_percent_escape(out, c);
    }
  }
  return out;
}

std::optional<std::string> prefix_from_record(std::string_view record) {
  std::string out;
  out.reserve(record.size());
  for (std::size_t i = 0; i < record.size(); ++i) {
    const auto c = static_cast<unsigned char>(record[i]);
    if (c <= 0x20 || c >= 0x7f) return std::nullopt;
    if (c != '%') {
      out.push_back(record[i]);
      continue;
    }
    // The bounds test guards both digit reads: "%F" at the end gives high -1 and is refused, while
    // "%FF" yields 15*16+15, the byte 0xFF.
    const int high = i + 2 < record.size() ? hex_value(record[i + 1]) : -1;
    const int low = high >= 0 ? hex_value(record[i + 2]) : -1;
    if (low < 0) return std::nullopt;
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return out;
}

std::optional<std::string> recorded_prefix(const graph::Snapshot& snapshot) {
  if (!snapshot.git) return std::string();
  // An empty prefix_bytes means the place was UTF-8 and is kept in prefix as it is.
  if (snapshot.git->prefix_bytes.empty()) return snapshot.git->prefix;
  return prefix_from_record(snapshot.git->prefix_bytes);
}

UsedPlace used_place(const graph::Snapshot& snapshot, std::string_view whose) {
  UsedPlace place;
  std::optional<std::string> recorded = recorded_prefix(snapshot);
  if (!recorded) {
    // Decoding fails only for a non-empty prefix_bytes, so snapshot.git is present here.
    place.refused = "⚠ " + std::string(whose) + " records the bytes of its folder's place in its git checkout as '" +
                    shown_place(snapshot.git->prefix_bytes) + "', which is no percent-encoded text" +
                    std::string(kNotUsed);
    return place;
  }
  if (plain_prefix(*recorded)) {
    place.prefix = std::move(*recorded);
    return place;
  }
  place.refused = "⚠ " + std::string(whose) + " records its folder's place in its git checkout as '" +
                  shown_place(*recorded) + "', which is no plain path below the checkout's top" +
                  std::string(kNotUsed);
  return place;
}

std::optional<std::string> refused_reference(const graph::Snapshot& snapshot, std::string_view whose) {
  if (!snapshot.git) return std::nullopt;
  // A recorded commit wins; the branch is judged only when the commit is empty.
  const bool commit = !snapshot.git->commit.empty();
  const std::string& reference = commit ? snapshot.git->commit : snapshot.git->branch;
  if (reference.empty() || plain_prefix(reference)) return std::nullopt;
  const std::string_view what = commit ? "commit" : "branch";
  return "⚠ " + std::string(whose) + " records its " + std::string(what) + " as '" + shown_place(reference) +
         "', which is no name git gives a " + std::string(what) +
         ": the report page links none of its files to their git host";
}

CheckoutPlace checkout_place(const std::filesystem::path& tree, const graph::Snapshot& snapshot) {
  CheckoutPlace place;
  if (!tree.empty()) {
    place.prefix = checkout_prefix(tree);
    if (plain_prefix(place.prefix)) return place;
    place.refused = "⚠ the analysed folder stands at '" + shown_place(place.prefix) +
                    "' in its git checkout, which is no plain path below the checkout's top" + std::string(kNotUsed);
    // The warning is built from the found prefix before it is cleared, so files are named from the
    // analysed folder.
    place.prefix.clear();
    return place;
  }
  UsedPlace used = used_place(snapshot, "the snapshot");
  return CheckoutPlace{std::move(used.prefix), std::move(used.refused)};
}

std::string from_checkout_top(std::string_view prefix, std::string_view relative) {
  std::string out;
  out.reserve(prefix.size() + 1 + relative.size());
  if (!prefix.empty()) out.append(prefix).push_back('/');
  out.append(relative);
  return out;
}

std::string location_from_top(std::string_view location, std::string_view prefix) {
  const std::optional<std::string_view> relative = relative_location(location);
  if (!relative || prefix.empty()) return std::string(location);
  // The part before the relative path is kept: "{target}/src/a.py" with prefix "packages/api"
  // becomes "{target}/packages/api/src/a.py".
  return std::string(location.substr(0, location.size() - relative->size())) + from_checkout_top(prefix, *relative);
}

}  // namespace cli::check
