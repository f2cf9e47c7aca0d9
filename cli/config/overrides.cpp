/*
 * Applies command-line overrides to a decoded `Config`. `apply_one` routes each `--config` key by
 * its prefix: output switches and paths, the prompt template, enabled plugins, per-language
 * templates, and then settings keys. Those either merge into a language table or, when they are
 * gate rules, go into `TypedRules` with the option text as their origin. `--cycle-rule` and
 * `--threshold` always write to the every-language rules. The path helpers `table_at`,
 * `set_at_path` and `merge_at_path` create the intermediate tables on demand.
 */
#include "cli/config/overrides.hpp"

#include <algorithm>
#include <cmath>

#include "cli/config/languages.hpp"
#include "cli/config/numbers.hpp"
#include "cli/config/override_values.hpp"
#include "platform/text/escape.hpp"
#include "platform/text/utf8.hpp"
#include "platform/toml/decode.hpp"
#include "platform/toml/key_depth.hpp"
#include "plugin-api/merge.hpp"

namespace cli::config {

namespace {

constexpr std::string_view kTemplatesPrefix = "templates.languages.";
constexpr std::string_view kPluginsPrefix = "plugins.";
// How much of a refused key its message shows.
constexpr std::size_t kShownKeyBytes = 80;

// Keeps empty pieces: "a,,b" gives "a", "", "b", and "" gives one empty piece.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  while (true) {
    const std::size_t at = text.find(separator);
    pieces.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return pieces;
    text.remove_prefix(at + 1);
  }
}

error::Result<bool> switch_value(std::string_view value) {
  // Exact, case-sensitive matches only.
  if (value == "on" || value == "true") return true;
  if (value == "off" || value == "false") return false;
  return error::Error("expected on|off, got " + tomlio::quoted(value));
}

toml::table& lang_table(Config& config, std::string_view lang) {
  // `operator[]` creates an empty table for a language not seen yet.
  return config.plugins.lang_tables[std::string(lang)];
}

// The text of a key that takes one: VALUE as it is, but for a quoted TOML
// string, which gives the text it quotes.
error::Result<std::string> text_of_value(std::string_view key, std::string_view value) {
  // A value starting with "[" or "{" is kept as plain text here, since only a quote sends it to
  // the TOML reader.
  if (value.empty() || (value.front() != '"' && value.front() != '\'')) return std::string(value);
  auto read = toml_value(key, value);
  if (!read.ok()) return std::move(read).error();
  if (const auto* quoted = (*read)->as_string()) return quoted->get();
  return error::Error("--config " + text::escape_controls(key) + " takes a string");
}

// The languages of `plugins=`: the names of a TOML list or string, else
// VALUE split at ",", each piece trimmed, empty pieces dropped.
error::Result<std::vector<std::string>> enabled_names(std::string_view key, std::string_view value) {
  std::vector<std::string> names;
  if (!written_as_toml(value)) {
    for (std::string_view piece : split(value, ',')) {
      piece = trim(piece);
      if (!piece.empty()) names.emplace_back(piece);
    }
    return names;
  }
  auto read = toml_value(key, value);
  if (!read.ok()) return std::move(read).error();
  if (const auto* one = (*read)->as_string()) {
    names.push_back(one->get());
    return names;
  }
  if (const toml::array* list = (*read)->as_array()) {
    for (const toml::node& name : *list) {
      // The first non-string stops the loop, and the size check below then refuses the whole list.
      // An empty TOML list returns no names.
      if (!name.is_string()) break;
      names.push_back(name.as_string()->get());
    }
    if (names.size() == list->size()) return names;
  }
  return error::Error("--config " + text::escape_controls(key) + " takes a list of language names");
}

// Sets VALUE at `path` of the table of `lang`, fitted to what the layers
// below hold there.
error::Result<void> set_setting(Config& config, std::string_view lang, std::string_view path, std::string_view key,
                                std::string_view value) {
  // Gate rules never come here, since callers route `rules` keys to `set_typed_rule` without
  // fitting.
  auto read = override_value(key, value);
  if (!read.ok()) return std::move(read).error();
  // Fitting must run before the merge, because the kind is looked up in the tables the merge
  // changes.
  auto fitted = fit_to_key(std::move(read).value(), kind_below(config.plugins, lang, path), key);
  if (!fitted.ok()) return std::move(fitted).error();
  merge_at_path(lang_table(config, lang), path, std::move(fitted).value());
  return {};
}

