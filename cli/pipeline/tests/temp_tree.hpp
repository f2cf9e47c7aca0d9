// A scratch directory for one test, removed with everything in it.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace cli::testing {

// The scratch directory lives under the system temp folder and is named by tag, process id and a
// per-process counter.
class TempTree {
 public:
  explicit TempTree(std::string_view tag = "tree") {
    static int counter = 0;
    root_ = std::filesystem::temp_directory_path() /
            ("vorlix-" + std::string(tag) + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Clears any leftover directory with the same name from an earlier process that had the same
    // id.
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    // Resolves links in the temp path, so root() matches paths that the code under test resolves.
    root_ = std::filesystem::canonical(root_);
  }
  ~TempTree() {
    std::error_code ec;
    // Restores owner permissions first, so remove_all can enter folders a test made unreadable.
    // The error_code overloads keep the destructor from throwing.
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(root_, ec);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path operator/(std::string_view rel) const { return root_ / rel; }

  // Writes a file below the root, creating its directories.
  std::filesystem::path write(std::string_view rel, std::string_view text) const {
    const auto path = root_ / rel;
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream is flushed and closed at the end of the statement. Binary mode writes
    // the text byte for byte.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

 private:
  std::filesystem::path root_;
};

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace cli::testing
