#include "cli/report/git_folder.hpp"

#include "platform/file/resolve.hpp"
#include "platform/git/dot_git.hpp"
#include "platform/text/escape.hpp"

namespace cli::report {

namespace {

namespace fs = std::filesystem;

using Holding = error::Result<std::optional<fs::path>>;

// The git folder that the `.git` entry of `dir` makes, when `place` lies in
// it: a folder (or a link to one) is one, a file names one ("gitdir: "),
// and either may name a common folder ("commondir"), read as git reads
// them (platform/git/dot_git.hpp). A common folder that cannot be told
// (its `commondir` cannot be read, or is larger than git writes one) is an
// error: `place` may lie in it.
Holding holding_via(const fs::path& dir, const fs::path& place) {
  const std::optional<fs::path> git = gitio::git_folder(dir / ".git");
  if (!git) return std::optional<fs::path>();
  if (fileio::is_within(place, *git)) return git;
  auto common = gitio::common_folder(*git);
  if (!common.ok()) {
    return std::move(common).error().context("the common folder of the git folder " + text::shown_path(*git) +
                                              " cannot be told");
  }
  if (fileio::is_within(place, *common)) return std::optional<fs::path>(std::move(*common));
  return std::optional<fs::path>();
}

}  // namespace

Holding git_folder_holding(const fs::path& place, std::span<const fs::path> repositories) {
  fs::path prefix;
  for (const fs::path& name : place) {
    prefix /= name;
    if (name == ".git") return std::optional<fs::path>(prefix);
  }
  const auto above = [&](const fs::path& start) -> Holding {
    for (fs::path dir = start; !dir.empty(); dir = dir.parent_path()) {
      Holding git = holding_via(dir, place);
      if (!git.ok() || *git) return git;
      if (dir == dir.parent_path()) break;
    }
    return std::optional<fs::path>();
  };
  if (Holding git = above(place.parent_path()); !git.ok() || *git) return git;
  for (const fs::path& start : repositories) {
    if (Holding git = above(start); !git.ok() || *git) return git;
  }
  return std::optional<fs::path>();
}

}  // namespace cli::report
