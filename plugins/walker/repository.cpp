#include "plugins/walker/repository.hpp"

#include "plugins/walker/files.hpp"
#include "platform/git/dot_git.hpp"

#include <system_error>

namespace plugins::walker {
namespace fs = std::filesystem;

std::optional<WorkTree> enclosing_work_tree(const fs::path& root) {
  std::error_code ec;
  const fs::path canonical = fs::canonical(root, ec);
  if (ec || canonical == canonical.parent_path()) return std::nullopt;
  std::string prefix;
  fs::path child = canonical;
  for (fs::path dir = canonical.parent_path();; dir = dir.parent_path()) {
    prefix = child.filename().string() + "/" + prefix;
    if (entry_exists(dir / ".git")) return WorkTree{dir, dir / ".git", prefix};
    if (dir == dir.parent_path()) return std::nullopt;
    child = dir;
  }
}

std::optional<fs::path> exclude_file(const fs::path& dot_git) {
  const std::optional<fs::path> git = gitio::git_folder(dot_git);
  if (!git) return std::nullopt;
  const error::Result<fs::path> common = gitio::common_folder(*git);
  if (!common.ok()) return std::nullopt;
  return *common / "info" / "exclude";
}

}  // namespace plugins::walker
