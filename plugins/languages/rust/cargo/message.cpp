#include "plugins/languages/rust/cargo/message.hpp"

#include <limits.h>

#include <optional>
#include <system_error>

#include "platform/file/resolve.hpp"
#include "platform/process/process.hpp"
#include "platform/text/escape.hpp"
#include "platform/text/utf8.hpp"
#include "plugins/languages/rust/cargo/command.hpp"
#include "plugins/languages/rust/cargo/locked_refusal.hpp"
#include "plugins/languages/rust/cargo/rustc_start.hpp"
#include "plugins/languages/rust/cargo/said.hpp"
#include "plugins/languages/rust/cargo/lock_file.hpp"

namespace plugins::rust::cargo {

namespace {

namespace fs = std::filesystem;

// A letter, a digit, "_" or a byte of a character beyond ASCII: a quote
// mark beside one belongs to a word ("cargo's"), not to a quotation.
bool word_byte(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether a quote mark at `at` may close a quotation: no word begins after
// it.
bool closes_at(std::string_view text, std::size_t at) { return at + 1 == text.size() || !word_byte(text[at + 1]); }

// Whether the backtick at `at` may close a quotation: no letter or digit
// follows it, nor a "/" (which begins a path the backtick opens).
bool backtick_closes_at(std::string_view text, std::size_t at) {
  return closes_at(text, at) && (at + 1 == text.size() || text[at + 1] != '/');
}

// Where the backtick quotation opened at `at` closes, or the line's end.
std::size_t backtick_close(std::string_view line, std::size_t at) {
  std::size_t close = at + 1;
  while (close < line.size() && !(line[close] == '`' && backtick_closes_at(line, close))) ++close;
  return close;
}

// Where a path may begin: after a blank or an opening mark.
bool before_path(char c) { return c == ' ' || c == '\t' || c == '`' || c == '"' || c == '\'' || c == '('; }

// Where the path that begins at `at` ends: at the mark that closes the one
// before it (a closing backtick or single quote is one that no letter or
// digit follows), at the end of the line after a blank.
std::size_t path_end(std::string_view line, std::size_t at) {
  const char open = at == 0 ? ' ' : line[at - 1];
  std::size_t stop = at;
  switch (open) {
    case '(':
      stop = line.find(')', at);
      break;
    case '"':
      stop = line.find('"', at);
      break;
    case '`':
      stop = backtick_close(line, at - 1);
      break;
    case '\'':
      for (stop = line.find(open, at); stop != std::string_view::npos && !closes_at(line, stop);) {
        stop = line.find(open, stop + 1);
      }
      break;
    default:
      stop = std::string_view::npos;
  }
  return std::min(stop, line.size());
}

// The paths a text names, each given to `place` until it answers false:
// the first path it did not place (`outside`), or why none could be judged.
struct Judged {
  enum class Verdict { inside, outside, too_long, unplaced } verdict = Verdict::inside;
  std::string_view outside;  // the path, for Verdict::outside and too_long
  std::size_t named = 0;     // the paths judged
};

template <class Place>
Judged judge_paths(std::string_view text, Place&& place) {
  Judged judged;
  std::size_t bytes = 0;
  // False when the path is not placed, or when the budget is spent.
  const auto one = [&](std::string_view path) {
    // A path longer than the system takes is no file cargo read: told at
    // once, never followed.
    if (path.size() >= PATH_MAX) {
      ++judged.named;
      judged.verdict = Judged::Verdict::too_long;
      judged.outside = path;
      return false;
    }
    bytes += path.size();
    if (++judged.named > kMaxCargoPaths || bytes > kMaxCargoPathBytes) {
      judged.verdict = Judged::Verdict::unplaced;
      return false;
    }
    if (place(path)) return true;
    judged.verdict = Judged::Verdict::outside;
    judged.outside = path;
    return false;
  };
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

    // " --> file:line:column", the file relative to where cargo runs.
    std::string_view location = line.substr(std::min(line.find_first_not_of(' '), line.size()));
    if (location.starts_with("-->")) {
      location.remove_prefix(3);
      location.remove_prefix(std::min(location.find_first_not_of(' '), location.size()));
      for (int part = 0; part < 2; ++part) {
        const std::size_t colon = location.rfind(':');
        if (colon == std::string_view::npos || colon + 1 == location.size() ||
            location.find_first_not_of("0123456789", colon + 1) != std::string_view::npos) {
          break;
        }
        location = location.substr(0, colon);
      }
      if (!location.empty() && !one(location)) return judged;
    }
    // Absolute paths, each up to the mark that closes it; when more of the
    // line follows that holds a "/", the path up to the line's end is judged
    // too, so that a name holding a closing mark cannot hide where it leads.
    for (std::size_t at = line.find('/'); at != std::string_view::npos; at = line.find('/', at + 1)) {
      if (at != 0 && !before_path(line[at - 1])) continue;
      const std::size_t stop = path_end(line, at);
      if (!one(line.substr(at, stop - at))) return judged;
      if (stop < line.size() && line.find('/', stop) != std::string_view::npos && !one(line.substr(at))) return judged;
    }
  }
  if (judged.named == 0) judged.verdict = Judged::Verdict::unplaced;
  return judged;
}

// A path cargo named, as the notice shows it: escaped, and cut short when
// it is long.
std::string named_path(std::string_view path) {
  constexpr std::size_t kShown = 240;
  return text::shown_path(fs::path(text::cut(path, kShown)));
}

}  // namespace

CargoScope::CargoScope(const fs::path& tree, const fs::path& manifest) {
  std::error_code ec;
  tree_ = fs::canonical(tree, ec);
  if (ec) tree_ = fs::absolute(tree, ec).lexically_normal();
  const fs::path absolute = fs::absolute(manifest, ec);
  manifest_ = ec ? manifest : absolute;
  static constexpr std::string_view kOffline[] = {"--offline"};
  advice_ = process::shell_line(cargo_metadata_command("cargo", manifest_, kOffline));
  const std::optional<fs::path> rustc = process::find_program("rustc");
  rustc_ = rustc ? rustc->string() : "rustc";
  if (ec || !inside(absolute.parent_path().native())) {
    outside_root_ = manifest_;
    return;
  }
  for (const fs::path& lock : lock_file_places(absolute)) {
    if (!inside(lock.parent_path().native())) {
      outside_root_ = lock.parent_path() / "Cargo.toml";
      return;
    }
  }
}

void CargoScope::withhold(std::string why) {
  if (!withheld_) withheld_ = std::move(why);
}

std::optional<std::string> CargoScope::withheld() const {
  if (outside_root_) {
    return "its workspace's root may be " + text::shown_path(*outside_root_) +
           ", outside the analysed tree, whose values cargo may quote";
  }
  return withheld_;
}

bool cargo_names_a_path(std::string_view said) {
  return judge_paths(said, [](std::string_view) { return true; }).named > 0;
}

bool CargoScope::inside(std::string_view path) const {
  // A path longer than the system takes is no file cargo read.
  if (path.size() >= PATH_MAX) return false;
  const fs::path from_root = path.starts_with('/') ? fs::path(path) : fs::path("/") / path;
  const std::optional<fs::path> leads = fileio::resolve_links(from_root, "/");
  return leads && fileio::is_within(*leads, tree_);
}

std::string relay_cargo_error(std::string_view err, const CargoScope& scope) {
  std::string said = cargo_said(err);
  if (std::optional<std::string> rustc = rustc_not_started(said, scope.rustc())) return std::move(*rustc);
  if (std::optional<std::string> refusal = locked_refusal(said, scope.read_only())) return std::move(*refusal);
  std::string why;
  if (std::optional<std::string> withheld = scope.withheld()) {
    why = std::move(*withheld);
  } else {
    const Judged judged = judge_paths(said, [&](std::string_view path) { return scope.inside(path); });
    switch (judged.verdict) {
      case Judged::Verdict::inside:
        return said;
      case Judged::Verdict::outside:
        why = "it concerns " + named_path(judged.outside) + ", outside the analysed tree";
        break;
      case Judged::Verdict::too_long:
        why = "it names " + named_path(judged.outside) + ", a path longer than any file's, which cannot be placed "
              "in the analysed tree";
        break;
      case Judged::Verdict::unplaced:
        why = judged.named == 0 ? "it names no file of the analysed tree, so it may concern one outside it"
                                : "it names more paths, or longer ones, than can be placed in the analysed tree";
        break;
    }
  }
  return "cargo's message is not shown: " + why + "; to read it, run: " + text::escape_controls(scope.advice()) +
         " >/dev/null";
}

}  // namespace plugins::rust::cargo
