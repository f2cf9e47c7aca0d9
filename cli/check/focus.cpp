#include "cli/check/focus.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "cli/config/file_metrics.hpp"
#include "cli/config/languages.hpp"
#include "cli/suggest.hpp"
#include "platform/file/lexical.hpp"
#include "platform/file/resolve.hpp"
#include "platform/text/escape.hpp"
#include "platform/text/utf8.hpp"

namespace cli::check {
namespace {

namespace fs = std::filesystem;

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

// Where `place` lies against `whole`, both absolute and lexically normal:
// the part below `whole` (empty for `whole` itself or a folder that holds
// it), or nothing when neither holds the other.
std::optional<std::string> place_in(const fs::path& place, const fs::path& whole) {
  if (auto rest = fileio::relative_within(place, whole)) return rest->string();
  // A folder that holds the target holds all of it.
  if (fileio::is_within(whole, place)) return std::string();
  return std::nullopt;
}

// A node id's place (`path`) is `base` or lies below it, text by text: ids
// are not paths on this machine.
bool equal_or_under(std::string_view path, std::string_view base) {
  return path == base || (path.size() > base.size() && path.starts_with(base) && path[base.size()] == '/');
}

}  // namespace

std::optional<FocusPattern> make_focus_pattern(std::string_view value, std::string_view target, std::string_view cwd,
                                               std::string_view input) {
  std::string path = normalise(value);
  if (path.empty()) return std::nullopt;
  const fs::path base(cwd);
  // Where the target leads with its links followed, when that can be told.
  std::optional<fs::path> whole_led;
  if (base.is_absolute()) whole_led = fileio::resolve_links(fs::path(target), base);
  // The place inside the target that `from` (taken from `at` when relative)
  // leads to with its links followed; nothing outside the target.
  const auto led_inside = [&whole_led](const fs::path& from, const fs::path& at) -> std::optional<std::string> {
    if (!whole_led) return std::nullopt;
    const auto led = fileio::resolve_links(from, at);
    if (!led) return std::nullopt;
    if (auto rest = fileio::relative_within(*led, *whole_led)) return rest->string();
    return std::nullopt;
  };
  // The value meets the target, and the input as given, in absolute form
  // with "." and ".." worked out from the text, so that every spelling of
  // one place ("proj/src", "./proj/./src", "../proj/src" from inside "proj",
  // the absolute path, "lnk/src" for an input "lnk") makes one pattern.
  const fs::path place = fileio::lexically_absolute(path, base);
  std::optional<std::string> relative = place_in(place, fileio::lexically_absolute(target, base));
  if (!relative && !input.empty()) relative = place_in(place, fileio::lexically_absolute(input, base));
  if (relative) {
    // A link inside the target ("alias" -> "pkg") leads elsewhere in it:
    // the value names that place as well.
    std::optional<std::string> led;
    if (!relative->empty() && base.is_absolute()) led = led_inside(path, base);
    if (led == relative) led.reset();
    return FocusPattern{std::move(path), std::move(relative), std::move(led)};
  }
  // Then where the value leads with its links followed: a value spelled
  // through a link to the target, or from a current directory reached
  // through one.
  if (base.is_absolute() && whole_led) {
    if (const auto led = fileio::resolve_links(path, base)) {
      if (auto rest = place_in(*led, *whole_led)) return FocusPattern{std::move(path), std::move(rest)};
    }
  }
  // Anything else is a path inside the target as written there, or a full
  // path outside it; "." and ".." are worked out in it too, and a link
  // inside the target is followed as from the target.
  path = fileio::lexically_absolute(path, {}).string();
  if (path == ".") return FocusPattern{std::move(path), std::string()};
  std::optional<std::string> led;
  if (whole_led && !path.starts_with('/') && path != ".." && !path.starts_with("../")) {
    led = led_inside(path, *whole_led);
    if (led == path) led.reset();
  }
  return FocusPattern{std::move(path), std::nullopt, std::move(led)};
}

FocusFilter make_focus_filter(std::span<const std::string> values, std::string_view target, std::string_view cwd,
                              std::string_view input) {
  FocusFilter filter;
  filter.target = std::string(without_trailing_slashes(target));
  for (const std::string& value : values) {
    if (auto pattern = make_focus_pattern(value, target, cwd, input)) filter.patterns.push_back(std::move(*pattern));
  }
  return filter;
}

std::string current_directory() {
  std::error_code ec;
  return std::filesystem::current_path(ec).string();
}

bool focus_path_matches(const FocusPattern& pattern, std::string_view relative, std::string_view full) {
  if (pattern.led && (pattern.led->empty() || equal_or_under(relative, *pattern.led))) return true;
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

namespace {

// Calls `visit` with the target-relative path of every node of the
// snapshot that has one, until it answers true.
template <typename Visit>
bool any_node_place(const graph::Snapshot& snapshot, Visit&& visit) {
  for (const auto& [lang, language] : snapshot.languages) {
    for (const auto& [level, graph] : language.graphs) {
      for (const api::Node& node : graph.nodes) {
        const auto relative = relative_location(node.id);
        if (relative && visit(*relative)) return true;
      }
    }
  }
  return false;
}

// Whether something is there, a link that leads nowhere included.
bool entry_exists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

// The places of the snapshot's nodes and every folder above them, for the
// "similar value" tip.
std::vector<std::string_view> node_places(const graph::Snapshot& snapshot) {
  std::set<std::string_view> places;
  any_node_place(snapshot, [&](std::string_view relative) {
    for (std::size_t slash = relative.find('/'); slash != std::string_view::npos;
         slash = relative.find('/', slash + 1)) {
      places.insert(relative.substr(0, slash));
    }
    places.insert(relative);
    return false;
  });
  return {places.begin(), places.end()};
}

// Whether `inside`, a path below the tree, leads with its links followed to
// a file or folder that is there, inside the tree: a link out of the tree,
// one that leads nowhere or one that loops names nothing of it.
bool place_of_tree(const fs::path& tree, std::string_view inside) {
  const fs::path base = tree.is_absolute() ? fs::path("/") : fs::path(current_directory());
  // Without a current directory to start from, the path as written.
  if (!base.is_absolute()) return entry_exists(tree / inside);
  const auto whole = fileio::resolve_links(tree, base);
  const auto led = fileio::resolve_links(tree / inside, base);
  std::error_code ec;
  return whole && led && fileio::is_within(*led, *whole) && fs::exists(*led, ec);
}

}  // namespace

FocusReach focus_pattern_reach(const FocusPattern& pattern, const graph::Snapshot& snapshot,
                               const std::optional<std::filesystem::path>& tree) {
  if (pattern.relative && pattern.relative->empty()) return FocusReach::Module;
  const std::string_view target = without_trailing_slashes(snapshot.target);
  std::string full;
  const bool placed = any_node_place(snapshot, [&](std::string_view relative) {
    full.assign(target).append("/").append(relative);
    return focus_path_matches(pattern, relative, full);
  });
  if (placed) return FocusReach::Module;
  if (!tree) return FocusReach::Nothing;
  // A file or folder of the tree that holds no module (an empty folder, a
  // file of no language, a folder the language does not walk) is still a
  // place of it, where the value leads.
  const auto place = [&](std::string_view inside) {
    return place_of_tree(*tree, inside) ? FocusReach::Place : FocusReach::Nothing;
  };
  if (pattern.led) return place(*pattern.led);
  if (pattern.relative) return place(*pattern.relative);
  const std::string_view path = pattern.path;
  if (path.starts_with('/') || path == ".." || path.starts_with("../")) return FocusReach::Nothing;
  return place(path);
}

bool focus_pattern_names_something(const FocusPattern& pattern, const graph::Snapshot& snapshot,
                                   const std::optional<std::filesystem::path>& tree) {
  return focus_pattern_reach(pattern, snapshot, tree) != FocusReach::Nothing;
}

FocusPaths read_focus_paths(std::span<const std::string> values, const graph::Snapshot& snapshot,
                            const std::optional<std::filesystem::path>& tree, std::string_view cwd) {
  const std::string input = tree ? tree->string() : std::string();
  FocusPaths paths;
  paths.filter.target = std::string(without_trailing_slashes(snapshot.target));
  paths.on_disk = tree.has_value();
  for (const std::string& value : values) {
    auto pattern = make_focus_pattern(value, snapshot.target, cwd, input);
    if (!pattern) continue;
    switch (focus_pattern_reach(*pattern, snapshot, tree)) {
      case FocusReach::Module:
        paths.some_named = true;
        break;
      case FocusReach::Place:
        paths.some_named = true;
        paths.moduleless.push_back(value);
        break;
      case FocusReach::Nothing:
        paths.unnamed.push_back(value);
        break;
    }
    paths.filter.patterns.push_back(std::move(*pattern));
  }
  return paths;
}

namespace {

std::string unnamed_why(const FocusPaths& paths) {
  return paths.on_disk ? "no file, folder or module of the target lies there" : "no module of the snapshot lies there";
}

}  // namespace

std::vector<std::string> focus_path_warnings(const FocusPaths& paths, std::string_view consequence,
                                             std::string_view moduleless) {
  std::vector<std::string> lines;
  const auto shown = [](const std::string& value) {
    return "⚠ --focus-path '" + text::escape_controls(text::repair_utf8(value)) + "': ";
  };
  for (const std::string& value : paths.unnamed) {
    lines.push_back(shown(value) + unnamed_why(paths) + "; " + std::string(consequence));
  }
  for (const std::string& value : paths.moduleless) {
    lines.push_back(shown(value) +
                    "no analysed module lies under it (its files are of no analysed language, ignored, or outside "
                    "the folders the languages walk); " +
                    std::string(moduleless));
  }
  return lines;
}

FocusPathCheck check_focus_paths(const FocusPaths& paths, const graph::Snapshot& snapshot, const CommandPath& check) {
  FocusPathCheck outcome;
  if (paths.some_named) {
    // A path that is gone (a file a change deleted) leaves the others to
    // gate; one that holds nothing analysed is gated, and passes, as it is,
    // but not in silence.
    outcome.warnings = focus_path_warnings(paths, "the gate checks the other paths", "the gate checks nothing there");
    return outcome;
  }
  if (paths.unnamed.empty()) return outcome;
  const std::string& value = paths.unnamed.front();

  std::vector<std::string> tips;
  tips.push_back(unnamed_why(paths) + ": the gate would check nothing");
  tips.push_back("target: " + text::escape_controls(text::repair_utf8(snapshot.target)));
  tips.push_back(
      "[possible values: the target or a path inside it: as given from the current directory, absolute, or "
      "relative to the target]");
  const std::vector<std::string_view> places = node_places(snapshot);
  if (auto near = did_you_mean(normalise(value), places)) {
    tips.push_back("tip: a similar value exists: '" + text::escape_controls(*near) + "'");
  }

  const ArgSpec* option = check.empty() ? nullptr : check.back()->find_option("focus-path");
  const std::string shown = option ? display_name(*option) : "--focus-path";
  outcome.refusal = UsageError{UsageError::Kind::invalid_value,
                               "invalid value '" + text::escape_controls(text::repair_utf8(value)) + "' for '" +
                                   shown + "'",
                               std::move(tips), check};
  return outcome;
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

namespace {

constexpr std::string_view kCycleGroup = "CYC";
// The groups of the rules every project has: cycles, the categories of the
// file metrics, and that of check rules without a group of their own.
constexpr std::string_view kBuiltinGroups[] = {"CYC", "CPX", "SIZ", "CPL", "LNT"};
constexpr std::string_view kCycleKinds[] = {"mutual", "chain", "unknown"};
constexpr std::string_view kThresholdPrefix = "threshold.file.";
constexpr std::string_view kCheckPrefix = "check.";

bool ascii_case_equal(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

std::string joined_list(const std::set<std::string, std::less<>>& names) {
  std::string out;
  for (const std::string& name : names) {
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out;
}

}  // namespace

FocusVocabulary focus_vocabulary(const config::Config& config) {
  FocusVocabulary vocabulary;
  for (std::string_view group : kBuiltinGroups) vocabulary.groups.emplace(group);
  for (const config::FileMetric& metric : config::file_metrics()) vocabulary.metrics.insert(metric.name);
  for (const auto& [lang, table] : config.plugins.lang_tables) {
    auto settings = config::effective_lang_config(config, lang);
    if (!settings.ok()) continue;
    for (const auto& [key, metric] : settings->metrics) vocabulary.metrics.insert(key);
    for (const auto& [name, check] : settings->rules.checks) {
      vocabulary.checks.insert(name);
      if (check.group) vocabulary.groups.insert(*check.group);
    }
  }
  return vocabulary;
}

bool focus_value_known(const FocusVocabulary& vocabulary, std::string_view value) {
  if (vocabulary.groups.contains(value)) return true;
  for (std::string_view kind : kCycleKinds) {
    if (value == kind || (value.starts_with("cycle.") && value.substr(6) == kind)) return true;
  }
  // A last segment names a metric or a check as a whole: the part after the
  // last dot of a rule id.
  if (vocabulary.metrics.contains(value) || vocabulary.checks.contains(value)) return true;
  if (value.starts_with(kThresholdPrefix)) return vocabulary.metrics.contains(value.substr(kThresholdPrefix.size()));
  if (value.starts_with(kCheckPrefix)) return vocabulary.checks.contains(value.substr(kCheckPrefix.size()));
  return false;
}

std::optional<UsageError> focus_usage_error(std::span<const std::string> values, const FocusVocabulary& vocabulary,
                                            const CommandPath& check) {
  const auto unknown = std::find_if(values.begin(), values.end(),
                                    [&](const std::string& value) { return !focus_value_known(vocabulary, value); });
  if (unknown == values.end()) return std::nullopt;
  const std::string& value = *unknown;

  // Every value the vocabulary accepts, in the order of the listing below.
  std::vector<std::string> accepted;
  for (const std::string& group : vocabulary.groups) accepted.push_back(group);
  for (std::string_view kind : kCycleKinds) accepted.push_back("cycle." + std::string(kind));
  for (std::string_view kind : kCycleKinds) accepted.emplace_back(kind);
  for (const std::string& metric : vocabulary.metrics) accepted.push_back(std::string(kThresholdPrefix) + metric);
  for (const std::string& metric : vocabulary.metrics) accepted.push_back(metric);
  for (const std::string& name : vocabulary.checks) accepted.push_back(std::string(kCheckPrefix) + name);
  for (const std::string& name : vocabulary.checks) accepted.push_back(name);

  std::vector<std::string> tips;
  const auto same_but_case =
      std::find_if(accepted.begin(), accepted.end(), [&](const std::string& a) { return ascii_case_equal(a, value); });
  if (same_but_case != accepted.end()) {
    tips.push_back("tip: a similar value exists: '" + *same_but_case + "'");
  } else {
    const std::vector<std::string_view> candidates(accepted.begin(), accepted.end());
    if (auto near = did_you_mean(value, candidates)) {
      tips.push_back("tip: a similar value exists: '" + std::string(*near) + "'");
    }
  }
  tips.push_back("[possible values: a rule id, the last segment of one, or a group; case-sensitive]");
  tips.push_back("groups: " + joined_list(vocabulary.groups));
  tips.push_back("cycle rules: cycle.mutual, cycle.chain, cycle.unknown (group " + std::string(kCycleGroup) + ")");
  tips.push_back("threshold rules: threshold.file.<metric>, metrics: " + joined_list(vocabulary.metrics));
  if (!vocabulary.checks.empty()) tips.push_back("check rules: check.<name>, names: " + joined_list(vocabulary.checks));

  const ArgSpec* focus = check.empty() ? nullptr : check.back()->find_option("focus");
  const std::string shown = focus ? display_name(*focus) : "--focus";
  return UsageError{UsageError::Kind::invalid_value,
                    "invalid value '" + text::repair_utf8(value) + "' for '" + shown + "'", std::move(tips), check};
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
