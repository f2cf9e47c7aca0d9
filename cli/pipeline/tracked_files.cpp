#include "cli/pipeline/tracked_files.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/git/discovery.hpp"
#include "plugin-api/log.hpp"

namespace cli::pipeline {

namespace {

constexpr std::array<std::string_view, 2> kListTracked = {"ls-files", "-z"};

}  // namespace

std::optional<api::TrackedFiles> tracked_files(const std::filesystem::path& dir,
                                               std::chrono::milliseconds time_limit) {
  if (!gitio::work_tree_of(dir)) return std::nullopt;
  error::Result<std::string> listed = git_output(dir, kListTracked, time_limit);
  if (!listed.ok()) {
    api::log_info("⚠ git ls-files failed, so git's ignore rules leave out the files it tracks too: " +
                  listed.error().message());
    return std::nullopt;
  }
  api::TrackedFiles files{dir.native(), {}};
  std::string_view rest = *listed;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\0');
    if (end != 0) files.paths.emplace_back(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  // Git lists the index in its order, a path once per stage of a conflict.
  std::sort(files.paths.begin(), files.paths.end());
  files.paths.erase(std::unique(files.paths.begin(), files.paths.end()), files.paths.end());
  return files;
}

}  // namespace cli::pipeline