// Whether a key of a language's settings lies in its gate rules.
bool is_rules_key(std::string_view key) { return key == "rules" || key.starts_with("rules."); }

// Sets a gate rule typed for the run at `key` (dotted, from "rules"): for
// every language when `lang` is "base", else for that language, its name
// made canonical. `option` is the option as typed, kept as the value's
// origin.
void set_typed_rule(Config& config, std::string_view lang, std::string_view key, std::unique_ptr<toml::node> value,
                    std::string option) {
  TypedRules& typed = config.plugins.typed;
  if (lang == "base") {
    merge_at_path(typed.every, key, std::move(value));
    typed.every_origin.insert_or_assign(std::string(key), std::move(option));
    return;
  }
  const std::string canonical = resolve_language_alias(lang);
  // The language's table is there, as for any other key of it, so that
  // loading judges its settings with the typed values over them.
  lang_table(config, canonical);
  merge_at_path(typed.by_language[canonical], key, std::move(value));
  typed.language_origin[canonical].insert_or_assign(std::string(key), std::move(option));
}

// A limit as TOML: an integer when whole and below 2^63 in magnitude.
std::unique_ptr<toml::node> limit_node(double limit) {
  // The magnitude bound keeps the cast defined: 5e3 becomes the integer 5000, while 1.5, 2^63 and
  // infinity stay doubles.
  if (std::isfinite(limit) && limit == std::trunc(limit) && std::fabs(limit) < 9223372036854775808.0) {
    return std::make_unique<toml::value<std::int64_t>>(static_cast<std::int64_t>(limit));
  }
  return std::make_unique<toml::value<double>>(limit);
}

error::Result<void> apply_one(Config& config, std::string_view text) {
  const std::size_t eq = text.find('=');
  std::string_view key = text.substr(0, eq);
  const std::string_view value = text.substr(eq + 1);
  // Only the top-level spellings are renamed here.
  if (key == "ignore.test_modules" || key == "ignore.test-modules") key = "ignore.tests";

  if (key == "output.json.enabled" || key == "output.html.enabled") {
    auto flag = switch_value(value);
    if (!flag.ok()) return std::move(flag).error();
    (key == "output.json.enabled" ? config.output.json : config.output.html).enabled = *flag;
    return {};
  }
  // These values are texts: a quoted TOML string gives its content, and any other value is kept
  // verbatim.
  if (key == "output.json.path" || key == "output.html.path" || key == "templates.prompt") {
    auto path = text_of_value(key, value);
    if (!path.ok()) return std::move(path).error();
    if (key == "templates.prompt") {
      config.templates.prompt = std::move(*path);
    } else {
      (key == "output.json.path" ? config.output.json : config.output.html).path = std::move(*path);
    }
    return {};
  }
  if (key == "plugins.enabled" || key == "plugins") {
    auto names = enabled_names(key, value);
    if (!names.ok()) return std::move(names).error();
    config.plugins.enabled = std::move(*names);
    return {};
  }
  if (key.starts_with(kTemplatesPrefix)) {
    const std::string_view rest = key.substr(kTemplatesPrefix.size());
    // Only the first dot separates the language from the text id, so "cpp.a.b" gives language
    // "cpp" and id "a.b".
    const std::size_t dot = rest.find('.');
    if (dot == std::string_view::npos) {
      return error::Error("--config templates key must be templates.languages.<lang>.<ID>, got: " +
                          text::escape_controls(key));
    }
    auto file = text_of_value(key, value);
    if (!file.ok()) return std::move(file).error();
    config.templates.languages[std::string(rest.substr(0, dot))].insert_or_assign(std::string(rest.substr(dot + 1)),
                                                                                   std::move(*file));
    return {};
  }
  // A key becomes nested tables, as deep as a configuration file may nest
  // them: far deeper ones would exhaust the stack of every later walk.
  const std::size_t depth = (key.starts_with(kPluginsPrefix) ? 0 : 2) +
                            static_cast<std::size_t>(std::count(key.begin(), key.end(), '.')) + 1;
  if (depth > tomlio::kMaxKeyDepth) {
    return error::Error("--config key nested more than " + std::to_string(tomlio::kMaxKeyDepth) +
                        " levels deep: " + text::escape_controls(text::cut(key, kShownKeyBytes)));
  }
  if (key.starts_with(kPluginsPrefix)) {
    const std::string_view rest = key.substr(kPluginsPrefix.size());
    const std::size_t dot = rest.find('.');
    if (dot == std::string_view::npos) {
      return error::Error("--config plugins key must be plugins.<lang>.<path>, got: " + text::escape_controls(key));
    }
    const std::string_view lang = rest.substr(0, dot);
    const std::string_view path = rest.substr(dot + 1);
    // A non-rules key is fitted and merged into the language's table. A rules key is kept apart as
    // a typed value.
    if (!is_rules_key(path)) return set_setting(config, lang, path, key, value);
    auto rule = override_value(key, value);
    if (!rule.ok()) return std::move(rule).error();
    set_typed_rule(config, lang, path, std::move(rule).value(), "--config " + std::string(text));
    return {};
  }
  const std::size_t dot = key.find('.');
  // Keys such as "foo" or "foo.bar" land here, as does any key whose first segment is not one of
  // the six settings sections.
  if (dot == std::string_view::npos || !is_lang_config_key(key.substr(0, dot))) {
    return error::Error("unknown config key " + tomlio::quoted(key));
  }
  if (!is_rules_key(key)) return set_setting(config, "base", key, key, value);
  auto rule = override_value(key, value);
  if (!rule.ok()) return std::move(rule).error();
  set_typed_rule(config, "base", key, std::move(rule).value(), "--config " + std::string(text));
  return {};
}

