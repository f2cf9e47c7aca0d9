#include "cli/config/load.hpp"

#include <cerrno>
#include <system_error>

#include "cli/config/file_metrics.hpp"
#include "cli/config/identifiers.hpp"
#include "cli/config/language_names.hpp"
#include "cli/config/languages.hpp"
#include "cli/config/manifest_tables.hpp"
#include "cli/config/overrides.hpp"
#include "cli/config/rule_sources.hpp"
#include "cli/config/schema.hpp"
#include "cli/config/table_keys.hpp"
#include "cli/config/thresholds.hpp"
#include "cli/config/tree_files.hpp"
#include "platform/file/descriptor.hpp"
#include "platform/file/read.hpp"
#include "platform/git/discovery.hpp"
#include "platform/glob/glob_set.hpp"
#include "platform/text/escape.hpp"
#include "platform/text/utf8.hpp"
#include "platform/toml/decode.hpp"
#include "platform/toml/document.hpp"
#include "plugin-api/log.hpp"
#include "plugin-api/merge.hpp"
#include "plugin-api/registry.hpp"
#include "plugins/config/check.hpp"

namespace cli::config {

namespace {

constexpr std::string_view kFileName = "vorlix.toml";
constexpr std::string_view kManifestName = "Cargo.toml";

// No real configuration file or manifest comes near this size; a file
// larger than it is refused rather than read.
constexpr std::size_t kMaxConfigBytes = 16 << 20;

}  // namespace

// A configuration file or manifest, whole. The project's own files may be
// anything a repository can hold (a link to /dev/zero, a FIFO): only a
// regular file is read, and only up to the limit.
error::Result<std::string> read_whole(const std::filesystem::path& path) {
  auto read = fileio::read_regular_file(path, kMaxConfigBytes);
  if (!read.ok()) return std::move(read).error().context("reading " + text::shown_path(path));
  if (!*read) {
    return error::Error(std::generic_category().message(ENOENT)).context("reading " + text::shown_path(path));
  }
  return std::move(**read);
}

error::Result<std::string> read_template(const std::filesystem::path& path) {
  auto text = read_whole(path);
  if (text.ok()) text->erase(0, text->size() - text::without_byte_order_mark(*text).size());
  return text;
}

namespace {

error::Result<toml::table> parse_file(const std::filesystem::path& path, std::string_view text) {
  auto table = tomlio::parse(quote_suffixed_thresholds(text), tomlio::Version::toml_1_0, kMaxConfigKeysAndValues);
  if (!table.ok()) return std::move(table).error().context("parsing " + text::shown_path(path));
  return table;
}

std::string canonical_or_joined(const std::filesystem::path& path) {
  std::error_code ec;
  auto canonical = std::filesystem::canonical(path, ec);
  return ec ? path.string() : canonical.string();
}

bool file_exists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::status(path, ec)) && !ec;
}

struct Layers {
  std::vector<toml::table> tables;
  std::optional<std::string> source;
  // Each table's file, for the paths it names.
  std::vector<PathSource> files;
};

// What a manifest's text holds of the project's tables, read as cargo reads
// it, as TOML 1.1 (manifest_tables.hpp).
error::Result<toml::table> manifest_from_text(const std::filesystem::path& manifest, std::string_view read) {
  const std::string text = quote_suffixed_thresholds(read);
  auto parsed = parse_manifest_tables(text, kMaxConfigKeysAndValues);
  if (!parsed.ok()) return std::move(parsed).error().context("parsing " + text::shown_path(manifest));
  return parsed;
}

// The vorlix table of a manifest: "workspace.metadata.vorlix", else
// "package.metadata.vorlix"; nothing when neither exists.
error::Result<std::optional<toml::table>> manifest_table(const toml::table& parsed,
                                                         const std::filesystem::path& manifest) {
  const toml::node* found = parsed["workspace"]["metadata"]["vorlix"].node();
  if (!found) found = parsed["package"]["metadata"]["vorlix"].node();
  if (!found) return std::optional<toml::table>();
  const toml::table* table = found->as_table();
  if (!table) return error::Error("[*.metadata.vorlix] in " + text::shown_path(manifest) + " must be a table");
  return std::optional<toml::table>(*table);
}

