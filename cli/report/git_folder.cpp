#include "cli/report/git_folder.hpp"

#include <string>
#include <string_view>

#include "platform/file/destination.hpp"
#include "platform/file/read.hpp"
#include "platform/file/resolve.hpp"

namespace cli::report {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kGitFileBytes = 4096;

// The first line of a small regular file, without its line end; none when
// it cannot be read.
std::optional<std::string> first_line(const fs::path& file) {
  auto read = fileio::read_regular_file(file, kGitFileBytes);
  if (!read.ok() || !*read) return std::nullopt;
  std::string line = std::move(**read);
  line.erase(std::min(line.find('\n'), line.size()));
  if (line.ends_with('\r')) line.pop_back();
  return line;
}

// The folder a path written in a file of `folder` names, links followed.
std::optional<fs::path> named_folder(std::string_view written, const fs::path& folder) {
  if (written.empty()) return std::nullopt;
  return fileio::resolve_links(fs::path(written), folder);
}

// The git folder that the `.git` entry of `dir` makes, when `place` lies in
// it: a folder (or a link to one) is one, a file names one ("gitdir: "),
// and either may name a common folder ("commondir").
std::optional<fs::path> holding_via(const fs::path& dir, const fs::path& place) {
  const fs::path entry = dir / ".git";
  std::optional<fs::path> git;
  switch (fileio::entry_at(entry, fileio::Follow::yes).kind) {
    case fileio::EntryKind::directory:
      git = fileio::resolve_links(entry, dir);
      break;
    case fileio::EntryKind::regular: {
      constexpr std::string_view kGitDir = "gitdir: ";
      const auto line = first_line(entry);
      if (line && line->starts_with(kGitDir)) git = named_folder(std::string_view(*line).substr(kGitDir.size()), dir);
      break;
    }
    default:
      break;
  }
  if (!git) return std::nullopt;
  if (fileio::is_within(place, *git)) return git;
  if (const auto common = first_line(*git / "commondir")) {
    const auto shared = named_folder(*common, *git);
    if (shared && fileio::is_within(place, *shared)) return shared;
  }
  return std::nullopt;
}

}  // namespace

std::optional<fs::path> git_folder_holding(const fs::path& place, std::span<const fs::path> repositories) {
  fs::path prefix;
  for (const fs::path& name : place) {
    prefix /= name;
    if (name == ".git") return prefix;
  }
  const auto above = [&](const fs::path& start) -> std::optional<fs::path> {
    for (fs::path dir = start; !dir.empty(); dir = dir.parent_path()) {
      if (auto git = holding_via(dir, place)) return git;
      if (dir == dir.parent_path()) break;
    }
    return std::nullopt;
  };
  if (auto git = above(place.parent_path())) return git;
  for (const fs::path& start : repositories) {
    if (auto git = above(start)) return git;
  }
  return std::nullopt;
}

}  // namespace cli::report