error::Result<void> apply_cycle_rule(Config& config, std::string_view text) {
  const std::size_t eq = text.find('=');
  if (eq == std::string_view::npos) {
    return error::Error("--cycle-rule must be key=value, got: " + text::escape_controls(text));
  }
  const std::string_view kind = text.substr(0, eq);
  const std::string_view value = text.substr(eq + 1);
  std::unique_ptr<toml::node> budget;
  // The value is judged before the kind, so a bad value is reported even when the kind is also
  // unknown.
  if (value == "on" || value == "true") {
    budget = std::make_unique<toml::value<bool>>(true);
  } else if (value == "off" || value == "false") {
    budget = std::make_unique<toml::value<bool>>(false);
  } else {
    auto count = parse_u32(value);
    if (!count.ok()) {
      return std::move(count).error().context("cycle rule must be on|off or a non-negative integer, got " +
                                              tomlio::quoted(value));
    }
    if (*count == 0) {
      // A count of 0 is stored as `true`, the same as "on". "chain=3" stores the integer 3 at
      // `rules.cycles.chain`.
      budget = std::make_unique<toml::value<bool>>(true);
    } else {
      budget = std::make_unique<toml::value<std::int64_t>>(*count);
    }
  }
  if (kind != "mutual" && kind != "chain") {
    return error::Error("unknown cycle kind " + tomlio::quoted(kind) + "; expected mutual|chain");
  }
  set_typed_rule(config, "base", "rules.cycles." + std::string(kind), std::move(budget),
                 "--cycle-rule " + std::string(text));
  return {};
}

error::Result<void> apply_threshold(Config& config, std::string_view text) {
  const std::size_t eq = text.find('=');
  if (eq == std::string_view::npos) {
    return error::Error("--threshold must be key=value, got: " + text::escape_controls(text));
  }
  const std::string_view key = text.substr(0, eq);
  auto limit = parse_limit(text.substr(eq + 1));
  if (!limit.ok()) return std::move(limit).error().context("in --threshold " + text::escape_controls(text));
  const auto pieces = split(key, '.');
  // Exactly two pieces are required, so "file.a.b" is refused. The limit has already been parsed,
  // so a bad number is reported first.
  if (pieces.size() != 2) return error::Error("threshold must be file.METRIC, got: " + text::escape_controls(key));
  if (pieces[0] != "file") {
    return error::Error("unknown threshold scope " + tomlio::quoted(pieces[0]) + "; the only scope is `file`");
  }
  // The metric name is one segment, whatever it holds: it is set by name,
  // never split at a dot.
  TypedRules& typed = config.plugins.typed;
  // This replaces any earlier value for the same metric instead of merging: "file.loc=5K" then
  // "file.loc=10" leaves 10, stored as an integer.
  table_at(typed.every, "rules.thresholds.file").insert_or_assign(pieces[1], std::move(*limit_node(*limit)));
  typed.every_origin.insert_or_assign("rules.thresholds.file." + std::string(pieces[1]),
                                      "--threshold " + std::string(text));
  return {};
}

}  // namespace