constexpr std::string_view kManifestTables = "its [workspace.metadata.vorlix] and [package.metadata.vorlix] tables";

// The text of `file`, when it is there to read: a file of the tree (its way
// enters the checkout, `entry` the place where) only where it leads inside
// the checkout (see tree_files.hpp), read through the descriptor judged
// so, and `refused` set for one that does not; the user's own by its path.
// None when nothing is there.
//
// `real` is set to the canonical path of the file read: that of the
// descriptor read for a file of the tree (so that it names what was read,
// whatever the path leads to by now), else the path's own.
error::Result<std::optional<std::string>> text_if_here(const std::filesystem::path& file,
                                                       const std::optional<std::filesystem::path>& entry,
                                                       const std::filesystem::path& checkout, bool& refused,
                                                       std::string& real) {
  refused = false;
  real = canonical_or_joined(file);
  if (!entry) {
    if (!file_exists(file)) return std::optional<std::string>();
    auto text = read_whole(file);
    if (!text.ok()) return std::move(text).error();
    return std::optional<std::string>(std::move(*text));
  }
  fileio::Descriptor opened(-1);
  switch (open_tree_file(checkout, *entry, opened)) {
    case TreeFile::absent:
      return std::optional<std::string>();
    case TreeFile::refused:
      refused = true;
      return std::optional<std::string>();
    case TreeFile::inside:
      break;
  }
  const std::string context = "reading " + text::shown_path(file);
  if (opened.get() < 0) {
    // No regular file: said for what it is (a named pipe, a folder).
    const std::optional<error::Error> kind = fileio::kind_refusal(*entry);
    return error::Error(kind ? kind->message() : std::string("not a regular file")).context(context);
  }
  auto text = fileio::read_opened(opened.get(), kMaxConfigBytes);
  if (!text.ok()) return std::move(text).error().context(context);
  std::error_code ec;
  const std::filesystem::path held =
      std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(opened.get()), ec);
  // Without /proc: the folder the path names, and the file's own name.
  real = !ec && held.is_absolute() ? held.string() : canonical_or_joined(file.parent_path()) + "/" +
                                                         file.filename().string();
  return std::optional<std::string>(std::move(*text));
}

// The source of a configuration file the loader reads, and whether it is
// the tree's.
PathSource source_of(std::string name, const std::filesystem::path& file, const std::filesystem::path& cwd,
                     bool of_tree) {
  PathSource source = file_source(std::move(name), file, cwd);
  source.of_tree = of_tree;
  return source;
}

