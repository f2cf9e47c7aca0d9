// Running cargo on a tree that is being analysed: bounded in time and
// memory, ended with all it started, and writing nothing into the tree but
// the workspace's lock file (which lock_keep.hpp puts back).
//
// cargo keeps what rustc tells it in its target folder
// (`target/.rustc_info.json`, `cargo metadata` included), and a tree may
// commit that file, or `target` itself, as a symbolic link to a file or a
// folder outside it: cargo would write through the link. So each run gets a
// target folder of its own, made for that run alone (mode 0700) in the
// system's temporary folder (TMPDIR when set and not empty, else /tmp) and
// named to cargo by CARGO_TARGET_DIR and CARGO_BUILD_BUILD_DIR; it is
// removed, with whatever was written into it, when the run ends, failed or
// not. The commands of command.hpp also switch the rustc-information cache off
// (CARGO_CACHE_RUSTC_INFO=0), so that neither guard alone stands between
// the tree and a write. A temporary folder that cannot hold the target
// folder (missing, no folder, a relative path, not writable) stops the run
// before cargo starts, with an error that names it and says why.
//
// A manifest cargo reads may never end: a named pipe holds cargo for ever,
// a link to /dev/zero has it grow until memory is gone. So cargo is held as
// git's commands are, and more: it may run for two minutes, and neither it
// nor anything it starts (the rustc it asks, whatever a `CARGO` wrapper
// starts) may take more than 2 GiB of data memory, each (kCargoLimits). It
// leads a process group of its own that ends with it: when cargo ends, is
// stopped at a limit, or when a signal ends this process, whatever is left
// of the group is killed and waited for, and only then is the target folder
// removed (process::Command::end_group, interrupt::Watch); its exit is the
// end of its output, of which 256 MiB at most are kept on each stream (a
// `CARGO` program that writes without end is stopped there). However the
// run is left, an error while reading cargo's output included, cargo's group
// has ended and the folder is gone. A run stopped at a limit fails with an
// error that says which limit and its likely cause: a manifest that never
// ends, or, when cargo's last words were that it waits for the lock on its
// package cache and another process holds that lock still, that process.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error/error.hpp"
#include "platform/process/process.hpp"
#include "plugins/languages/rust/cargo/message.hpp"

namespace plugins::rust::cargo {

// How long a run of cargo may take, how much data memory each of its
// processes may use, and how much of its output is kept. The slowest `cargo
// metadata --offline` of a real workspace takes seconds and its largest
// process a few hundred MiB (a synthetic workspace of 5,000 members: 26 s
// and 350 MiB), and its description takes under 2 KiB a package (3.5 MB for
// 2,000 members), so that no limit stops a legitimate run; they stop a
// manifest that never ends long before it holds a CI job or the machine's
// memory.
struct CargoLimits {
  std::chrono::milliseconds time;
  std::uint64_t memory;                         // bytes, for each process of the run
  std::size_t output = std::size_t{256} << 20;  // bytes kept of each stream
};
inline constexpr CargoLimits kCargoLimits{std::chrono::minutes(2), std::uint64_t{2} << 30};

// How a run of cargo ended.
struct CargoRun {
  // What cargo did: its output and status, also of a failure; or why it
  // could not start (the system's reason, as "No such file or directory").
  error::Result<process::Output> output = error::Error("cargo was not started");
  // Set instead when cargo did not run to its own end: no target folder
  // could be made for it ("cargo metadata is not run for M: …"), or a limit
  // stopped it ("cargo metadata for M was stopped at its time limit of
  // 120 s: …"). The message stands alone: it names the manifest, the limit
  // and its likely cause, with what cargo said until then.
  std::optional<error::Error> stopped;
};

// Runs `command` (command.hpp's, for `manifest`) within `limits`, with a
// target folder of its own, its duration logged under `label` as a timed
// step (api::run_timed). What cargo said before a limit stopped it is
// relayed as `scope` allows (message.hpp).
CargoRun run_cargo(std::string_view label, const std::filesystem::path& manifest, const CargoScope& scope,
                   process::Command command, const CargoLimits& limits = kCargoLimits);

// Why cargo did not start, from the error of the start: the system's reason
// with the advice to install cargo where it is missing or cannot be run
// ("No such file or directory (install cargo, put it on the search path, or
// name it with CARGO)"), else with what the reason means where the program
// can tell ("Resource temporarily unavailable; the limit of processes,
// ulimit -u, is reached").
std::string why_not_started(const error::Error& why);

}  // namespace plugins::rust::cargo
