// Running cargo on a tree that is being analysed so that it writes nothing
// into the tree but the workspace's lock file (lock_file.hpp).
//
// cargo keeps what rustc tells it in its target folder
// (`target/.rustc_info.json`, `cargo metadata` included), and a tree may
// commit that file, or `target` itself, as a symbolic link to a file or a
// folder outside it: cargo would write through the link. So each run gets a
// target folder of its own, made for that run alone (mode 0700) in the
// system's temporary folder (TMPDIR, else /tmp) and named to cargo by
// CARGO_TARGET_DIR and CARGO_BUILD_BUILD_DIR; it is removed, with whatever
// cargo left in it, when the run ends, failed or not. The commands of
// cargo.hpp also switch the rustc-information cache off
// (CARGO_CACHE_RUSTC_INFO=0), so that neither guard alone stands between
// the tree and a write. When SIGINT, SIGTERM or SIGHUP ends the process
// during the run, the folder is removed if it is empty, as it is with the
// cache off (interrupt::Watch).
#pragma once

#include <string_view>

#include "platform/error/error.hpp"
#include "platform/process/process.hpp"

namespace plugins::rust {

// Runs `command` (one of cargo.hpp) with a target folder of its own, its
// duration logged under `label` as a timed step (api::run_timed). Fails as
// the run fails, or when no folder can be made ("cannot make a target
// folder for cargo in /tmp: …", cargo not started).
error::Result<process::Output> run_cargo(std::string_view label, process::Command command);

}  // namespace plugins::rust
