#include "cli/report/git_folder.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/file/descriptor.hpp"
#include "platform/git/dot_git.hpp"
#include "platform/git/layout.hpp"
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

Holding git_folder_holding(const fileio::Way& way) {
  if (way.folder.get() < 0) return std::optional<fs::path>();
  fileio::Descriptor held(::fcntl(way.folder.get(), F_DUPFD_CLOEXEC, 0));
  fs::path at = way.folder_path;
  struct stat here {};
  while (held.get() >= 0 && ::fstat(held.get(), &here) == 0) {
    auto git = gitio::is_git_folder(held.get());
    if (!git.ok()) {
      return std::move(git).error().context("the folder " + text::shown_path(at) +
                                            " holds a HEAD git accepts, but its common folder cannot be told");
    }
    if (*git) return std::optional<fs::path>(at);
    fileio::Descriptor above(::openat(held.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat up {};
    // "/" is its own parent.
    if (above.get() < 0 || ::fstat(above.get(), &up) != 0 || (up.st_dev == here.st_dev && up.st_ino == here.st_ino)) {
      break;
    }
    held = std::move(above);
    at = at.parent_path();
  }
  return std::optional<fs::path>();
}

}  // namespace cli::report
