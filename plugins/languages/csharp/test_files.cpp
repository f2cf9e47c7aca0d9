#include "plugins/languages/csharp/test_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <string>
#include <system_error>

#include "platform/text/affixes.hpp"
#include "platform/text/folder.hpp"
#include "plugins/languages/csharp/settings.hpp"
#include "plugins/languages/shared/paths.hpp"
#include "plugins/walker/source_files.hpp"

namespace plugins::csharp {

namespace {

// Whether a folder of this name is a test project's.
bool test_project(std::string_view folder, const structure::Settings& s) {
  const size_t dot = folder.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view last = folder.substr(dot + 1);
  return text::ends_with_one_of(last, s.test_project_suffixes) ||
         std::find(s.test_project_names.begin(), s.test_project_names.end(), last) != s.test_project_names.end();
}

// Whether a file of this name is a project file named as a test project.
bool test_project_file(std::string_view name, const structure::Settings& s) {
  const std::optional<std::string_view> extension = walker::extension_of(name);
  if (!extension || !walker::listed_in(s.project_extensions, *extension)) return false;
  return test_project(name.substr(0, name.size() - extension->size() - 1), s);
}

}  // namespace

TestFiles::TestFiles(const std::filesystem::path& root) : root_(root.native()), root_path_(root) {
  while (root_.size() > 1 && root_.ends_with('/')) root_.pop_back();
}

bool TestFiles::contains(std::string_view path) {
  if (csharp_is_test_path(path, root_path_)) return true;
  const std::string_view prefix = root_ == "/" ? std::string_view() : std::string_view(root_);
  if (!path.starts_with(prefix) || path.size() <= prefix.size() || path[prefix.size()] != '/') return false;
  const std::string_view folder = text::folder_of(path.substr(prefix.size() + 1));
  if (folder.empty()) return false;
  // The folders on the way are reached from the root down, each from the
  // one above it, and listed once: the files of one folder come together
  // (the walk sorts them), so a file deep below costs the length of its
  // path, not that length for each folder on its way.
  if (!way_) way_.emplace(fileio::Descriptor(::open(root_path_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)));
  holds_.resize(way_->common_levels(folder));
  way_->follow(folder, O_RDONLY, [&](size_t) {
    holds_.push_back((!holds_.empty() && holds_.back()) || holds_test_project(way_->folder()));
  });
  // Past a folder the way cannot reach, nothing is known to hold tests.
  return !holds_.empty() && holds_.back();
}

bool TestFiles::holds_test_project(int folder) {
  const structure::Settings& s = structure::config();
  alignas(8) char buffer[16384];
  while (true) {
    const ssize_t got = ::getdents64(folder, buffer, sizeof buffer);
    if (got <= 0) return false;
    for (ssize_t at = 0; at < got;) {
      const auto* d = reinterpret_cast<const struct dirent64*>(buffer + at);
      at += d->d_reclen;
      if (!test_project_file(d->d_name, s)) continue;
      if (d->d_type == DT_REG) return true;
      struct stat st {};
      if (d->d_type == DT_UNKNOWN && ::fstatat(folder, d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISREG(st.st_mode)) {
        return true;
      }
    }
  }
}

bool csharp_is_test_path(std::string_view path, const std::filesystem::path& root) {
  const std::optional<std::string> relative = shared::relative_text(path, root);
  if (!relative) return false;
  const structure::Settings& s = structure::config();
  const std::string_view name = shared::file_name(*relative);
  if (text::ends_with_one_of(name, s.test_suffixes)) return true;
  std::string_view rest = *relative;
  while (true) {
    const size_t slash = rest.find('/');
    const std::string_view component = rest.substr(0, slash);
    if (std::find(s.test_dirs.begin(), s.test_dirs.end(), component) != s.test_dirs.end()) return true;
    if (slash == std::string_view::npos) return false;
    if (test_project(component, s)) return true;
    rest.remove_prefix(slash + 1);
  }
}

}  // namespace plugins::csharp
