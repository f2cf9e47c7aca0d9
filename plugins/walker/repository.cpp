#include "plugins/walker/repository.hpp"

#include "plugins/walker/files.hpp"

#include <string_view>
#include <sys/stat.h>
#include <system_error>

namespace plugins::walker {
namespace fs = std::filesystem;
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

std::optional<std::string> first_line(const fs::path& file) {
  auto text = read_file(file);
  if (!text || !*text) return std::nullopt;
  std::string_view content = **text;
  return std::string(trim(content.substr(0, content.find('\n'))));
}

}  // namespace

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
  struct stat st;
  if (::stat(dot_git.c_str(), &st) != 0) return std::nullopt;
  if (S_ISDIR(st.st_mode)) return dot_git / "info" / "exclude";
  const auto line = first_line(dot_git);
  if (!line || !line->starts_with("gitdir:")) return std::nullopt;
  fs::path git_dir(std::string(trim(std::string_view(*line).substr(7))));
  if (git_dir.empty()) return std::nullopt;
  if (git_dir.is_relative()) git_dir = dot_git.parent_path() / git_dir;
  if (const auto common = first_line(git_dir / "commondir"); common && !common->empty()) {
    fs::path common_dir(*common);
    return (common_dir.is_relative() ? git_dir / common_dir : common_dir) / "info" / "exclude";
  }
  return git_dir / "info" / "exclude";
}

}  // namespace plugins::walker