// `tree` is the analysed folder `dir` made canonical (empty when it cannot
// be), `checkout` the one that holds it.
error::Result<Layers> discover(const std::filesystem::path& dir, const std::filesystem::path& cwd,
                               const std::filesystem::path& tree, const std::filesystem::path& checkout) {
  const std::filesystem::path places[] = {cwd, dir};
  std::error_code ec;
  // The analysed folder is looked in once when it is the current one.
  const std::filesystem::path here = std::filesystem::canonical(cwd, ec);
  const size_t looked = !ec && !tree.empty() && here == tree ? 1 : 2;
  Layers layers;
  for (size_t i = 0; i < looked; ++i) {
    const auto file = places[i] / kFileName;
    const std::optional<std::filesystem::path> entry = way_into(checkout, file, cwd);
    bool refused = false;
    std::string real;
    auto text = text_if_here(file, entry, checkout, refused, real);
    if (!text.ok()) return std::move(text).error();
    if (!*text) {
      if (refused) return error::Error(refused_tree_file(file));
      continue;
    }
    auto table = config_from_text(file, **text);
    if (!table.ok()) return std::move(table).error();
    layers.tables.push_back(std::move(table).value());
    layers.source = std::move(real);
    layers.files.push_back(source_of(*layers.source, file, cwd, entry.has_value()));
    layers.files.back().discovered = true;
    return layers;
  }
  for (size_t i = 0; i < looked; ++i) {
    const auto manifest = places[i] / kManifestName;
    const std::optional<std::filesystem::path> entry = way_into(checkout, manifest, cwd);
    bool refused = false;
    std::string real;
    auto text = text_if_here(manifest, entry, checkout, refused, real);
    if (text.ok() && !*text) {
      if (refused) {
        api::log_error("⚠ " + refused_tree_file(manifest) + "; " + std::string(kManifestTables) + " are not read");
      }
      continue;
    }
    const auto parsed =
        text.ok() ? manifest_from_text(manifest, **text) : error::Result<toml::table>(std::move(text).error());
    if (!parsed.ok()) {
      // What cargo makes of the manifest is the Rust analysis's business:
      // every other language goes on without the manifest's settings.
      api::log_error("⚠ " + parsed.error().message() + "; going on without " + std::string(kManifestTables));
      continue;
    }
    auto table = manifest_table(*parsed, manifest);
    if (!table.ok()) return std::move(table).error();
    if (!*table) continue;
    normalize_layer(**table);
    layers.tables.push_back(std::move(**table));
    layers.source = real + "#metadata.vorlix";
    layers.files.push_back(source_of(*layers.source, manifest, cwd, entry.has_value()));
    layers.files.back().discovered = true;
    return layers;
  }
  return layers;
}

// Every per-language table keyed by its canonical language name; tables
// whose keys meet merge in key order, the later key winning.
void rekey_lang_tables(PluginsConfig& plugins) {
  std::map<std::string, toml::table> rekeyed;
  for (auto& [key, table] : plugins.lang_tables) {
    std::string canonical = key == "base" ? key : resolve_language_alias(key);
    auto present = rekeyed.find(canonical);
    if (present == rekeyed.end()) {
      rekeyed.emplace(std::move(canonical), std::move(table));
    } else {
      present->second = api::deep_merge(std::move(present->second), std::move(table));
    }
  }
  plugins.lang_tables = std::move(rekeyed);
}

// Whether `metric` is a threshold typed for the run with `--threshold`, which
// no table of a file holds.
bool typed_threshold(const Config& config, std::string_view metric) {
  const auto& origins = config.plugins.typed.every_origin;
  const auto origin = origins.find("rules.thresholds.file." + std::string(metric));
  return origin != origins.end() && origin->second.starts_with("--threshold ");
}

// Where a project defines a metric of its own that a threshold may then
// name: the language's metrics table or the one every language inherits
// (one and the same for `base`).
std::string custom_metric_tables(std::string_view lang, std::string_view metric) {
  const std::string shown_metric = text::escape_controls(metric);
  std::string tables;
  if (lang != "base") tables = "[plugins." + text::escape_controls(lang) + ".metrics." + shown_metric + "] / ";
  return tables + "[plugins.base.metrics." + shown_metric + "]";
}

// Every language table's settings decode, name only known threshold
// metrics, and hold only ignore globs that compile: a malformed glob from
// vorlix.toml, --ignore or --config is refused here, before any file is
// walked or parsed, not when the first language's graph is filtered.
error::Result<void> validate_lang_settings(const Config& config) {
  for (const auto& [lang, table] : config.plugins.lang_tables) {
    auto settings = effective_lang_config(config, lang);
    if (!settings.ok()) return std::move(settings).error();
    if (auto named = check_setting_names(*settings, lang); !named.ok()) return named;
    for (const auto& [metric, limit] : settings->rules.thresholds.file) {
      if (is_file_metric(metric) || settings->metrics.contains(metric)) continue;
      const std::string where = typed_threshold(config, metric)
                                    ? std::string(" given with --threshold")
                                    : " under [plugins." + text::escape_controls(lang) + "]";
      return error::Error("unknown threshold metric " + tomlio::quoted(metric) + where +
                          "; expected a per-file metric (e.g. sloc, loc, cyclomatic, cognitive, hk, fan_in, "
                          "fan_out, mi, volume, bugs) or a custom " +
                          custom_metric_tables(lang, metric));
    }
    if (auto compiled = globs::GlobSet::compile(settings->ignore.paths); !compiled.ok()) {
      return std::move(compiled).error().context("ignore.paths under [plugins." + text::escape_controls(lang) + "]");
    }
  }
  return {};
}

