#include "plugins/languages/rust/cargo/run.hpp"

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "platform/file/resolve.hpp"
#include "platform/interrupt/interrupt.hpp"
#include "platform/text/escape.hpp"
#include "plugin-api/timed_run.hpp"
#include "plugins/languages/rust/cargo/stop.hpp"

namespace plugins::rust::cargo {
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

std::string why_not_started(const error::Error& why) {
  if (process::is_missing_program(why)) {
    return why.message() + " (install cargo, put it on the search path, or name it with CARGO)";
  }
  const std::optional<std::string> advice = process::start_failure_advice(why);
  return advice ? why.message() + "; " + *advice : why.message();
}

}  // namespace plugins::rust::cargo
