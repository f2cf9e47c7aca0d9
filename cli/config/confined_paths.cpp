#include "cli/config/confined_paths.hpp"

#include <sys/stat.h>

#include "platform/file/resolve.hpp"
#include "platform/text/escape.hpp"
#include "platform/toml/decode.hpp"

namespace cli::config {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kLanguagesPrefix = "templates.languages.";

// An existing entry that is neither a regular file nor a folder.
bool is_special_entry(const fs::path& resolved) {
  struct stat st {};
  return ::stat(resolved.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

}  // namespace

void note_path_sources(const toml::table& layer, std::string_view source, PathSources& sources) {
  if (const toml::table* output = layer["output"].as_table()) {
    for (auto&& [format, artifact] : *output) {
      if (artifact.is_table() && artifact.as_table()->get_as<std::string>("path")) {
        sources.output.insert_or_assign(std::string(format.str()), std::string(source));
      }
    }
  }
  const toml::table* templates = layer["templates"].as_table();
  if (!templates) return;
  if (templates->get_as<std::string>("prompt")) sources.prompt = std::string(source);
  const toml::table* languages = templates->get_as<toml::table>("languages");
  if (!languages) return;
  for (auto&& [lang, ids] : *languages) {
    const toml::table* files = ids.as_table();
    if (!files) continue;
    for (auto&& [id, file] : *files) {
      if (file.is_string()) sources.languages[std::string(lang.str())].insert_or_assign(std::string(id.str()), std::string(source));
    }
  }
}

void drop_overridden_paths(std::span<const std::string> inline_overrides, PathSources& sources) {
  for (const std::string& given : inline_overrides) {
    const std::string_view key = std::string_view(given).substr(0, given.find('='));
    if (key == "output.json.path") sources.output.erase("json");
    if (key == "output.html.path") sources.output.erase("html");
    if (key == "templates.prompt") sources.prompt.reset();
    if (key.starts_with(kLanguagesPrefix)) {
      const std::string_view rest = key.substr(kLanguagesPrefix.size());
      const size_t dot = rest.find('.');
      if (dot == std::string_view::npos) continue;
      const auto lang = sources.languages.find(std::string(rest.substr(0, dot)));
      if (lang != sources.languages.end()) lang->second.erase(std::string(rest.substr(dot + 1)));
    }
  }
}

error::Result<void> check_configured_path(std::string_view path, const PathRoots& roots, const PathKey& key) {
  const std::optional<fs::path> resolved = fileio::resolve_links(fs::path(path), roots.cwd);
  if (resolved && (fileio::is_within(*resolved, roots.cwd) || fileio::is_within(*resolved, roots.tree) ||
                   is_special_entry(*resolved))) {
    return {};
  }
  std::string message = key.shown + " " + tomlio::quoted(path) + " from " + text::escape_controls(key.source);
  message += resolved ? " leads to " + text::shown_path(*resolved) + ", outside"
                      : " leads nowhere (its symbolic links loop), not inside";
  message += " the current directory and the analysed tree; a configuration file may only name paths inside them:"
             " give this one on the command line instead (" +
             key.choose + ")";
  return error::Error(std::move(message));
}

PathKey output_path_key(std::string_view format, std::string_view source) {
  const std::string name(format);
  std::string choose = "--output." + name + ".path PATH";
  // Only these two paths have an inline override.
  if (format == "json" || format == "html") choose += ", or --config output." + name + ".path=PATH";
  return PathKey{"[output." + name + "] path", std::string(source), std::move(choose)};
}

error::Result<void> check_prompt_path(const std::optional<std::string>& prompt, const PathSources& sources,
                                      const PathRoots& roots) {
  if (!prompt || !sources.prompt) return {};
  return check_configured_path(*prompt, roots,
                               PathKey{"[templates] prompt", *sources.prompt, "--config templates.prompt=PATH"});
}

error::Result<void> check_language_template_paths(
    const std::map<std::string, std::map<std::string, std::string>>& languages, const PathSources& sources,
    const PathRoots& roots) {
  for (const auto& [lang, files] : sources.languages) {
    const auto configured = languages.find(lang);
    if (configured == languages.end()) continue;
    for (const auto& [id, source] : files) {
      const auto file = configured->second.find(id);
      if (file == configured->second.end()) continue;
      const std::string key = text::escape_controls(lang) + "." + text::escape_controls(id);
      auto confined = check_configured_path(
          file->second, roots,
          PathKey{"[templates.languages." + text::escape_controls(lang) + "] " + text::escape_controls(id), source,
                  "--config templates.languages." + key + "=PATH"});
      if (!confined.ok()) return confined;
    }
  }
  return {};
}

}  // namespace cli::config