// The plugin operations read the graph schema tables, [units] and [specs] of
// their table without a way to fail, and those tables can come from the
// project. Each registered plugin's table is built as the language run builds
// it and checked here, so that a wrongly shaped table is a configuration error
// naming the key path, not a stop of the program. Only the keys a project can
// reach are checked: `principles` never reaches a plugin table. The C and C++
// plugins also read [ids] and [structure].
error::Result<void> check_plugin_tables(const Config& config) {
  static constexpr std::string_view kReadByPlugins[] = {"edge_kinds",      "node_kinds",       "node_attributes",
                                                        "edge_attributes", "attribute_groups", "units",
                                                        "specs",           "ids",              "structure"};
  for (const api::LanguagePlugin* plugin : api::registered_plugins()) {
    const toml::table merged = merged_plugin_table(plugin->name(), config.plugins.lang_tables);
    toml::table read;
    for (std::string_view key : kReadByPlugins) {
      if (const toml::node* value = merged.get(key)) read.insert(key, *value);
    }
    if (auto named = check_graph_names(read, plugin->name()); !named.ok()) return named;
    if (auto checked = plugins::config::check_language_table(read, plugin->name()); !checked.ok()) {
      return std::move(checked).error().context("building the plugin table for language " +
                                                tomlio::quoted(plugin->name()));
    }
  }
  return {};
}

}  // namespace

void normalize_layer(toml::table& layer) {
  if (toml::array* list = layer["plugins"].as_array()) {
    toml::table plugins;
    plugins.insert("enabled", std::move(*list));
    layer.insert_or_assign("plugins", std::move(plugins));
  }
  if (toml::table* plugins = layer["plugins"].as_table()) {
    for (auto&& [key, value] : *plugins) {
      if (toml::table* lang = value.as_table()) normalize_test_spellings(*lang);
    }
  }
}

error::Result<toml::table> config_from_text(const std::filesystem::path& path, std::string_view text) {
  auto table = parse_file(path, text);
  if (table.ok()) normalize_layer(*table);
  return table;
}

error::Result<toml::table> read_config_file(const std::filesystem::path& path) {
  auto text = read_whole(path);
  if (!text.ok()) return std::move(text).error();
  return config_from_text(path, *text);
}

