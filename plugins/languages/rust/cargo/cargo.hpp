// `cargo metadata` run on a tree that is being analysed, which is read, not
// trusted. The guards stand in this order, each before the next is
// reached:
//
// 1. lock_file.hpp: a `Cargo.lock` where cargo may write the workspace's
//    lock file that is a symbolic link, or anything but a regular file,
//    stops the run (cargo would write through it);
// 2. survey.hpp: every manifest and lock file cargo may read is looked at;
//    one that may never end (a named pipe, a device, a file the system
//    makes) stops the run, and what the tree holds tells whether cargo's
//    words may hold values of a file outside it;
// 3. lock_owner.hpp: of the places where cargo may write the lock file,
//    those that are the tree's are locked and kept below; where one is not
//    (the tree's manifest names a root outside it, or a root lies above
//    its checkout), or its lock file has other hard links, cargo runs with
//    `--locked` alone and nothing there is locked or kept; should cargo
//    refuse to write there, locked_refusal.hpp says why;
// 4. lock_turn.hpp: the run waits for its turn at the tree's lock files,
//    which another run on the same workspace may be keeping;
// 5. lock_keep.hpp: the lock files there are held, cargo runs with
//    `--locked` where one is (again without where it refuses, unless a
//    place is not the tree's), and afterwards, or when a signal ends the
//    process, they are put back as they were and one cargo made is
//    removed;
// 6. command.hpp: cargo starts from "/", without the wrappers of the
//    environment, with the rustc of the search path;
// 7. run.hpp: cargo runs with a target folder of its own, within limits of
//    time, memory and output, in a process group that ends with it; stop.hpp
//    tells which limit stopped it;
// 8. message.hpp: what cargo said is shown only as the survey and the paths
//    it names allow (said.hpp drops the source lines it quotes);
// 9. answer.hpp: what cargo answers is taken only where it agrees with the
//    tree's manifests as the run read them (the caller judges it with
//    `read`, the survey's reading, once it has decoded the answer).
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/error/error.hpp"
#include "plugins/languages/rust/cargo/answer.hpp"
#include "plugins/languages/rust/cargo/message.hpp"
#include "plugins/languages/rust/cargo/run.hpp"

namespace plugins::rust::cargo {

// A run of `cargo metadata --offline` by `program` (command.hpp's command)
// for `manifest`, on behalf of the analysed tree `tree`, what may be shown
// of what cargo said (`scope`), and the tree's manifests as the run read
// them before cargo ran, which its answer is judged by (`read`).
struct TreeCargoRun {
  CargoScope scope;
  CargoRun run;
  ReadManifests read;
};

// Runs cargo behind the guards above, with `label` as its step: the error
// that names what stopped it before cargo started. The survey's warnings
// are logged when `warn` is set; what it tells of files outside the tree
// keeps cargo's words from being shown.
error::Result<TreeCargoRun> run_cargo_on_tree(std::string_view label, std::string_view program,
                                              const std::filesystem::path& manifest,
                                              const std::filesystem::path& tree, bool warn);

}  // namespace plugins::rust::cargo
