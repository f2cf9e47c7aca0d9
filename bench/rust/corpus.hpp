// The Rust sources of the reference run and the benchmark: every `.rs` file
// below a directory (VORLIX_RUST_SOURCES, else Debian's crate registry
// /usr/share/cargo/registry), read whole, in path order.
#pragma once

#include <string>
#include <vector>

namespace bench_rust {

struct Source {
  std::string path;
  std::string text;
};

std::string source_dir();
std::vector<Source> read_sources(const std::string& dir);

}  // namespace bench_rust
