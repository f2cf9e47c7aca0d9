#include "plugins/walker/repository.hpp"

#include "platform/git/discovery.hpp"
#include "platform/git/dot_git.hpp"

namespace plugins::walker {
namespace fs = std::filesystem;

std::optional<WorkTree> enclosing_work_tree(const fs::path& root) {
  std::optional<gitio::WorkTree> found = gitio::work_tree_of(root);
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

}  // namespace plugins::walker
