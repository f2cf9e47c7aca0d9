#include "platform/git/discovery.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/file/read.hpp"
#include "platform/git/dot_git.hpp"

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

// The most of a HEAD file git reads to judge it.
constexpr std::size_t kHeadBytes = 255;

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Whether `head` is a HEAD git accepts in a repository: a link to a path
// under refs/, or a file that begins with "ref:", blanks and a path under
// refs/, or with an object id.
bool valid_head(const fs::path& head) {
  constexpr std::string_view kRefs = "refs/";
  struct stat st {};
  if (::lstat(head.c_str(), &st) != 0) return false;
  if (S_ISLNK(st.st_mode)) {
    std::error_code ec;
    if (fs::read_symlink(head, ec).native().starts_with(kRefs) && !ec) return true;
  }
  const auto read = fileio::read_regular_file(head, kMaxGitFileBytes);
  if (!read.ok() || !*read) return false;
  std::string_view text = std::string_view(**read).substr(0, kHeadBytes);
  if (text.starts_with("ref:")) {
    text.remove_prefix(4);
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' ||
                             text.front() == '\r')) {
      text.remove_prefix(1);
    }
    return text.starts_with(kRefs);
  }
  constexpr std::size_t kShortestId = 40;
  return text.size() >= kShortestId &&
         std::all_of(text.begin(), text.begin() + kShortestId, [](char c) { return is_hex(c); });
}

// Whether the folder `dir` is a repository itself, as a bare one is: a HEAD
// git accepts, and `objects` and `refs` in its common folder.
bool is_bare_repository(const fs::path& dir) {
  if (!valid_head(dir / "HEAD")) return false;
  const error::Result<fs::path> common = common_folder(dir);
  return common.ok() && is_folder(*common / "objects") && is_folder(*common / "refs");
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

namespace {

// find_repository from `start`, a real path.
std::optional<Repository> find_from(const fs::path& start) {
  struct stat st {};
  if (::stat(start.c_str(), &st) != 0) return std::nullopt;
  const dev_t device = st.st_dev;
  const bool across = git_true(std::getenv("GIT_DISCOVERY_ACROSS_FILESYSTEM"));
  const std::vector<fs::path> ceiling = ceilings();
  for (fs::path at = start;; at = at.parent_path()) {
    if (at != start) {
      if (std::find(ceiling.begin(), ceiling.end(), at) != ceiling.end()) return std::nullopt;
      if (!across && (::stat(at.c_str(), &st) != 0 || st.st_dev != device)) return std::nullopt;
    }
    fs::path dot_git = at / ".git";
    if (takes_up(dot_git)) return Repository{std::move(dot_git), false};
    if (is_bare_repository(at)) return Repository{at, true};
    if (at == at.parent_path()) return std::nullopt;
  }
}

}  // namespace

std::optional<Repository> find_repository(const fs::path& dir) {
  std::error_code ec;
  const fs::path start = fs::canonical(dir, ec);
  if (ec) return std::nullopt;
  return find_from(start);
}

std::optional<WorkTree> work_tree_of(const fs::path& dir) {
  std::error_code ec;
  const fs::path start = fs::canonical(dir, ec);
  if (ec) return std::nullopt;
  std::optional<Repository> found = find_from(start);
  if (!found || found->bare) return std::nullopt;
  fs::path top = found->path.parent_path();
  fs::path below = start.lexically_relative(top);
  if (below == ".") below.clear();
  return WorkTree{std::move(top), std::move(found->path), std::move(below)};
}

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
