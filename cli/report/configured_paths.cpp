#include "cli/report/configured_paths.hpp"

#include <string>

#include "cli/report/artifact_kinds.hpp"
#include "cli/report/artifacts.hpp"
#include "cli/report/git_folder.hpp"
#include "platform/file/destination.hpp"
#include "platform/text/escape.hpp"

namespace cli::report {

namespace {

namespace fs = std::filesystem;

// What a kind word's artifact is called in a message.
std::string_view artifact_name(std::string_view kind) {
  if (kind == "json") return "JSON snapshot";
  if (kind == "html") return "report page";
  if (kind == "sarif") return "SARIF log";
  if (kind == "codequality") return "Code Quality report";
  return kind;
}

bool template_names_final(std::string_view written) {
  return written.find("{ts}") == std::string_view::npos && written.find("{git-hash") == std::string_view::npos;
}

// What is at a destination that a tree's configuration may not replace, or
// nothing when it may write there: nothing yet, the null device, or a file
// holding an artifact of the kind.
std::optional<std::string> refused_entry(const fileio::Destination& d, std::string_view kind) {
  const std::string where = " (" + text::shown_path(d.leads_to ? *d.leads_to : d.lexical) + ")";
  switch (d.itself.kind) {
    case fileio::EntryKind::none:
    case fileio::EntryKind::null_device:
      return std::nullopt;
    case fileio::EntryKind::regular:
      if (holds_artifact(d.leads_to.value_or(d.lexical), kind)) return std::nullopt;
      return "names an existing file" + where + " that holds no " + std::string(artifact_name(kind)) +
             " written before";
    case fileio::EntryKind::link:
      return "names a symbolic link" + where;
    case fileio::EntryKind::directory:
      return "names a folder" + where;
    case fileio::EntryKind::other:
      break;
  }
  return "names something that is no regular file" + where;
}

// The stricter rule of the tree's own configuration and the defaults.
error::Result<void> check_tree_path(const ArtifactPath& a, const config::PathSource& source,
                                    const config::PathRoots& roots, bool names_final) {
  const fileio::Destination d = fileio::destination(fs::path(a.path), roots.cwd);
  const config::PathKey key = config::output_path_key(a.kind, source);
  const std::string written = a.written.empty() ? a.path : a.written;
  const std::string said = key.shown + " " + text::quoted(written) + " from " + text::escape_controls(source.name);
  const std::string instead = ": give this path on the command line instead (" + key.choose + ")";
  const std::string_view who = source.built_in() ? "the built-in defaults"
                               : source.of_tree  ? "a configuration file of the analysed tree or its checkout"
                                                 : "a configuration found in the tree or the current directory";
  // A `.git` on the way as the path is written counts too, wherever its
  // links lead.
  const fs::path repositories[] = {roots.tree, source.folder, roots.cwd};
  auto git = git_folder_holding(d.lexical);
  if (git.ok() && !*git && d.leads_to) git = git_folder_holding(*d.leads_to, repositories);
  if (!git.ok()) {
    return error::Error(said + " leads to " + text::shown_path(d.leads_to.value_or(d.lexical)) +
                        ", which may lie in a git folder: " + git.error().message() + "; " + std::string(who) +
                        " may write no artifact where that cannot be told" + instead);
  }
  if (*git) {
    return error::Error(said + " leads to " + text::shown_path(d.leads_to.value_or(d.lexical)) +
                        ", inside the git folder " + text::shown_path(**git) + ", which git reads and runs; " +
                        std::string(who) + " may write no artifact there" + instead);
  }
  if (!names_final && !template_names_final(written)) return {};
  if (const auto refused = refused_entry(d, a.kind)) {
    return error::Error(said + " " + *refused + "; " + std::string(who) +
                        " may only create a new file or replace an artifact of its kind written before" + instead);
  }
  return {};
}

}  // namespace

error::Result<void> check_configured_artifacts(std::span<const ArtifactPath> artifacts,
                                               const config::PathSources& sources, const config::PathRoots& roots,
                                               bool names_final) {
  for (const ArtifactPath& a : artifacts) {
    if (a.typed || a.path == "stdout" || a.path == "-" || is_null_device(a.path)) continue;
    const auto source = sources.output.find(std::string(a.kind));
    if (source == sources.output.end()) continue;
    auto confined = config::check_configured_path(a.path, a.written.empty() ? a.path : a.written, roots,
                                                  config::output_path_key(a.kind, source->second));
    if (confined.ok() && (source->second.tree_rule() || source->second.built_in())) {
      confined = check_tree_path(a, source->second, roots, names_final);
    }
    if (!confined.ok()) return std::move(confined).error().context("configuration error");
  }
  return {};
}

}  // namespace cli::report
