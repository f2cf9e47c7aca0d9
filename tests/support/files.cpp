/*
 * Test file helpers: whole-file binary read and write, and a per-test temporary directory that is
 * made on construction and removed recursively on destruction.
 */
#include "tests/support/files.hpp"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

#include <gtest/gtest.h>

namespace e2e {

std::string read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write(const std::filesystem::path& path, std::string_view text) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

Scratch::Scratch() {
  // A parameterised test's name holds "/": keep letters, digits, "_" and "-".
  std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  // A parameterised name such as "Runs/2" becomes "Runs-2", so the directory name is one path
  // component.
  for (char& c : test) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') c = '-';
  }
  std::string name = (std::filesystem::temp_directory_path() / ("vorlix-e2e-" + test + "-XXXXXX")).string();
  // mkdtemp replaces the trailing XXXXXX in place, so it needs the string's writable buffer.
  if (::mkdtemp(name.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "creating a scratch directory " + name);
  }
  // Resolves any symlink in the temporary directory's path, so the stored path matches canonical
  // paths.
  path_ = std::filesystem::canonical(name);
}

Scratch::~Scratch() {
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace e2e
