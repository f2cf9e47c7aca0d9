// The Rust plugin's tests run the fixture workspace on a copy, with the fake
// cargo and rustc of fixtures/bin standing in for the real programs.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "plugins/languages/shared/tests/temp_tree.hpp"

namespace plugins::rust::testing {

inline std::filesystem::path fixtures() {
  return std::filesystem::path(VORLIX_SOURCE_DIR) / "plugins/languages/rust/tests/fixtures";
}

// Sets environment variables for its lifetime (nothing: unset).
class ScopedEnv {
 public:
  ScopedEnv& set(const char* name, std::optional<std::string> value) {
    const char* old = std::getenv(name);
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
    return *this;
  }
  ~ScopedEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        ::unsetenv(it->first.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

inline std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A copy of the fixture workspace, a log for the fake programs and an
// environment in which `cargo` (through CARGO) and `rustc` (on PATH) are the
// fakes.
struct FakeWorkspace {
  shared_test::TempTree tree;
  std::filesystem::path root = tree.root() / "ws";
  std::filesystem::path log = tree.root() / "log";
  ScopedEnv env;

  FakeWorkspace() {
    std::filesystem::copy(fixtures() / "workspace", root, std::filesystem::copy_options::recursive);
    // The fake answer resolves `rand` from the registry for the app, as
    // cargo would once it is fetched: the copy's manifest names it. The
    // fixture names no registry package, so that a real cargo, offline,
    // reads it with an empty cache.
    std::ofstream(root / "app/Cargo.toml", std::ios::app) << "rand = \"0.8\"\n";
    env.set("CARGO", (fixtures() / "bin/cargo").string())
        .set("PATH", (fixtures() / "bin").string() + ":/usr/bin:/bin")
        .set("FAKE_LOG", log.string())
        .set("FAKE_METADATA", (fixtures() / "metadata.json").string())
        .set("FAKE_COLD", std::nullopt)
        .set("RUSTC_WRAPPER", "/nonexistent/wrapper")
        .set("RUSTC_WORKSPACE_WRAPPER", "/nonexistent/wrapper");
  }
  std::string logged() const { return slurp(log); }
};

}  // namespace plugins::rust::testing
