#include "cli/check/focus.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace cli::check {
namespace {

// Every leading "./" removed, then every trailing "/".
std::string normalise(std::string_view value) {
  while (value.starts_with("./")) value.remove_prefix(2);
  while (value.ends_with('/')) value.remove_suffix(1);
  return std::string(value);
}

std::string_view without_trailing_slashes(std::string_view path) {
  while (path.ends_with('/')) path.remove_suffix(1);
  return path;
}

std::string absolute(std::string_view path, std::string_view cwd) {
  std::string out;
  if (path.starts_with('/')) {
    out = path;
  } else {
    out.reserve(cwd.size() + 1 + path.size());
    out.append(cwd).append("/").append(path);
  }
  return std::string(without_trailing_slashes(out));
}

// `path` equals `base` (empty rest) or lies below it (the rest after the
// "/"); nothing otherwise.
std::optional<std::string> rest_under(std::string_view path, std::string_view base) {
  if (path == base) return std::string();
  if (path.size() > base.size() && path.starts_with(base) && path[base.size()] == '/') {
    return std::string(path.substr(base.size() + 1));
  }
  return std::nullopt;
}

bool equal_or_under(std::string_view path, std::string_view base) {
  return path == base || (path.size() > base.size() && path.starts_with(base) && path[base.size()] == '/');
}

}  // namespace

FocusFilter make_focus_filter(std::span<const std::string> values, std::string_view target, std::string_view cwd) {
  FocusFilter filter;
  filter.target = std::string(without_trailing_slashes(target));
  const std::string t = normalise(target);
  for (const std::string& value : values) {
    FocusPattern pattern{normalise(value), std::nullopt};
    if (pattern.path.empty()) continue;
    if (t != ".") pattern.relative = rest_under(pattern.path, t);
    if (!pattern.relative) pattern.relative = rest_under(absolute(pattern.path, cwd), absolute(t, cwd));
    filter.patterns.push_back(std::move(pattern));
  }
  return filter;
}

FocusFilter make_focus_filter(std::span<const std::string> values, std::string_view target) {
  std::error_code ec;
  const std::string cwd = std::filesystem::current_path(ec).string();
  return make_focus_filter(values, target, cwd);
}

bool focus_path_matches(const FocusPattern& pattern, std::string_view relative, std::string_view full) {
  if (pattern.relative) return pattern.relative->empty() || equal_or_under(relative, *pattern.relative);
  return equal_or_under(relative, pattern.path) || equal_or_under(full, pattern.path);
}

bool location_in_focus(const FocusFilter& filter, std::string_view relative) {
  std::string full;
  full.reserve(filter.target.size() + 1 + relative.size());
  full.append(filter.target).append("/").append(relative);
  return std::any_of(filter.patterns.begin(), filter.patterns.end(),
                     [&](const FocusPattern& p) { return focus_path_matches(p, relative, full); });
}

std::optional<std::string_view> relative_location(std::string_view location) {
  if (location.size() > kTargetPrefix.size() && location.starts_with(kTargetPrefix)) {
    return location.substr(kTargetPrefix.size());
  }
  return std::nullopt;
}

void apply_path_focus(const FocusFilter& filter, std::vector<graph::Violation>& violations) {
  if (filter.patterns.empty()) return;
  std::erase_if(violations, [&](const graph::Violation& v) {
    const auto relative = relative_location(v.location);
    return !relative || !location_in_focus(filter, *relative);
  });
}

bool rule_in_focus(std::span<const std::string> values, const graph::Violation& v) {
  const std::size_t dot = v.rule.rfind('.');
  const std::string_view last = dot == std::string::npos ? std::string_view(v.rule)
                                                         : std::string_view(v.rule).substr(dot + 1);
  return std::any_of(values.begin(), values.end(),
                     [&](const std::string& value) { return value == v.rule || value == v.group || value == last; });
}

void apply_rule_focus(std::span<const std::string> values, std::vector<graph::Violation>& violations) {
  if (values.empty()) return;
  std::erase_if(violations, [&](const graph::Violation& v) { return !rule_in_focus(values, v); });
}

std::string focus_text(std::span<const std::string> paths, std::span<const std::string> rules) {
  auto joined = [](std::span<const std::string> values) {
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (i) out += ", ";
      out += values[i];
    }
    return out;
  };
  std::string parts;
  if (!paths.empty()) parts = "path " + joined(paths);
  if (!rules.empty()) {
    if (!parts.empty()) parts += "; ";
    parts += "rule " + joined(rules);
  }
  if (parts.empty()) return {};
  return " (focused on " + parts + ")";
}

}  // namespace cli::check
