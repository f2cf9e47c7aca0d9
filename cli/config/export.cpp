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

constexpr std::string_view kNoConfig = "built-in defaults (no project config file found)";

error::Result<void> write_file(const std::filesystem::path& path, std::string_view text) {
  auto failure = [&](int code) {
    return error::Error(std::generic_category().message(code)).context("writing " + text::shown_path(path));
  };
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return failure(errno);
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  const int code = written ? 0 : (errno ? errno : EIO);
  if (std::fclose(file) != 0 && written) return failure(errno ? errno : EIO);
  if (!written) return failure(code);
  return {};
}

}  // namespace

error::Result<std::string> full_config_text(const toml::table& project, std::string_view provenance) {
  toml::table languages;
  for (const api::LanguagePlugin* plugin : api::registered_plugins()) {
    if (!languages.contains(plugin->name())) languages.insert(plugin->name(), plugin->config());
  }
  toml::table document;
  document.insert("languages", std::move(languages));
  document.insert("project", project);

  std::string body;
  try {
    body = tomlio::write(document);
  } catch (const std::exception& err) {
    return error::Error(err.what()).context("serializing full config");
  }
  std::string text;
  text += "# vorlix — full effective configuration (diagnostic dump).\n";
  text += "# [project]             = built-in defaults ⊕ " + std::string(provenance) + "\n";
  text += "# [languages.<lang>]    = static base config for each registered language\n";
  text += "#                         (every key you can override in [languages.<lang>])\n";
  text += "# Human-facing reference dump; not directly reusable as a single --config.\n";
  text += "\n";
  text += body;
  return text;
}

error::Result<void> export_full_config(const AnalyzeArgs& analyze, const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::canonical(analyze.input, ec);
  if (ec) dir = analyze.input;

  auto loaded = load_project_config(dir, analyze.config, analyze.ignore_paths, {}, {});
  if (!loaded.ok()) return std::move(loaded).error().context("configuration error");

  auto text = full_config_text(loaded->table, loaded->source ? *loaded->source : std::string(kNoConfig));
  if (!text.ok()) return std::move(text).error();
  if (auto written = write_file(path, *text); !written.ok()) return written;

  const auto plugins = api::registered_plugins();
  std::string names;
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

error::Result<void> run_export_full_config(AnalyzeArgs analyze, std::filesystem::path path) {
  return config::export_full_config(analyze, path);
}

}  // namespace cli
