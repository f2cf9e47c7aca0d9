#include "cli/config/tree_files.hpp"

#include <sys/stat.h>

#include "platform/file/resolve.hpp"
#include "platform/file/tree.hpp"
#include "platform/text/escape.hpp"

namespace cli::config {

namespace {

// Steps to follow a configuration file's links with: far more than any
// real chain takes.
constexpr std::size_t kTreeFileSteps = 1 << 16;

}  // namespace

TreeFile judge_tree_file(const std::filesystem::path& tree, const std::filesystem::path& file) {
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

bool holds_tree_files(const std::filesystem::path& tree, const std::filesystem::path& folder) {
  if (tree.empty() || folder.empty()) return false;
  std::error_code ec;
  const std::filesystem::path canonical = std::filesystem::canonical(folder, ec);
  return !ec && fileio::is_within(canonical, tree);
}

std::string refused_tree_file(const std::filesystem::path& file) {
  return text::shown_path(file) +
         " leads outside the analysed tree or to a file the system makes (under /proc, /dev or /sys); a "
         "configuration file of the tree is read only where it leads to a file inside it";
}

}  // namespace cli::config
