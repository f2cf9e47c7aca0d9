// Files of an end-to-end test: whole files read and written as bytes, and a
// scratch directory per test.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace e2e {

// The bytes of the file at `path`; empty when it cannot be read.
std::string read(const std::filesystem::path& path);

// Writes `text` to `path`, creating its parent directories first.
void write(const std::filesystem::path& path, std::string_view text);

// A fresh directory of its own under the system's temporary directory,
// removed with all it holds when the value goes. Its path is canonical, as
// the program reports paths.
class Scratch {
 public:
  // Named after the running test: vorlix-e2e-<test>-<six random characters>.
  Scratch();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view rel) const { return path_ / rel; }

 private:
  std::filesystem::path path_;
};

}  // namespace e2e
