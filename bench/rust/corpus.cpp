/*
 * Collects every `.rs` file below a directory, each read whole, sorted by path.
 */
#include "corpus.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace bench_rust {

std::string source_dir() {
  const char* env = std::getenv("VORLIX_RUST_SOURCES");
  // The variable counts only when set and non-empty.
  return env != nullptr && *env != '\0' ? env : "/usr/share/cargo/registry";
}

std::vector<Source> read_sources(const std::string& dir) {
  namespace fs = std::filesystem;
  std::vector<Source> out;
  std::error_code ec;
  // With the error_code overloads, an error opening or advancing ends the walk, returning what was
  // read so far.
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec) || it->path().extension() != ".rs") continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    out.push_back(Source{it->path().string(), text.str()});
  }
  // Sorting makes the order independent of directory iteration order.
  std::sort(out.begin(), out.end(), [](const Source& a, const Source& b) { return a.path < b.path; });
  return out;
}

}  // namespace bench_rust
