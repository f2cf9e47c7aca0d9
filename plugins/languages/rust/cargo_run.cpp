#include "plugins/languages/rust/cargo_run.hpp"

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include "platform/file/lexical.hpp"
#include "platform/file/read.hpp"
#include "platform/file/resolve.hpp"
#include "platform/interrupt/interrupt.hpp"
#include "platform/text/escape.hpp"
#include "plugin-api/log.hpp"
#include "plugin-api/timed_run.hpp"
#include "plugins/languages/rust/cargo.hpp"
#include "plugins/languages/rust/lock_file.hpp"
#include "plugins/languages/rust/manifests.hpp"
#include "plugins/languages/rust/toolchain.hpp"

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

// Why the limits stopped the run, or nothing when cargo ended by itself.
std::optional<error::Error> stop_of(const fs::path& manifest, const CargoScope& scope,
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
  // between the two and leaves the folder behind; removed however the run
  // is left, also when reading cargo's output runs out of memory (cargo's
  // group has ended by then, process.hpp).
  interrupt::Watch watch;
  {
    const interrupt::Hold hold;
    if (::mkdtemp(folder.data()) == nullptr) return not_run(temp.refusal(temp.why_not_made(errno)));
    watch.remove_folder(folder);
  }
  struct Removed {
    interrupt::Watch& watch;
    ~Removed() { watch.remove_folder_now(); }
  };
  const Removed removed{watch};
  command.env.emplace_back("CARGO_TARGET_DIR", folder);
  command.env.emplace_back("CARGO_BUILD_BUILD_DIR", folder);
  command.time_limit = limits.time;
  command.memory_limit = limits.memory;
  command.output_limit = limits.output;
  command.end_group = true;
  CargoRun run{api::run_timed(label, command, process::run_to_limit), std::nullopt};
  if (run.output.ok()) run.stopped = stop_of(manifest, scope, *run.output, limits);
  return run;
}

error::Result<TreeCargoRun> run_cargo_on_tree(std::string_view label, std::string_view program,
                                              const fs::path& manifest, const fs::path& tree, bool warn) {
  if (std::optional<error::Error> refused = lock_file_refusal(manifest)) return std::move(*refused);
  std::error_code ec;
  fs::path canonical = fs::canonical(tree, ec);
  if (ec) canonical = fs::absolute(tree, ec).lexically_normal();
  const ManifestSurvey survey = survey_manifests(fileio::lexically_absolute(manifest, fs::current_path(ec)), canonical);
  if (warn) {
    for (const std::string& line : survey_warnings(survey)) api::log_info(line);
  }
  if (survey.refusal) return *survey.refusal;
  static constexpr std::string_view kOffline[] = {"--offline"};
  const process::Command command = cargo_metadata_command(program, manifest, kOffline);
  TreeCargoRun ran{CargoScope(tree, manifest), CargoRun{error::Error("cargo was not started"), std::nullopt}};
  if (survey.outside) ran.scope.withhold(*survey.outside);
  ran.scope.advise(process::shell_line(command));
  ran.run = run_cargo(label, manifest, ran.scope, command);
  return ran;
}

std::string why_not_started(const error::Error& why) {
  if (process::is_missing_program(why)) {
    return why.message() + " (install cargo, put it on the search path, or name it with CARGO)";
  }
  const std::optional<std::string> advice = process::start_failure_advice(why);
  return advice ? why.message() + "; " + *advice : why.message();
}

}  // namespace plugins::rust
