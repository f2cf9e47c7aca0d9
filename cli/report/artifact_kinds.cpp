#include "cli/report/artifact_kinds.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "cli/check/links.hpp"
#include "plugin-api/plugin.hpp"
#include "plugin-api/registry.hpp"

namespace cli::report {

namespace {

// The most read from each end of the file to tell its kind: enough for the
// first issue of a Code Quality report and for the keys that close a
// snapshot, with paths as long as a system takes.
constexpr std::size_t kEndBytes = 1 << 16;
// The piece read at a time when the whole file is looked through.
constexpr std::size_t kChunkBytes = 1 << 16;

// `size` bytes (fewer at the end of the file) from `offset`; empty on a
// failure.
std::string read_at(int fd, off_t offset, std::size_t size) {
  std::string out(size, '\0');
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::pread(fd, out.data() + done, size - done, offset + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  out.resize(done);
  return out;
}

// Whether the file holds `mark` anywhere, read a piece at a time.
bool holds_text(int fd, off_t size, std::string_view mark) {
  std::string carried;
  for (off_t at = 0; at < size; at += static_cast<off_t>(kChunkBytes)) {
    std::string piece = read_at(fd, at, kChunkBytes);
    if (piece.empty()) return false;
    carried += piece;
    if (carried.find(mark) != std::string::npos) return true;
    carried.erase(0, carried.size() > mark.size() ? carried.size() - mark.size() : 0);
  }
  return false;
}

std::string information_mark() { return "\"informationUri\": \"" + check::information_uri() + "\""; }

// Whether `text` begins with the id of a language this program serves,
// followed by `after`; that id, or empty.
std::string_view served_language_before(std::string_view text, std::string_view after) {
  for (const api::LanguagePlugin* plugin : api::registered_plugins()) {
    const std::string_view id = plugin->name();
    if (text.starts_with(id) && text.substr(id.size()).starts_with(after)) return id;
  }
  return {};
}

// A snapshot closes with the keys that follow "languages": among them
// "versions", which names this program's own version under "vorlix".
bool is_snapshot(std::string_view head, std::string_view tail) {
  if (!head.starts_with("{\n  \"command\": \"") || !tail.ends_with("\"\n}\n")) return false;
  const std::size_t versions = tail.rfind("\n  \"versions\": {\n");
  if (versions == std::string_view::npos) return false;
  const std::size_t closed = tail.find("\n  }", versions);
  const std::size_t own = tail.find("\n    \"vorlix\": \"", versions);
  return own != std::string_view::npos && own < closed && tail.find("\n  \"workspace\": \"", closed) != tail.npos;
}

// The first issue of a Code Quality report of this program: its check name
// (the rule id) and a fingerprint made of a served language, that name and
// the location. The strings are compared as written: both are escaped the
// same way, character by character.
bool is_code_quality(std::string_view head, std::string_view tail) {
  constexpr std::string_view kOpen = "[\n  {\n    \"check_name\": \"";
  constexpr std::string_view kFingerprint = "\",\n    \"fingerprint\": \"";
  if (!head.starts_with(kOpen) || !tail.ends_with("\n    \"severity\": \"major\"\n  }\n]\n")) return false;
  std::string_view rest = head.substr(kOpen.size());
  std::size_t end = 0;
  while (end < rest.size() && rest[end] != '"') end += rest[end] == '\\' ? 2 : 1;
  if (end == 0 || end >= rest.size()) return false;
  const std::string_view check_name = rest.substr(0, end);
  rest.remove_prefix(end);
  if (!rest.starts_with("\",\n    \"description\": \"")) return false;
  // A string holds no raw line end: the first such line is the key's.
  const std::size_t fingerprint = rest.find(kFingerprint);
  if (fingerprint == std::string_view::npos) return false;
  const std::string_view value = rest.substr(fingerprint + kFingerprint.size());
  const std::string_view language = served_language_before(value, ":");
  return !language.empty() && value.substr(language.size() + 1).starts_with(std::string(check_name) + ":");
}

bool is_scorecard(std::string_view head, std::string_view tail) {
  constexpr std::string_view kOpen = "scorecard  (";
  if (!head.starts_with(kOpen)) return false;
  const std::string_view rest = head.substr(kOpen.size());
  const std::string_view language = served_language_before(rest, ", ");
  if (language.empty()) return false;
  std::string_view count = rest.substr(language.size() + 2);
  std::size_t digits = 0;
  while (digits < count.size() && count[digits] >= '0' && count[digits] <= '9') ++digits;
  if (digits == 0 || !count.substr(digits).starts_with(" files)\n")) return false;
  const std::string prompt_line =
      "\n→ vorlix report . --plugins " + std::string(language) + " --prompt <PRINCIPLE|METRIC>   (AI fix-prompt to stdout)\n";
  return tail.ends_with(prompt_line) || head.find("\nNo threshold breaches for the selected severity.\n") != head.npos;
}

}  // namespace

bool holds_artifact(int fd, std::string_view kind) {
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const std::string head = read_at(fd, 0, kEndBytes);
  const off_t tail_at = st.st_size > static_cast<off_t>(kEndBytes) ? st.st_size - static_cast<off_t>(kEndBytes) : 0;
  const std::string tail = read_at(fd, tail_at, kEndBytes);
  const std::string_view h = head;
  const std::string_view t = tail;
  if (kind == "json") return is_snapshot(h, t);
  if (kind == "html") {
    return h.starts_with("<!DOCTYPE html>\n") && h.find("<title>vorlix report</title>") != h.npos &&
           t.ends_with("</html>\n");
  }
  if (kind == "sarif") {
    return h.starts_with("{\n  \"$schema\": \"https://docs.oasis-open.org/sarif/") &&
           t.ends_with("\n  \"version\": \"2.1.0\"\n}\n") && holds_text(fd, st.st_size, information_mark());
  }
  if (kind == "codequality") return is_code_quality(h, t);
  if (kind == "scorecard") return is_scorecard(h, t);
  return false;
}

bool holds_empty_array(int fd) {
  constexpr std::size_t kMost = 64;
  const std::string text = read_at(fd, 0, kMost + 1);
  if (text.size() > kMost) return false;
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  return first != std::string::npos && text.substr(first, last + 1 - first) == "[]";
}

}  // namespace cli::report
