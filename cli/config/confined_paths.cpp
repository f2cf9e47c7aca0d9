#include "cli/config/confined_paths.hpp"

#include "platform/file/destination.hpp"
#include "platform/file/resolve.hpp"
#include "platform/text/escape.hpp"

namespace cli::config {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kLanguagesPrefix = "templates.languages.";

// The path in double quotes, its control characters escaped.
std::string quoted_shown(std::string_view path) { return "\"" + text::escape_controls(path) + "\""; }

bool leads_inside(const fileio::Destination& d, const PathRoots& roots, const fs::path& folder) {
  if (!d.leads_to) return false;
  if (fileio::is_within(*d.leads_to, folder) || fileio::is_within(*d.leads_to, roots.tree)) return true;
  // A device, a pipe or a socket: the readers and writers refuse it, but
  // for the null device, which drops an artifact.
  const fileio::EntryKind there = d.target.kind;
  return there == fileio::EntryKind::null_device || there == fileio::EntryKind::other;
}

// "the folder that holds that file (F) and the analysed tree (T)", each
// folder once.
std::string allowed_places(const fs::path& folder, const fs::path& tree) {
  if (!tree.empty() && tree == folder) {
    return "the analysed tree (" + text::shown_path(tree) + "), which holds that file";
  }
  std::string places = "the folder that holds that file (" + text::shown_path(folder) + ")";
  if (tree.empty()) return places;
  return places + " and the analysed tree (" + text::shown_path(tree) + ")";
}

// The refusal of a path of the built-in defaults, `d`: the `.vorlix` folder
// of the current directory is a link to another place. The link is named as
// the path resolved it (the first on its way); where it leads is not said:
// a link's text is no business of the error.
error::Error refuse_default_path(const fileio::Destination& d, std::string_view path, const PathRoots& roots,
                                 const PathKey& key) {
  fs::path part(path);
  if (d.first_link && fileio::is_within(*d.first_link, roots.cwd)) part = d.first_link->lexically_relative(roots.cwd);
  std::string message = quoted_shown(part.native()) + " in the current directory (" + text::shown_path(roots.cwd) +
                        ")" +
                        (d.leads_to ? std::string(" leads outside it")
                                    : std::string(" leads nowhere (its symbolic links loop), not inside it"));
  if (!roots.tree.empty() && roots.tree != roots.cwd) message += " and the analysed tree";
  message += "; the built-in defaults keep their artifacts only there: remove that link, or give the path on the "
             "command line instead (" +
             key.choose + ")";
  return error::Error(std::move(message));
}

}  // namespace

void note_path_sources(const toml::table& layer, const PathSource& source, PathSources& sources) {
  if (const toml::table* output = layer["output"].as_table()) {
    for (auto&& [format, artifact] : *output) {
      if (artifact.is_table() && artifact.as_table()->get_as<std::string>("path")) {
        sources.output.insert_or_assign(std::string(format.str()), source);
      }
    }
  }
  const toml::table* templates = layer["templates"].as_table();
  if (!templates) return;
  if (templates->get_as<std::string>("prompt")) sources.prompt = source;
  const toml::table* languages = templates->get_as<toml::table>("languages");
  if (!languages) return;
  for (auto&& [lang, ids] : *languages) {
    const toml::table* files = ids.as_table();
    if (!files) continue;
    for (auto&& [id, file] : *files) {
      if (file.is_string()) sources.languages[std::string(lang.str())].insert_or_assign(std::string(id.str()), source);
    }
  }
}

PathSource file_source(std::string name, const fs::path& file, const fs::path& cwd) {
  // The folder part of the name is followed as the system would; the file's
  // own name, which may be a link to a file elsewhere, is not.
  const fs::path absolute = file.is_absolute() ? file : cwd / file;
  return PathSource{std::move(name), fileio::resolve_links(absolute.parent_path(), cwd).value_or(fs::path())};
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

error::Result<void> check_configured_path(std::string_view path, std::string_view written, const PathRoots& roots,
                                          const PathKey& key) {
  return check_configured_destination(fileio::destination(fs::path(path), roots.cwd), path, written, roots, key);
}

error::Result<void> check_configured_destination(const fileio::Destination& d, std::string_view path,
                                                 std::string_view written, const PathRoots& roots,
                                                 const PathKey& key) {
  if (leads_inside(d, roots, key.source.folder)) return {};
  if (key.source.built_in() && d.nowhere != fileio::Nowhere::nul) return refuse_default_path(d, path, roots, key);
  std::string message = key.shown + " " + quoted_shown(written) + " from " + text::escape_controls(key.source.name);
  if (d.nowhere == fileio::Nowhere::nul) {
    return error::Error(std::move(message) + " holds a NUL character (\\x00), which no path can hold");
  }
  // Where it leads is not said: the path may name a link of the runner's,
  // whose text is none of the file's business.
  message += d.leads_to ? " leads outside " : " leads nowhere (its symbolic links loop), not inside ";
  message += allowed_places(key.source.folder, roots.tree);
  message += "; a configuration file may only name paths inside the folder that holds it or the analysed tree";
  // A relative path is taken from the current directory: when the run starts
  // elsewhere than in the file's folder, where the path would stay inside,
  // running from that folder is the way.
  const fs::path written_path(path);
  if (written_path.is_relative() && !key.source.folder.empty() && key.source.folder != roots.cwd &&
      leads_inside(fileio::destination(written_path, key.source.folder), roots, key.source.folder)) {
    message += ", and a relative path is taken from the current directory (" + text::shown_path(roots.cwd) +
               "): run vorlix from the folder that holds the file (" + text::shown_path(key.source.folder) +
               "), or give this path on the command line instead (" + key.choose + ")";
  } else {
    message += ": give this one on the command line instead (" + key.choose + ")";
  }
  return error::Error(std::move(message));
}

PathKey output_path_key(std::string_view format, const PathSource& source) {
  const std::string name(format);
  std::string choose = "--output." + name + ".path PATH";
  // Only these two paths have an inline override.
  if (format == "json" || format == "html") choose += ", or --config output." + name + ".path=PATH";
  return PathKey{"[output." + name + "] path", source, std::move(choose)};
}

error::Result<void> check_prompt_path(const std::optional<std::string>& prompt, const PathSources& sources,
                                      const PathRoots& roots) {
  if (!prompt || !sources.prompt) return {};
  return check_configured_path(*prompt, *prompt, roots,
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
          file->second, file->second, roots,
          PathKey{"[templates.languages." + text::escape_controls(lang) + "] " + text::escape_controls(id), source,
                  "--config templates.languages." + key + "=PATH"});
      if (!confined.ok()) return confined;
    }
  }
  return {};
}

}  // namespace cli::config
