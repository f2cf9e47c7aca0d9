/*
 * Finds the git work tree above a walked root and the repository's info/exclude file, then reads
 * that file. The steps run in order: exclude_file names the file from a `.git` entry,
 * place_exclude follows the links to the file's real folder or records why it is refused, and
 * read_exclude reads only what place_exclude settled on.
 */
#include "plugins/walker/repository.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/file/descriptor.hpp"
#include "platform/file/read.hpp"
#include "platform/file/resolve.hpp"
#include "platform/file/unlinked.hpp"
#include "platform/git/discovery.hpp"
#include "platform/git/dot_git.hpp"

namespace plugins::walker {
namespace fs = std::filesystem;

std::optional<WorkTree> enclosing_work_tree(const fs::path& root) {
  std::optional<gitio::WorkTree> found = gitio::listing_work_tree(root);
  // An empty `below` means `root` is itself the top, so its own `.git` is left for the walk to
  // meet.
  if (!found || found->below.empty()) return std::nullopt;
  return WorkTree{std::move(found->top), std::move(found->dot_git), found->below.native() + "/"};
}

std::optional<fs::path> exclude_file(const fs::path& dot_git) {
  const std::optional<fs::path> git = gitio::git_folder(dot_git);
  if (!git) return std::nullopt;
  const error::Result<fs::path> common = gitio::common_folder(*git);
  if (!common.ok()) return std::nullopt;
  return *common / "info" / "exclude";
}

ExcludePlace place_exclude(const fs::path& exclude) {
  ExcludePlace place;
  std::error_code ec;
  // A relative path is followed from the current directory; if that cannot be told, the place
  // stays empty, so it holds neither folder nor refusal and reads as no file.
  const fs::path here = exclude.is_absolute() ? fs::path("/") : fs::current_path(ec);
  if (ec) return place;
  fileio::LinkBudget budget(4096);
  const fileio::Led led = fileio::follow_links(exclude, here, budget);
  if (led.stop != fileio::Led::Stop::none) {
    place.refusal = error::Error("its links cannot be followed to a file");
    return place;
  }
  // The links lead to nothing, so there is no folder and no refusal, and read_exclude gives an
  // empty optional rather than an error.
  if (!led.what) return place;
  if (led.system) {
    place.refusal = error::Error("a link to " + led.system->path.native() + ", " + led.system->where +
                                 ", which is not read");
    return place;
  }
  if (S_ISDIR(led.what->st_mode)) {
    place.refusal = error::Error("a folder, not a file (git refuses to run with it)");
    return place;
  }
  if (!S_ISREG(led.what->st_mode)) {
    place.refusal = fileio::refusal_of_kind(led.what->st_mode);
    return place;
  }
  // If this open fails, the descriptor stays negative and read_exclude treats the file as absent.
  place.folder =
      fileio::Descriptor(::open(led.at.parent_path().c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  place.name = led.at.filename().native();
  return place;
}

error::Result<std::optional<std::string>> read_exclude(const ExcludePlace& place) {
  if (place.refusal) return *place.refusal;
  if (place.folder.get() < 0) return std::optional<std::string>();
  return fileio::read_file_at(place.folder.get(), place.name, fileio::kMaxSourceBytes);
}

}  // namespace plugins::walker
