#include "graph/checks/text.hpp"

#include <cmath>
#include <cstdio>
#include <optional>

#include "graph/nodepath.hpp"

namespace graph::checks {
namespace {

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

}  // namespace

std::string render_check_text(std::string_view text, const api::Node& node) {
  std::string out;
  out.reserve(text.size());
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
  size_t at = 0;
  while (true) {
    const size_t open = text.find('{', at);
    if (open == std::string_view::npos) break;
    const size_t close = text.find('}', open + 1);
    if (close == std::string_view::npos) break;
    out.append(text.substr(at, open - at));
    const std::string_view name = text.substr(open + 1, close - open - 1);
    if (name == "path") {
      out += the_path();
    } else if (name == "name") {
      out += the_parts().name;
    } else if (name == "stem") {
      out += the_parts().stem;
    } else if (name == "ext") {
      out += the_parts().ext;
    } else if (name == "dir") {
      out += the_parts().dir;
    } else if (auto it = node.attributes.find(std::string(name)); it != node.attributes.end()) {
      out += format_value(it->second);
    } else {
      out.append(text.substr(open, close - open + 1));
    }
    at = close + 1;
  }
  out.append(text.substr(at));
  return out;
}

}  // namespace graph::checks