std::unique_ptr<toml::node> override_scalar(std::string_view value) {
  if (value == "true" || value == "on") return std::make_unique<toml::value<bool>>(true);
  if (value == "false" || value == "off") return std::make_unique<toml::value<bool>>(false);
  // The comma test comes before the number tests, so "1,5" is a list of the texts "1" and "5".
  // Empty pieces stay as "".
  if (value.find(',') != std::string_view::npos) {
    auto array = std::make_unique<toml::array>();
    for (std::string_view piece : split(value, ',')) array->push_back(std::string(trim(piece)));
    return array;
  }
  // Only text with a dot is tried as a float, so "1e3" and "inf" fail `parse_i64` and stay
  // strings, while "1.5" becomes 1.5 and "v1.2" stays a string.
  if (value.find('.') != std::string_view::npos) {
    if (auto number = parse_f64(value); number.ok()) return std::make_unique<toml::value<double>>(*number);
    return std::make_unique<toml::value<std::string>>(std::string(value));
  }
  if (auto number = parse_i64(value); number.ok()) return std::make_unique<toml::value<std::int64_t>>(*number);
  return std::make_unique<toml::value<std::string>>(std::string(value));
}

toml::table& table_at(toml::table& table, std::string_view dotted) {
  toml::table* current = &table;
  for (std::string_view segment : split(dotted, '.')) {
    toml::node* next = current->get(segment);
    // A non-table node in the way is replaced by an empty table, and the value it held is lost.
    if (!next || !next->is_table()) {
      current->insert_or_assign(segment, toml::table{});
      next = current->get(segment);
    }
    current = next->as_table();
  }
  return *current;
}

void set_at_path(toml::table& table, std::string_view dotted, std::unique_ptr<toml::node> value) {
  const std::size_t dot = dotted.rfind('.');
  toml::table& parent = dot == std::string_view::npos ? table : table_at(table, dotted.substr(0, dot));
  // Without a dot, the whole key is set on `table` itself.
  parent.insert_or_assign(dotted.substr(dot == std::string_view::npos ? 0 : dot + 1), std::move(*value));
}

void merge_at_path(toml::table& table, std::string_view dotted, std::unique_ptr<toml::node> value) {
  const std::size_t dot = dotted.rfind('.');
  toml::table& parent = dot == std::string_view::npos ? table : table_at(table, dotted.substr(0, dot));
  toml::table layer;
  layer.insert_or_assign(dotted.substr(dot == std::string_view::npos ? 0 : dot + 1), std::move(*value));
  // The new value arrives as a one-key layer given second to `api::deep_merge`, instead of being
  // assigned directly.
  parent = api::deep_merge(std::move(parent), std::move(layer));
}

error::Result<void> apply_config_overrides(Config& config, std::span<const std::string> overrides) {
  for (const std::string& text : overrides) {
    // Stops at the first failure. Overrides applied before it stay in `config`.
    if (auto applied = apply_one(config, text); !applied.ok()) return applied;
  }
  return {};
}

error::Result<void> apply_rule_overrides(Config& config, std::span<const std::string> ignore_globs,
                                         std::span<const std::string> cycle_rules,
                                         std::span<const std::string> thresholds) {
  if (!ignore_globs.empty()) {
    // Ignore globs are appended to `plugins.base.ignore.paths`, after any paths already there,
    // rather than stored as typed rules.
    toml::table& ignore = table_at(lang_table(config, "base"), "ignore");
    if (!ignore.get_as<toml::array>("paths")) ignore.insert_or_assign("paths", toml::array{});
    toml::array* paths = ignore.get_as<toml::array>("paths");
    for (const std::string& glob : ignore_globs) paths->push_back(glob);
  }
  // Cycle rules are applied before thresholds, and each group runs in the order given. The first
  // error returns at once.
  for (const std::string& rule : cycle_rules) {
    if (auto applied = apply_cycle_rule(config, rule); !applied.ok()) return applied;
  }
  for (const std::string& threshold : thresholds) {
    if (auto applied = apply_threshold(config, threshold); !applied.ok()) return applied;
  }
  return {};
}

}  // namespace cli::config
