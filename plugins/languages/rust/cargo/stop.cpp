#include "plugins/languages/rust/cargo/stop.hpp"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/file/read.hpp"
#include "platform/text/escape.hpp"
#include "plugins/languages/rust/cargo/said.hpp"
#include "plugins/languages/rust/toolchain.hpp"

namespace plugins::rust::cargo {
namespace {

namespace fs = std::filesystem;

// Whether what a failed cargo said tells that a process ran out of memory:
// cargo's own words for a read or an allocation that failed ("out of
// memory"), those of the Rust runtime before it aborts ("memory allocation
// of N bytes failed") and the system's ("Cannot allocate memory").
bool ran_out_of_memory(std::string_view said) {
  for (const std::string_view words :
       {"out of memory", "Out of memory", "memory allocation of", "Cannot allocate memory"}) {
    if (said.find(words) != std::string_view::npos) return true;
  }
  return false;
}

// Whether a process holds a lock on the file at `path`, as /proc/locks
// lists them (by device and inode; a process waiting for one, "->", holds
// none): nothing when that cannot be read.
std::optional<bool> locked(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  const auto locks = fileio::read_regular_file("/proc/locks", fileio::kMaxSourceBytes);
  if (!locks.ok() || !*locks) return std::nullopt;
  char file[64];
  std::snprintf(file, sizeof file, "%02x:%02x:%lu", ::major(st.st_dev), ::minor(st.st_dev),
                static_cast<unsigned long>(st.st_ino));
  std::string_view rest = **locks;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (line.find("->") != std::string_view::npos) continue;
    // "1: FLOCK  ADVISORY  WRITE 1716 00:2d:1581 0 EOF": the sixth word.
    std::size_t at = 0;
    for (int word = 0;; ++word) {
      at = line.find_first_not_of(' ', at);
      if (at == std::string_view::npos) break;
      const std::size_t word_end = std::min(line.find(' ', at), line.size());
      if (word == 5) {
        if (line.substr(at, word_end - at) == file) return true;
        break;
      }
      at = word_end;
    }
  }
  return false;
}

// Whether another process holds the lock on cargo's package cache (a lock
// on `.package-cache` or `.package-cache-mutate` in cargo's home), once the
// run's own processes have ended: nothing when that cannot be told.
std::optional<bool> another_holds_the_cache_lock() {
  const fs::path home = cargo_home();
  bool held = false;
  for (const char* name : {".package-cache", ".package-cache-mutate"}) {
    const std::optional<bool> one = locked(home / name);
    if (!one) return std::nullopt;
    held = held || *one;
  }
  return held;
}

// Whether `said` holds what cargo prints while it waits for the lock on its
// package cache, which another cargo holds ("Blocking waiting for file lock
// on package cache", also "… on shared package cache").
bool tells_of_the_cache_lock(std::string_view said) {
  return said.find("waiting for file lock on package cache") != std::string_view::npos ||
         said.find("waiting for file lock on shared package cache") != std::string_view::npos;
}

// cargo's last line on standard error, blanks and line breaks after it
// aside.
std::string_view last_line(std::string_view said) {
  const std::size_t end = said.find_last_not_of(" \t\r\n");
  if (end == std::string_view::npos) return {};
  said = said.substr(0, end + 1);
  const std::size_t start = said.rfind('\n');
  return start == std::string_view::npos ? said : said.substr(start + 1);
}

// The error of a run a limit stopped, with what cargo said until then.
error::Error stopped_at(const fs::path& manifest, const CargoScope& scope, const std::string& limit,
                        const std::string& cause, std::string_view err) {
  std::string message =
      "cargo metadata for " + text::shown_path(manifest) + " was stopped at its " + limit + ": " + cause;
  // What cargo said of no file at all (a line that it waits, say) is left
  // out rather than told as withheld: running cargo again only to read it
  // would stop again.
  if (err.empty() || (!scope.withheld() && !cargo_names_a_path(cargo_said(err)))) {
    return error::Error(std::move(message));
  }
  std::string said = relay_cargo_error(err, scope);
  // cargo sets its status words off with blanks ("    Blocking waiting …").
  said.erase(0, said.find_first_not_of(' '));
  if (said.empty()) return error::Error(std::move(message));
  return error::Error(std::move(said)).context(std::move(message));
}

}  // namespace

// Why the limits stopped the run, or nothing when cargo ended by itself.
std::optional<error::Error> stop_of(const std::filesystem::path& manifest, const CargoScope& scope,
                                    const process::Output& out, const CargoLimits& limits) {
  if (out.over_limit != process::Output::Stream::none) {
    // What it wrote is not relayed: it may be as long as the limit.
    return stopped_at(manifest, scope, "output limit of " + process::size_text(limits.output),
                      "it wrote more than that on its " + std::string(process::stream_name(out.over_limit)) +
                          ", more than the description of any workspace takes",
                      "");
  }
  if (out.timed_out) {
    const std::string limit = "time limit of " + process::time_limit_text(limits.time);
    // The lock is the cause only while cargo was still waiting for it, and
    // another process held it then: cargo may have taken it, said nothing
    // more, and then waited on a manifest. Where the locks cannot be read,
    // cargo's last words tell.
    if (tells_of_the_cache_lock(last_line(out.err)) && another_holds_the_cache_lock().value_or(true)) {
      return stopped_at(manifest, scope, limit,
                        "it was waiting for the lock on cargo's package cache, which another cargo holds (a build "
                        "or a fetch running meanwhile); run vorlix again once that one is done",
                        out.err);
    }
    std::string cause = "a manifest it reads may never end (a named pipe, say)";
    if (tells_of_the_cache_lock(out.err)) {
      cause += "; it also waited for the lock on cargo's package cache, which another cargo held for a while";
    }
    return stopped_at(manifest, scope, limit, cause, out.err);
  }
  if (!out.status.success() && ran_out_of_memory(out.err)) {
    return stopped_at(manifest, scope, "memory limit of " + process::size_text(limits.memory) + " for each process",
                      "a manifest it reads may never end (a link to /dev/zero, say)", out.err);
  }
  return std::nullopt;
}


}  // namespace plugins::rust::cargo
