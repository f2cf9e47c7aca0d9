#include "platform/git/discovery.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/file/descriptor.hpp"
#include "platform/file/read.hpp"
#include "platform/git/dot_git.hpp"
#include "platform/git/layout.hpp"

namespace gitio {

namespace {

namespace fs = std::filesystem;

// Whether an environment variable holds one of git's words for true ("true",
// "yes", "on" in any case, or a number other than 0).
bool git_true(const char* value) {
  if (value == nullptr) return false;
  std::string word(value);
  std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return static_cast<char>(c | 0x20); });
  if (word == "true" || word == "yes" || word == "on") return true;
  return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
         word.find_first_not_of('0') != std::string::npos;
}

// The real paths of the absolute entries of GIT_CEILING_DIRECTORIES.
std::vector<fs::path> ceilings() {
  std::vector<fs::path> out;
  const char* list = std::getenv("GIT_CEILING_DIRECTORIES");
  if (list == nullptr) return out;
  std::string_view rest = list;
  while (true) {
    const std::size_t end = rest.find(':');
    const fs::path entry(std::string(rest.substr(0, end)));
    if (entry.is_absolute()) {
      std::error_code ec;
      fs::path real = fs::weakly_canonical(entry, ec);
      if (!ec) out.push_back(std::move(real));
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return out;
}

bool is_folder(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whether the folder `dir` is a repository itself, as a bare one is: a git
// folder by what it holds (layout.hpp); one whose common folder cannot be
// told is none here.
bool is_bare_repository(const fs::path& dir) {
  const fileio::Descriptor folder(::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) return false;
  const error::Result<bool> git_folder = is_git_folder(folder.get());
  return git_folder.ok() && *git_folder;
}

}  // namespace

bool takes_up(const fs::path& dot_git) {
  struct stat st {};
  if (::stat(dot_git.c_str(), &st) != 0) return false;
  if (S_ISREG(st.st_mode)) return true;
  if (!S_ISDIR(st.st_mode)) return false;
  const error::Result<fs::path> common = common_folder(dot_git);
  if (!common.ok()) return true;
  return is_folder(*common / "objects") && is_folder(*common / "refs");
}

bool nested_repository(const fs::path& dot_git) {
  struct stat st {};
  if (::stat(dot_git.c_str(), &st) != 0) return false;
  if (!S_ISREG(st.st_mode)) return takes_up(dot_git);
  if (static_cast<std::uintmax_t>(st.st_size) > kMaxGitFileBytes) return false;
  const auto read = fileio::read_regular_file(dot_git, kMaxGitFileBytes);
  if (!read.ok()) return true;
  if (!*read || !gitdir_text(**read)) return false;
  const std::optional<fs::path> git = git_folder(dot_git);
  if (!git) return false;
  const fileio::Descriptor folder(::open(git->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) return false;
  // One whose common folder cannot be told is one git gives up on.
  const error::Result<bool> git_folder_there = is_git_folder(folder.get());
  return !git_folder_there.ok() || *git_folder_there;
}

namespace {

// How a search takes a `.git` entry: as git run in the folder does
// (takes_up), or as git listing a work tree from above (nested_repository).
enum class Seen : unsigned char { from_within, from_above };

// find_repository from `start`, a real path.
std::optional<Repository> find_from(const fs::path& start, Seen seen = Seen::from_within) {
  struct stat st {};
  if (::stat(start.c_str(), &st) != 0) return std::nullopt;
  const dev_t device = st.st_dev;
  const bool across = git_true(std::getenv("GIT_DISCOVERY_ACROSS_FILESYSTEM"));
  const std::vector<fs::path> ceiling = ceilings();
  // A `.git` file git passes over from above, taken where no work tree
  // above holds it.
  std::optional<Repository> passed_over;
  for (fs::path at = start;; at = at.parent_path()) {
    if (at != start) {
      if (std::find(ceiling.begin(), ceiling.end(), at) != ceiling.end()) return passed_over;
      if (!across && (::stat(at.c_str(), &st) != 0 || st.st_dev != device)) return passed_over;
    }
    fs::path dot_git = at / ".git";
    if (takes_up(dot_git)) {
      if (seen == Seen::from_within || nested_repository(dot_git)) return Repository{std::move(dot_git), false};
      // Passed over where a work tree above holds it.
      if (!passed_over) passed_over = Repository{std::move(dot_git), false};
    } else if (is_bare_repository(at)) {
      return passed_over ? passed_over : Repository{at, true};
    }
    if (at == at.parent_path()) return passed_over;
  }
}

}  // namespace

std::optional<Repository> find_repository(const fs::path& dir) {
  std::error_code ec;
  const fs::path start = fs::canonical(dir, ec);
  if (ec) return std::nullopt;
  return find_from(start);
}

namespace {

std::optional<WorkTree> work_tree_seen(const fs::path& dir, Seen seen) {
  std::error_code ec;
  const fs::path start = fs::canonical(dir, ec);
  if (ec) return std::nullopt;
  std::optional<Repository> found = find_from(start, seen);
  if (!found || found->bare) return std::nullopt;
  fs::path top = found->path.parent_path();
  fs::path below = start.lexically_relative(top);
  if (below == ".") below.clear();
  return WorkTree{std::move(top), std::move(found->path), std::move(below)};
}

}  // namespace

std::optional<WorkTree> work_tree_of(const fs::path& dir) { return work_tree_seen(dir, Seen::from_within); }

std::optional<WorkTree> listing_work_tree(const fs::path& dir) { return work_tree_seen(dir, Seen::from_above); }

std::optional<fs::path> outermost_checkout(const fs::path& dir) {
  std::optional<fs::path> checkout;
  for (fs::path from = dir; !from.empty();) {
    const std::optional<Repository> found = find_repository(from);
    if (!found) break;
    const fs::path holder = found->bare ? found->path : found->path.parent_path();
    if (!found->bare) checkout = holder;
    std::error_code ec;
    const bool own = !found->bare && !fs::is_regular_file(found->path, ec);
    if (own || holder == holder.parent_path()) break;
    from = holder.parent_path();
  }
  return checkout;
}

}  // namespace gitio
