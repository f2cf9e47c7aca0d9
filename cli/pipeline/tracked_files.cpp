#include "cli/pipeline/tracked_files.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/git/discovery.hpp"
#include "plugin-api/log.hpp"

namespace cli::pipeline {

namespace {

constexpr std::array<std::string_view, 2> kListTracked = {"ls-files", "-z"};

}  // namespace

std::optional<api::TrackedFiles> tracked_files(const std::filesystem::path& dir,
                                               std::chrono::milliseconds time_limit) {
  const std::optional<gitio::WorkTree> work_tree = gitio::listing_work_tree(dir);
  if (!work_tree) return std::nullopt;
  // From the top, the index's paths below the folder, whatever its name
  // holds (a pattern git reads literally), relative to the top.
  std::string below;
  std::string pathspec;
  std::vector<std::string_view> folder;
  if (!work_tree->below.empty()) {
    below = work_tree->below.native() + "/";
    pathspec = ":(literal)" + below;
    folder = {"--", pathspec};
  }
  error::Result<std::string> listed = git_output(work_tree->top, kListTracked, time_limit, folder);
  if (!listed.ok()) {
    api::log_info("⚠ git ls-files failed, so git's ignore rules leave out the files it tracks too: " +
                  listed.error().message());
    return std::nullopt;
  }
  api::TrackedFiles files{dir.native(), {}};
  std::string_view rest = *listed;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\0');
    const std::string_view path = rest.substr(0, end);
    if (path.size() > below.size() && path.starts_with(below)) files.paths.emplace_back(path.substr(below.size()));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  // Git lists the index in its order, a path once per stage of a conflict.
  std::sort(files.paths.begin(), files.paths.end());
  files.paths.erase(std::unique(files.paths.begin(), files.paths.end()), files.paths.end());
  return files;
}

}  // namespace cli::pipeline
