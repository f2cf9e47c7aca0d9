/*
 * Asks the environment and the `rustc` on the search path about the Rust toolchain, and never
 * fails: missing variables, missing programs and failed runs only leave answers out. Each `rustc`
 * call goes through run_rustc, which times it under a label and runs it from "/". rustc_version
 * and toolchain_roots check find_rustc before running anything, and they count an unsuccessful run
 * or exit status as nothing learnt. toolchain_roots adds its roots in a fixed order: registry,
 * cargo, rust-src, rustup.
 */
#include "plugins/languages/rust/toolchain.hpp"

#include <cstdlib>
#include <system_error>

#include "platform/text/utf8.hpp"
#include "plugin-api/timed_run.hpp"

namespace plugins::rust {
namespace {

// The host of the public registry's index, whose folder under
// registry/src is named after it.
constexpr std::string_view kRegistryHost = "index.crates.io";

// An unset variable and one whose bytes are not valid UTF-8 both give nothing, so callers fall
// back to their defaults.
std::optional<std::string> env_text(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !text::is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

error::Result<process::Output> run_rustc(std::string_view label, std::vector<std::string> args) {
  return api::run_timed(label, process::Command{"rustc", std::move(args), "/", {}});
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<std::filesystem::path> find_rustc() { return process::find_program("rustc"); }

error::Result<process::Output> run_rustc_version(std::string_view label) { return run_rustc(label, {"--version"}); }

error::Result<process::Output> run_rustc_print_sysroot(std::string_view label) {
  return run_rustc(label, {"--print", "sysroot"});
}

// Skips one word, then returns the next; "alpha beta gamma" gives "beta". An empty output, or one
// with a single word, gives "unknown".
std::string version_word(std::string_view output) {
  const std::string text = text::repair_utf8(output);
  std::string_view rest = text;
  for (int word = 0; word < 2; ++word) {
    while (!rest.empty() && is_space(rest.front())) rest.remove_prefix(1);
    std::size_t end = 0;
    while (end < rest.size() && !is_space(rest[end])) ++end;
    // The text ran out before the word began.
    if (end == 0) return "unknown";
    if (word == 1) return std::string(rest.substr(0, end));
    rest.remove_prefix(end);
  }
  return "unknown";
}

std::optional<std::string> rustc_version() {
  if (!find_rustc()) return std::nullopt;
  auto run = run_rustc_version("rustc --version");
  if (!run.ok() || !run->status.success()) return std::nullopt;
  return version_word(run->out);
}

// value_or evaluates its fallback eagerly, so HOME is read even when CARGO_HOME is set; with
// neither set the result is "/.cargo".
std::string cargo_home() { return env_text("CARGO_HOME").value_or(env_text("HOME").value_or("") + "/.cargo"); }

std::vector<api::NamedRoot> toolchain_roots() {
  std::vector<api::NamedRoot> roots;
  const std::string home = env_text("HOME").value_or("");
  const std::string cargo = cargo_home();
  const std::string rustup_home = env_text("RUSTUP_HOME").value_or(home + "/.rustup");
  if (!cargo.empty()) {
    const std::string sources = cargo + "/registry/src";
    std::error_code ec;
    // The error_code overloads never throw: a missing registry/src sets `ec` and the loop never
    // starts, and an error while advancing stops the scan.
    for (std::filesystem::directory_iterator it(sources, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      // Only the first entry met whose name begins with the registry host becomes the registry
      // root; directory order is unspecified, so the pick among several matches is too.
      if (name.size() >= kRegistryHost.size() && name.starts_with(kRegistryHost)) {
        roots.emplace_back("registry", sources + "/" + name);
        break;
      }
    }
    roots.emplace_back("cargo", cargo);
  }
  if (!rustup_home.empty()) {
    if (find_rustc()) {
      auto run = run_rustc_print_sysroot("rustc --print sysroot");
      if (run.ok() && run->status.success()) {
        // Trimming removes the trailing newline of the output before the library path is appended.
        const std::string sysroot(trim(text::repair_utf8(run->out)));
        const std::string src = sysroot + "/lib/rustlib/src/rust/library";
        std::error_code ec;
        if (std::filesystem::exists(src, ec)) roots.emplace_back("rust-src", src);
      }
    }
    // The rustup root is added whether or not `rustc` was found or ran.
    roots.emplace_back("rustup", rustup_home);
  }
  return roots;
}

}  // namespace plugins::rust
