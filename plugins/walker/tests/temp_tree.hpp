// A temporary directory tree for the walker's tests, removed afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace walker_test {

// Creates a uniquely named directory under the system temporary directory, lets tests fill it by
// relative path with files, directories, symlinks and git-like repositories, and deletes it on
// destruction. Copying is disabled so one object owns the removal. Before removing, the destructor
// gives the owner full rights on the root and every non-symlink subdirectory, so remove_all can
// enter directories a test locked.
class TempTree {
 public:
  TempTree() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorlix-walker-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, so it needs this writable buffer; tests cannot run
    // without a root, so failure aborts.
    if (!::mkdtemp(pattern.data())) std::abort();
    root_ = pattern;
  }
  ~TempTree() {
    std::error_code ec;
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ec);
    for (auto it = std::filesystem::recursive_directory_iterator(root_, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      // Symlinked directories are skipped so targets outside the tree keep their permissions;
      // errors are reported through ec, not thrown.
      if (it->is_directory(ec) && !it->is_symlink(ec))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(root_, ec);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path operator/(const std::string& rel) const { return root_ / rel; }

  // Writes a file, creating its parent directories.
  void file(const std::string& rel, const std::string& content = "") const {
    const auto path = root_ / rel;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }
  void dir(const std::string& rel) const { std::filesystem::create_directories(root_ / rel); }
  // A `.git` folder in `rel` laid out as git takes one up: HEAD, objects
  // and refs.
  void repository(const std::string& rel) const {
    dir(rel + "/.git/objects");
    dir(rel + "/.git/refs");
    file(rel + "/.git/HEAD", "ref: refs/heads/main\n");
  }
  void symlink(const std::string& target, const std::string& rel) const {
    const auto path = root_ / rel;
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::create_symlink(target, path);
  }

 private:
  std::filesystem::path root_;
};

}  // namespace walker_test
