#include "plugins/walker/repository.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/file/descriptor.hpp"
#include "platform/file/read.hpp"
#include "platform/file/unlinked.hpp"
#include "platform/git/discovery.hpp"
#include "platform/git/dot_git.hpp"

namespace plugins::walker {
namespace fs = std::filesystem;

std::optional<WorkTree> enclosing_work_tree(const fs::path& root) {
  std::optional<gitio::WorkTree> found = gitio::listing_work_tree(root);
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

fileio::Descriptor open_exclude_folder(const fs::path& exclude) {
  // The common folder is reached as git reaches it; its `info` folder with
  // no link followed.
  return fileio::Descriptor(::open(exclude.parent_path().c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

error::Result<std::optional<std::string>> read_exclude_at(int info) {
  struct stat st {};
  if (::fstatat(info, "exclude", &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(st.st_mode) || S_ISDIR(st.st_mode)) {
    return std::optional<std::string>();
  }
  return fileio::read_file_at(info, "exclude", fileio::kMaxSourceBytes);
}

}  // namespace plugins::walker