error::Result<ProjectConfig> load_project_config(const std::filesystem::path& dir,
                                                 std::span<const std::string> config_args,
                                                 std::span<const std::string> ignore_globs,
                                                 std::span<const std::string> cycle_rules,
                                                 std::span<const std::string> thresholds) {
  std::vector<std::string> inline_overrides;
  std::vector<std::string> files;
  for (const std::string& arg : config_args) {
    (arg.find('=') != std::string::npos ? inline_overrides : files).push_back(arg);
  }

  std::error_code ec;
  std::filesystem::path cwd = std::filesystem::current_path(ec);
  if (ec) cwd.clear();
  std::filesystem::path tree = std::filesystem::canonical(dir, ec);
  if (ec) tree.clear();
  // The files of the checkout that holds the analysed folder are the tree's,
  // whichever way they are named.
  const std::filesystem::path checkout = gitio::outermost_checkout(tree).value_or(tree);
  Layers layers;
  if (!files.empty()) {
    std::string source;
    for (const std::string& file : files) {
      const std::optional<std::filesystem::path> entry = way_into(checkout, file, cwd);
      bool refused = false;
      std::string real;
      auto text = text_if_here(file, entry, checkout, refused, real);
      if (!text.ok()) return std::move(text).error();
      if (!*text) {
        if (refused) return error::Error(refused_tree_file(file));
        return error::Error(std::generic_category().message(ENOENT)).context("reading " + text::shown_path(file));
      }
      auto table = config_from_text(file, **text);
      if (!table.ok()) return std::move(table).error();
      layers.tables.push_back(std::move(table).value());
      layers.files.push_back(source_of(file, file, cwd, entry.has_value()));
      if (!source.empty()) source += " ⊕ ";
      source += file;
    }
    layers.source = std::move(source);
  } else {
    auto found = discover(dir, cwd, tree, checkout);
    if (!found.ok()) return std::move(found).error();
    layers = std::move(found).value();
  }
  api::log_verbose(layers.source ? "config: " + text::escape_controls(*layers.source)
                                 : "config: built-in defaults (no config file found)");

  toml::table project_layers;
  for (const toml::table& layer : layers.tables) project_layers = api::deep_merge(std::move(project_layers), layer);
  std::map<std::string, toml::table> file_rules = rules_tables(project_layers);

  toml::table table = embedded_defaults();
  PathSources path_sources;
  // The paths of the built-in defaults are taken as a file's of the current
  // directory.
  note_path_sources(table, PathSource{std::string(kBuiltInDefaults), cwd}, path_sources);
  for (size_t i = 0; i < layers.tables.size(); ++i) note_path_sources(layers.tables[i], layers.files[i], path_sources);
  // Settings under a name that is no language are read by none: each is
  // warned of once the configuration is known to load, in every output mode,
  // as a gate it was meant to set is off.
  std::vector<std::string> unread_settings;
  for (size_t i = 0; i < layers.tables.size(); ++i) {
    for (std::string& line : unknown_language_tables(layers.tables[i], layers.files[i].name)) {
      unread_settings.push_back(std::move(line));
    }
  }
  for (std::string& line : unknown_language_overrides(inline_overrides)) unread_settings.push_back(std::move(line));
  // So is a key of a language table that the table is not read for.
  for (size_t i = 0; i < layers.tables.size(); ++i) {
    for (std::string& line : unknown_table_keys(layers.tables[i], layers.files[i].name)) {
      unread_settings.push_back(std::move(line));
    }
  }
  for (std::string& line : unknown_override_keys(inline_overrides)) unread_settings.push_back(std::move(line));
  for (toml::table& layer : layers.tables) table = api::deep_merge(std::move(table), std::move(layer));

  if (table.contains("plugin")) {
    return error::Error(
        "`plugin = \"x\"` is no longer supported; use `[plugins] enabled = [\"x\"]` instead (version 5.0 schema)");
  }
  auto decoded = decode_config(table);
  if (!decoded.ok()) return std::move(decoded).error().context("applying project config over the built-in defaults");
  Config config = std::move(decoded).value();

  if (auto applied = apply_config_overrides(config, inline_overrides); !applied.ok()) return std::move(applied).error();
  drop_overridden_paths(inline_overrides, path_sources);
  if (auto applied = apply_rule_overrides(config, ignore_globs, cycle_rules, thresholds); !applied.ok()) {
    return std::move(applied).error();
  }
  for (std::string& name : config.plugins.enabled) name = resolve_language_alias(name);
  rekey_lang_tables(config.plugins);

  if (auto valid = validate_lang_settings(config); !valid.ok()) return std::move(valid).error();
  if (auto valid = check_plugin_tables(config); !valid.ok()) return std::move(valid).error();
  if (layers.source) {
    if (auto version = check_schema_version(config.version, *layers.source); !version.ok()) {
      return std::move(version).error();
    }
  }
  for (const std::string& line : unread_settings) api::log_error(line);
  return ProjectConfig{std::move(config), std::move(layers.source), std::move(table), std::move(path_sources),
                       std::move(file_rules)};
}

}  // namespace cli::config
