#include "cli/report/configured_paths.hpp"

#include <fcntl.h>

#include <climits>
#include <string>

#include "cli/report/artifact_kinds.hpp"
#include "cli/report/git_folder.hpp"
#include "platform/file/descriptor.hpp"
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

// Whether a path of `source` is held to the stricter rule of the tree's own
// configuration: one the tree chose.
bool tree_chosen(const config::PathSource& source) { return source.tree_rule() || source.built_in(); }

// Why the existing regular file `name` of the folder held open may not be
// replaced by an artifact of the kind, or nothing when it holds one. Opened
// without following a link or blocking. A file that holds an empty array
// alone, the empty Code Quality report of any tool, holds nothing to lose:
// a Code Quality report replaces it, whoever wrote it.
std::optional<std::string> refused_file(const fileio::Placement& place, std::string_view kind) {
  const fileio::Descriptor file(
      ::openat(place.way.folder.get(), place.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (holds_artifact(file.get(), kind)) return std::nullopt;
  if (kind == "codequality" && holds_empty_array(file.get())) return std::nullopt;
  return "names an existing file that holds no " + std::string(artifact_name(kind)) + " of this program written before";
}

// What is at a destination that a tree's configuration may not replace, or
// nothing when it may write there: nothing yet, the null device, or a file
// holding an artifact of the kind. The path is the one quoted before.
std::optional<std::string> refused_entry(const fileio::Placement& place, std::string_view kind) {
  switch (place.destination.itself.kind) {
    case fileio::EntryKind::none:
    case fileio::EntryKind::null_device:
      return std::nullopt;
    case fileio::EntryKind::regular:
      return refused_file(place, kind);
    case fileio::EntryKind::link:
      return std::string("names a symbolic link");
    case fileio::EntryKind::directory:
      return std::string("names a folder");
    case fileio::EntryKind::other:
      break;
  }
  return std::string("names something that is no regular file");
}

// The stricter rule of the tree's own configuration and the defaults.
error::Result<void> check_tree_path(const ArtifactPath& a, const ArtifactTarget& target, const config::PathSource& source,
                                    const config::PathRoots& roots, bool names_final) {
  const fileio::Placement& place = *target.place;
  const fileio::Destination& d = place.destination;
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
  // A git folder known by what it holds, wherever it lies: the folder the
  // file goes into, or one above it.
  if (git.ok() && !*git) git = git_folder_holding(place.way);
  if (!git.ok()) {
    return error::Error(said + " may lie in a git folder: " + git.error().message() + "; " + std::string(who) +
                        " may write no artifact where that cannot be told" + instead);
  }
  if (*git) {
    return error::Error(said + " leads inside the git folder " + text::shown_path(**git) +
                        ", which git reads and runs; " + std::string(who) + " may write no artifact there" + instead);
  }
  if (!names_final && !template_names_final(written)) return {};
  const std::string rule =
      "; " + std::string(who) + " may only create a new file or replace an artifact of its kind written before" + instead;
  if (const auto refused = refused_entry(place, a.kind)) return error::Error(said + " " + *refused + rule);
  return {};
}

// A name or a path the system cannot take, said before the analysis rather
// than after it.
error::Result<void> check_length(const ArtifactTarget& target) {
  const fileio::Placement& place = *target.place;
  std::string why;
  if (const auto name = place.name_too_long()) {
    why = "a name of " + std::to_string(name->size()) + " bytes, where the file system takes at most " +
          std::to_string(place.name_max);
  } else if (fileio::path_too_long(target.path)) {
    why = "a path of " + std::to_string(target.path.size()) + " bytes, where the system takes at most " +
          std::to_string(PATH_MAX - 1);
  } else {
    return {};
  }
  return error::Error("File name too long (" + why + ")")
      .context("writing " + std::string(target.kind) + " to " + text::escape_controls(target.path));
}

}  // namespace

error::Result<std::vector<ArtifactTarget>> place_artifacts(std::span<const ArtifactPath> artifacts,
                                                           const config::PathSources& sources,
                                                           const config::PathRoots& roots, bool names_final) {
  std::vector<ArtifactTarget> targets;
  targets.reserve(artifacts.size());
  for (const ArtifactPath& a : artifacts) {
    ArtifactTarget target = target_of(a.kind, a.path, roots.cwd);
    if (target.to_stdout()) {
      targets.push_back(std::move(target));
      continue;
    }
    const auto source = sources.output.find(std::string(a.kind));
    const bool configured = !a.typed && !target.to_null_device() && source != sources.output.end();
    if (configured) {
      auto confined = config::check_configured_destination(target.place->destination, a.path,
                                                           a.written.empty() ? a.path : a.written, roots,
                                                           config::output_path_key(a.kind, source->second));
      target.tree_named = tree_chosen(source->second);
      if (confined.ok() && target.tree_named) confined = check_tree_path(a, target, source->second, roots, names_final);
      if (!confined.ok()) return std::move(confined).error().context("configuration error");
    }
    if (auto fits = check_length(target); !fits.ok()) return std::move(fits).error();
    targets.push_back(std::move(target));
  }
  if (auto distinct = refuse_shared_paths(targets); !distinct.ok()) return std::move(distinct).error();
  return targets;
}

}  // namespace cli::report
