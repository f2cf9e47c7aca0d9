#include "cli/config/tree_files.hpp"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <deque>
#include <system_error>

#include "platform/file/resolve.hpp"
#include "platform/file/tree.hpp"
#include "platform/text/escape.hpp"

namespace cli::config {

namespace {

namespace fs = std::filesystem;

// Steps to follow a configuration file's links with: far more than any
// real chain takes.
constexpr std::size_t kTreeFileSteps = 1 << 16;

// As many links as the system follows on one path.
constexpr int kMaxWayLinks = 40;

// Puts the names of `path` at the front of `pending`, in order.
void put_first(std::deque<fs::path>& pending, const fs::path& path) {
  const fs::path names = path.relative_path();
  pending.insert(pending.begin(), names.begin(), names.end());
}

}  // namespace

TreeFile judge_tree_file(const fs::path& tree, const fs::path& file) {
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0) return TreeFile::absent;
  switch (fileio::TreeRoot(tree).place(file)) {
    case fileio::Place::outside:
      return TreeFile::refused;
    case fileio::Place::nothing:
      return TreeFile::absent;
    case fileio::Place::regular_file:
    case fileio::Place::other:
      break;
  }
  // A tree that holds /proc (the root folder) holds files the system makes.
  fileio::LinkBudget budget(kTreeFileSteps);
  const fileio::Led led = fileio::follow_links(file, "/", budget);
  return led.system || led.through_proc ? TreeFile::refused : TreeFile::inside;
}

TreeFile open_tree_file(const fs::path& tree, const fs::path& file, fileio::Descriptor& opened) {
  opened = fileio::Descriptor(-1);
  const TreeFile judged = judge_tree_file(tree, file);
  if (judged != TreeFile::inside) return judged;
  switch (fileio::TreeRoot(tree).open(file, opened)) {
    case fileio::Place::outside:
      return TreeFile::refused;
    case fileio::Place::nothing:
      return TreeFile::absent;
    case fileio::Place::other:
      return TreeFile::inside;
    case fileio::Place::regular_file:
      break;
  }
  struct statfs where {};
  if (::fstatfs(opened.get(), &where) != 0 || where.f_type == PROC_SUPER_MAGIC ||
      fileio::system_file_system(static_cast<long>(where.f_type))) {
    opened = fileio::Descriptor(-1);
    return TreeFile::refused;
  }
  return TreeFile::inside;
}

std::optional<fs::path> way_into(const fs::path& checkout, const fs::path& file, const fs::path& cwd) {
  if (checkout.empty() || (file.is_relative() && cwd.empty())) return std::nullopt;
  std::deque<fs::path> pending;
  put_first(pending, file);
  // `at` holds no link: the current directory is a real path, and each link
  // is followed as it is met.
  fs::path at = file.is_relative() ? cwd : fs::path("/");
  int links = 0;
  while (!pending.empty()) {
    fs::path name = std::move(pending.front());
    pending.pop_front();
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      at = at.parent_path();
      continue;
    }
    // A name looked up in the checkout: what follows is the tree's to say.
    if (fileio::is_within(at, checkout)) {
      at /= name;
      for (const fs::path& rest : pending) at /= rest;
      return at;
    }
    at /= name;
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0) return std::nullopt;
    if (!S_ISLNK(st.st_mode)) continue;
    std::error_code ec;
    const fs::path target = fs::read_symlink(at, ec);
    if (ec || target.empty() || ++links > kMaxWayLinks) return std::nullopt;
    put_first(pending, target);
    at = target.is_absolute() ? fs::path("/") : at.parent_path();
  }
  return std::nullopt;
}

std::string refused_tree_file(const fs::path& file) {
  return text::shown_path(file) +
         " leads outside the analysed tree or to a file the system makes (under /proc, /dev or /sys); a "
         "configuration file of the tree is read only where it leads to a file inside it";
}

}  // namespace cli::config
