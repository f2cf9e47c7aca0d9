#include "plugins/languages/rust/cargo_message.hpp"

#include <optional>
#include <system_error>

#include "platform/file/resolve.hpp"
#include "plugins/languages/rust/cargo.hpp"
#include "plugins/languages/rust/lock_file.hpp"

namespace plugins::rust {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kWithheld = "…";

// A letter, a digit, "_" or a byte of a character beyond ASCII: a quote
// mark beside one belongs to a word ("cargo's"), not to a quotation.
bool word_byte(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether a quote mark at `at` may open a quotation: no word ends before
// it. The mark that stands for a withheld value is no word.
bool opens_at(std::string_view text, std::size_t at) {
  return at == 0 || !word_byte(text[at - 1]) || (at >= kWithheld.size() && text.substr(0, at).ends_with(kWithheld));
}

// Whether a quote mark at `at` may close a quotation: no word begins after
// it.
bool closes_at(std::string_view text, std::size_t at) {
  return at + 1 == text.size() || !word_byte(text[at + 1]) || text.substr(at + 1).starts_with(kWithheld);
}

// Whether the backtick at `at` may close a quotation: no letter or digit
// follows it, nor a "/" (which begins a path the backtick opens).
bool backtick_closes_at(std::string_view text, std::size_t at) {
  return closes_at(text, at) && (at + 1 == text.size() || text[at + 1] != '/');
}

// Where the backtick quotation opened at `at` closes, or the text's end.
// cargo writes no line break inside its own quotations: one that spans
// lines quotes a value holding line breaks, and perhaps backticks too, so
// it is taken to close at the last backtick of its paragraph that may.
std::size_t backtick_close(std::string_view text, std::size_t at) {
  std::size_t close = at + 1;
  while (close < text.size() && !(text[close] == '`' && backtick_closes_at(text, close))) ++close;
  if (text.substr(at, close - at).find('\n') == std::string_view::npos) return close;
  const std::size_t paragraph_end = std::min(text.find("\n\n", at), text.size());
  for (std::size_t later = close; later < paragraph_end; ++later) {
    if (text[later] == '`' && backtick_closes_at(text, later)) close = later;
  }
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

// The paths a text names, each given to `place` until it answers false;
// false when one did, or when there were more than kMaxCargoPaths.
template <class Place>
bool all_placed(std::string_view text, std::size_t& named, Place&& place) {
  const auto one = [&](std::string_view path) { return ++named <= kMaxCargoPaths && place(path); };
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
      if (!location.empty() && !one(location)) return false;
    }
    // Absolute paths, each up to the mark that closes it; when more of the
    // line follows that holds a "/", the path up to the line's end is judged
    // too, so that a name holding a closing mark cannot hide where it leads.
    for (std::size_t at = line.find('/'); at != std::string_view::npos; at = line.find('/', at + 1)) {
      if (at != 0 && !before_path(line[at - 1])) continue;
      const std::size_t stop = path_end(line, at);
      if (!one(line.substr(at, stop - at))) return false;
      if (stop < line.size() && line.find('/', stop) != std::string_view::npos && !one(line.substr(at))) return false;
    }
  }
  return true;
}

// What stays of a text cargo wrote in backticks: a path, or the path of a
// package ("name v1.0.0 (/path)" keeps "… (/path)").
std::string backticked(std::string_view inner) {
  if (inner.find('\n') == std::string_view::npos) {
    if (inner.starts_with('/')) return std::string(inner);
    const std::size_t path = inner.rfind(" (/");
    if (path != std::string_view::npos && inner.ends_with(')')) {
      return std::string(kWithheld) + std::string(inner.substr(path));
    }
  }
  return std::string(kWithheld);
}

// The length of a URL at the start of `text` ("scheme://…" up to a blank,
// the scheme a letter and then letters, digits, "+", "." or "-"), or 0.
std::size_t url_length(std::string_view text) {
  if (text.empty() || !((text[0] >= 'a' && text[0] <= 'z') || (text[0] >= 'A' && text[0] <= 'Z'))) return 0;
  std::size_t at = 1;
  while (at < text.size() && (word_byte(text[at]) || text[at] == '+' || text[at] == '.' || text[at] == '-')) ++at;
  if (at == 0 || !text.substr(at).starts_with("://")) return 0;
  const std::size_t end = text.find_first_of(" \t\n", at);
  return end == std::string_view::npos ? text.size() : end;
}

}  // namespace

CargoScope::CargoScope(const fs::path& tree, const fs::path& manifest) {
  std::error_code ec;
  tree_ = fs::canonical(tree, ec);
  if (ec) tree_ = fs::absolute(tree, ec).lexically_normal();
  const fs::path absolute = fs::absolute(manifest, ec);
  if (ec || !inside(absolute.parent_path().native())) {
    outside_root_ = true;
    return;
  }
  for (const fs::path& lock : lock_file_places(absolute)) {
    if (!inside(lock.parent_path().native())) {
      outside_root_ = true;
      return;
    }
  }
}

bool CargoScope::inside(std::string_view path) const {
  const fs::path from_root = path.starts_with('/') ? fs::path(path) : fs::path("/") / path;
  const std::optional<fs::path> leads = fileio::resolve_links(from_root, "/");
  return leads && fileio::is_within(*leads, tree_);
}

std::string relay_cargo_error(std::string_view err, const CargoScope& scope) {
  std::string said = cargo_said(err);
  std::size_t named = 0;
  const bool about_the_tree =
      !scope.outside_root() && all_placed(said, named, [&](std::string_view path) { return scope.inside(path); }) &&
      named > 0;
  return about_the_tree ? said : without_quoted_values(said);
}

std::string without_quoted_values(std::string_view said) {
  std::string out;
  out.reserve(said.size());
  std::size_t at = 0;
  while (at < said.size()) {
    const char c = said[at];
    const bool opens = opens_at(said, at);
    if (c == '`' && opens) {
      const std::size_t close = backtick_close(said, at);
      out += '`';
      out += backticked(said.substr(at + 1, close - at - 1));
      if (close == said.size()) break;
      out += '`';
      at = close + 1;
    } else if (c == '"' && opens) {
      // Written as Rust writes a string: a quote inside is escaped.
      std::size_t close = at + 1;
      while (close < said.size() && said[close] != '"') close += said[close] == '\\' ? 2 : 1;
      out.append("\"").append(kWithheld);
      if (close >= said.size()) break;
      out += '"';
      at = close + 1;
    } else if (c == '\'' && opens) {
      // A character or a URL; one left open ends with its line.
      const std::size_t line_end = std::min(said.find('\n', at), said.size());
      std::size_t close = at + 1;
      while (close < line_end && !(said[close] == '\'' && closes_at(said, close))) ++close;
      out.append("'").append(kWithheld);
      if (close < line_end) out += '\'';
      at = close < line_end ? close + 1 : line_end;
    } else if (const std::size_t url = opens ? url_length(said.substr(at)) : 0; url > 0) {
      out += kWithheld;
      at += url;
    } else {
      out += c;
      ++at;
    }
  }
  return out;
}

}  // namespace plugins::rust
