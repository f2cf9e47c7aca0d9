/*
 * Writes the full configuration dump for report --export-full-config. export_full_config loads the
 * project configuration for the input folder, and full_config_text puts each registered plugin's
 * base table under languages beside that project table under project, serialises it and prefixes a
 * comment header. write_file stores the text, and a success line naming the plugins is logged
 * last. A failure at any step returns as an error and stops the steps after it.
 */
#include "cli/config/export.hpp"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "cli/commands.hpp"
#include "cli/config/load.hpp"
#include "platform/text/escape.hpp"
#include "platform/toml/document.hpp"
#include "plugin-api/log.hpp"
#include "plugin-api/registry.hpp"

namespace cli::config {

namespace {

// Shown in the header when the loader reports no source file.
constexpr std::string_view kNoConfig = "built-in defaults (no project config file found)";

// The header's account of the `languages` tables: where a project overrides
// their keys, and which keys it can. A project's [plugins.<lang>] and
// [plugins.base] tables reach the keys that the plugin's operations read from
// the table they are handed (the levels' schema tables, the metric
// descriptions of [specs], the principles' documentation links, the markers
// of detection, and what the C-family and ECMAScript walks read); every other
// key is read from the built-in table alone: the dialects, the Rust lookups
// and the other structure builders never see the project's tables.
constexpr std::string_view kLanguagesNote =
    "# [languages.<lang>]    = static base config for each registered language.\n"
    "#                         A project overrides its keys under [plugins.<lang>] ([plugins.base] for\n"
    "#                         every language), and only these; any other key is fixed, a value set for\n"
    "#                         it is ignored:\n"
    "#                           every language     edge_kinds, node_attributes\n"
    "#                           all but md         node_kinds, specs, doc_base, doc_lang, doc_overrides\n"
    "#                           c, cpp             extensions, skip_dirs, test_dirs, test_suffixes, include_dirs,\n"
    "#                                              ids, structure, source_extensions (`.h` is C's unless the\n"
    "#                                              tree's C++ sources outnumber its C sources and neither\n"
    "#                                              lists `extensions`)\n"
    "#                           go, python, rust   detect_markers\n"
    "#                           js, ts             detect_markers, extensions\n"
    "#                           ts                 resolution_order\n"
    "#                           rust               edge_attributes, attribute_groups\n"
    "#                         (`extensions` of any language also counts where two active languages claim\n"
    "#                         one; ignore, rules, metrics, levels, report and principles there are the\n"
    "#                         project's own settings, not overrides of these tables)\n";

error::Result<void> write_file(const std::filesystem::path& path, std::string_view text) {
  auto failure = [&](int code) {
    return error::Error(std::generic_category().message(code)).context("writing " + text::shown_path(path));
  };
  // errno is cleared first so that a stale value is not read after a failing call that left it
  // alone.
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return failure(errno);
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // The write's error code is taken before fclose, which may change errno; EIO covers a failure
  // that set none.
  const int code = written ? 0 : (errno ? errno : EIO);
  // The file is closed either way; a close failure is reported only when the write succeeded,
  // otherwise the write's own code is.
  if (std::fclose(file) != 0 && written) return failure(errno ? errno : EIO);
  if (!written) return failure(code);
  return {};
}

}  // namespace

error::Result<std::string> full_config_text(const toml::table& project, const std::optional<std::string>& source) {
  toml::table languages;
  for (const api::LanguagePlugin* plugin : api::registered_plugins()) {
    // Two plugins of one name keep the first one's table.
    if (!languages.contains(plugin->name())) languages.insert(plugin->name(), plugin->config());
  }
  toml::table document;
  document.insert("languages", std::move(languages));
  document.insert("project", project);

  std::string body;
  // Serialisation failure comes back as an exception; it is turned into an error with context
  // instead of escaping.
  try {
    body = tomlio::write(document);
  } catch (const std::exception& err) {
    return error::Error(err.what()).context("serializing full config");
  }
  std::string text;
  text += "# vorlix — full effective configuration (diagnostic dump).\n";
  // With a source, the header names it after the built-in defaults; without one, kNoConfig.
  text += "# [project]             = " + (source ? "built-in defaults ⊕ " + *source : std::string(kNoConfig)) + "\n";
  text += kLanguagesNote;
  text += "# Human-facing reference dump; not directly reusable as a single --config.\n";
  text += "\n";
  text += body;
  return text;
}

error::Result<void> export_full_config(const AnalyzeArgs& analyze, const std::filesystem::path& path) {
  std::error_code ec;
  // An input that cannot be made canonical is passed to the loader unchanged.
  std::filesystem::path dir = std::filesystem::canonical(analyze.input, ec);
  if (ec) dir = analyze.input;

  auto loaded = load_project_config(dir, analyze.config, analyze.ignore_paths, {}, {});
  if (!loaded.ok()) return std::move(loaded).error().context("configuration error");

  auto text = full_config_text(loaded->table, loaded->source);
  if (!text.ok()) return std::move(text).error();
  // The file is written before the log line, so a failed write logs nothing.
  if (auto written = write_file(path, *text); !written.ok()) return written;

  const auto plugins = api::registered_plugins();
  std::string names;
  // Names are joined with ", " in registration order.
  for (const api::LanguagePlugin* plugin : plugins) {
    if (!names.empty()) names += ", ";
    names += plugin->name();
  }
  api::log_info("✓ wrote full config (" + std::to_string(plugins.size()) + " languages: " + names + ") to " +
                text::shown_path(path));
  return {};
}

}  // namespace cli::config

namespace cli {

// Takes its arguments by value, as commands.hpp declares, and passes them on by reference.
error::Result<void> run_export_full_config(AnalyzeArgs analyze, std::filesystem::path path) {
  return config::export_full_config(analyze, path);
}

}  // namespace cli
