#include "graph/checks/text.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "graph/nodepath.hpp"
#include "platform/text/utf8.hpp"

namespace graph::checks {
namespace {

// What a cut text ends with.
constexpr std::string_view kCutMark = "…";

std::string format_float(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  char buf[400];
  if (v - std::trunc(v) == 0.0) std::snprintf(buf, sizeof buf, "%.0f", v);
  else std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

std::string format_value(const api::AttrValue& value) {
  if (const auto* b = std::get_if<bool>(&value)) return *b ? "true" : "false";
  if (const auto* i = std::get_if<std::int64_t>(&value)) return std::to_string(*i);
  if (const auto* d = std::get_if<double>(&value)) return format_float(*d);
  return std::get<std::string>(value);
}

// Ends a text that was cut: at most `limit` bytes, "…" included, the cut
// at a character boundary.
void end_cut(std::string& out, std::size_t limit) {
  out.resize(text::character_start(out, std::min(out.size(), limit - kCutMark.size())));
  out += kCutMark;
}

}  // namespace

RenderedText render_check_text(std::string_view text, const api::Node& node, std::size_t limit) {
  limit = std::max(limit, kCutMark.size());
  const std::string_view read = text.substr(0, ::text::character_start(text, limit));
  RenderedText rendered;
  const bool written_past = read.size() < text.size();
  std::string& out = rendered.text;
  out.reserve(std::min(read.size(), limit) + 1);
  // Appends a piece, no more of it than takes the text one byte past the
  // limit; false once it is there.
  const auto put = [&](std::string_view piece) {
    const std::size_t room = limit + 1 - out.size();
    out.append(piece.substr(0, room));
    return piece.size() < room;
  };
  // The node's path and its parts, worked out on first use.
  std::optional<std::string> path;
  std::optional<nodepath::PathParts> parts;
  auto the_path = [&]() -> const std::string& {
    if (!path) path = nodepath::node_path(node);
    return *path;
  };
  auto the_parts = [&]() -> const nodepath::PathParts& {
    if (!parts) parts = nodepath::split_node_path(the_path());
    return *parts;
  };
  std::size_t at = 0;
  // Where the text read ends: all of it, but where the template was cut
  // after a "{" it did not close, the part from the last such "{", which
  // may begin a placeholder the cut split.
  std::size_t end = read.size();
  bool room = true;
  while (room) {
    const std::size_t open = read.find('{', at);
    if (open == std::string_view::npos) break;
    const std::size_t close = read.find('}', open + 1);
    if (close == std::string_view::npos) {
      if (written_past) end = read.rfind('{');
      break;
    }
    if (!put(read.substr(at, open - at))) {
      room = false;
      break;
    }
    const std::string_view name = read.substr(open + 1, close - open - 1);
    if (name == "path") {
      room = put(the_path());
    } else if (name == "name") {
      room = put(the_parts().name);
    } else if (name == "stem") {
      room = put(the_parts().stem);
    } else if (name == "ext") {
      room = put(the_parts().ext);
    } else if (name == "dir") {
      room = put(the_parts().dir);
    } else if (auto it = node.attributes.find(name); it != node.attributes.end()) {
      room = put(format_value(it->second));
    } else {
      room = put(read.substr(open, close - open + 1));
    }
    at = close + 1;
  }
  if (room) room = put(read.substr(at, end - at));
  if (written_past) {
    rendered.cut = Cut::kWritten;
  } else if (!room) {
    rendered.cut = Cut::kRendered;
  }
  if (rendered.cut != Cut::kNone) end_cut(out, limit);
  return rendered;
}

bool bound_text(std::string& text, std::size_t limit) {
  limit = std::max(limit, kCutMark.size());
  if (text.size() <= limit) return false;
  end_cut(text, limit);
  return true;
}

}  // namespace graph::checks
