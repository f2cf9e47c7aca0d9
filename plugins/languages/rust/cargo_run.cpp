#include "plugins/languages/rust/cargo_run.hpp"

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "platform/file/resolve.hpp"
#include "platform/interrupt/interrupt.hpp"
#include "platform/text/escape.hpp"
#include "plugin-api/timed_run.hpp"
#include "plugins/languages/rust/cargo.hpp"

namespace plugins::rust {
namespace {

namespace fs = std::filesystem;

// The folder target folders are made in: TMPDIR when set and not empty,
// else /tmp.
struct TemporaryFolder {
  fs::path path;
  bool from_env = false;

  static TemporaryFolder find() {
    const char* named = std::getenv("TMPDIR");
    if (named == nullptr || *named == '\0') return {"/tmp", false};
    return {named, true};
  }

  // Why no target folder can be made there.
  error::Error refusal(std::string_view why) const {
    return error::Error("no target folder can be made for cargo in the temporary folder " + text::shown_path(path) +
                        (from_env ? " (TMPDIR)" : "") + ": " + std::string(why));
  }

  // Why the folder cannot hold a target folder, as far as can be told before
  // one is made: it must be an absolute path (cargo, which runs from "/",
  // would take a relative one against "/") to a folder.
  std::optional<error::Error> unusable() const {
    if (!path.is_absolute()) return refusal("it is a relative path");
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
      return refusal(errno == ENOENT || errno == ENOTDIR ? "it does not exist" : std::strerror(errno));
    }
    if (!S_ISDIR(st.st_mode)) return refusal("it is not a folder");
    return std::nullopt;
  }

  // Why the folder, which was found to be one, took no target folder, from
  // the error of mkdir: its own text, but where the folder's file system
  // makes no folders (/proc answers "No such file or directory", /sys
  // "Operation not permitted"), that.
  std::string why_not_made(int error) const {
    if (error != ENOENT && error != EPERM) return std::strerror(error);
    struct statfs fs {};
    if (::statfs(path.c_str(), &fs) != 0) return std::strerror(error);
    const std::optional<std::string_view> kind = fileio::system_file_system(static_cast<long>(fs.f_type));
    if (!kind) return std::strerror(error);
    return "no folder can be made in it: its file system (" + std::string(*kind) +
           ") holds only what the system puts there (mkdir says \"" + std::strerror(error) + "\")";
  }
};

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
  if (!scope.outside_root() && !cargo_names_a_path(cargo_said(err))) return error::Error(std::move(message));
  std::string said = relay_cargo_error(err, scope);
  // cargo sets its status words off with blanks ("    Blocking waiting …").
  said.erase(0, said.find_first_not_of(' '));
  if (said.empty()) return error::Error(std::move(message));
  return error::Error(std::move(said)).context(std::move(message));
}

// Why the limits stopped the run, or nothing when cargo ended by itself.
std::optional<error::Error> stop_of(const fs::path& manifest, const CargoScope& scope,
                                    const process::Output& out, const CargoLimits& limits) {
  if (out.timed_out) {
    const std::string limit = "time limit of " + process::time_limit_text(limits.time);
    // The lock is the cause only while cargo was still waiting for it: one
    // that was freed leaves the time to something else.
    if (tells_of_the_cache_lock(last_line(out.err))) {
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

}  // namespace

CargoRun run_cargo(std::string_view label, const fs::path& manifest, const CargoScope& scope,
                   process::Command command, const CargoLimits& limits) {
  const auto not_run = [&](error::Error why) {
    return CargoRun{error::Error("cargo was not started"),
                    std::move(why).context("cargo metadata is not run for " + text::shown_path(manifest))};
  };
  const TemporaryFolder temp = TemporaryFolder::find();
  if (std::optional<error::Error> unusable = temp.unusable()) return not_run(std::move(*unusable));
  std::string folder = (temp.path / "vorlix-cargo-XXXXXX").string();

  // Made and recorded under one hold, so that no signal ends the process
  // between the two and leaves the folder behind.
  interrupt::Watch watch;
  {
    const interrupt::Hold hold;
    if (::mkdtemp(folder.data()) == nullptr) return not_run(temp.refusal(temp.why_not_made(errno)));
    watch.remove_folder(folder);
  }
  command.env.emplace_back("CARGO_TARGET_DIR", folder);
  command.env.emplace_back("CARGO_BUILD_BUILD_DIR", folder);
  command.time_limit = limits.time;
  command.memory_limit = limits.memory;
  command.end_group = true;
  CargoRun run{api::run_timed(label, command, process::run_to_limit), std::nullopt};
  {
    const interrupt::Hold hold;
    std::error_code ec;
    fs::remove_all(folder, ec);
    watch.keep_folder();
  }
  if (run.output.ok()) run.stopped = stop_of(manifest, scope, *run.output, limits);
  return run;
}

}  // namespace plugins::rust
