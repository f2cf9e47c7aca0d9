#include "plugins/walker/repository.hpp"

#include "platform/file/lexical.hpp"
#include "platform/git/discovery.hpp"
#include "platform/git/dot_git.hpp"

#include <system_error>

namespace plugins::walker {
namespace fs = std::filesystem;

std::optional<WorkTree> enclosing_work_tree(const fs::path& root) {
  std::optional<gitio::WorkTree> found = gitio::work_tree_of(root);
  if (!found) return std::nullopt;
  std::error_code ec;
  const fs::path canonical = fs::canonical(root, ec);
  if (ec) return std::nullopt;
  const std::optional<fs::path> below = fileio::relative_within(canonical, found->top);
  if (!below || below->empty()) return std::nullopt;
  return WorkTree{std::move(found->top), std::move(found->dot_git), below->native() + "/"};
}

std::optional<fs::path> exclude_file(const fs::path& dot_git) {
  const std::optional<fs::path> git = gitio::git_folder(dot_git);
  if (!git) return std::nullopt;
  const error::Result<fs::path> common = gitio::common_folder(*git);
  if (!common.ok()) return std::nullopt;
  return *common / "info" / "exclude";
}

}  // namespace plugins::walker
