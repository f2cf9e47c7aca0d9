/*
 * Builds the message shown when cargo, run with `--locked`, refuses because a lock file the run
 * may only read would have to be created or rewritten. locked_refusal picks one ReadOnlyLock
 * through refused_place and checks with lstat whether its file is there. From that it composes
 * what cargo would do and why_not_written's reason. It closes with a shell-quoted `cd` command
 * that creates or updates the file in its own folder.
 */
#include "plugins/languages/rust/cargo/locked_refusal.hpp"

#include <sys/stat.h>

#include "platform/process/process.hpp"
#include "platform/text/escape.hpp"
#include "plugins/languages/rust/cargo/lock_keep.hpp"

namespace plugins::rust::cargo {
namespace {

namespace fs = std::filesystem;

bool lock_missing(const fs::path& lock) {
  struct stat st {};
  // Any lstat failure, not only absence, counts as missing.
  return ::lstat(lock.c_str(), &st) != 0;
}

// The place the refusal concerns (see locked_refusal).
const ReadOnlyLock& refused_place(std::string_view err, std::span<const ReadOnlyLock> read_only) {
  for (const ReadOnlyLock& place : read_only) {
    // A place whose full native path appears in cargo's words is chosen first.
    if (err.find(place.path.native()) != std::string_view::npos) return place;
  }
  for (const ReadOnlyLock& place : read_only) {
    if (lock_missing(place.path)) return place;
  }
  // read_only is never empty here, because locked_refusal returns before this call when it is.
  return read_only.front();
}

std::string why_not_written(const ReadOnlyLock& place) {
  switch (place.why) {
    case ReadOnlyLock::Why::outside_tree:
      return "it lies outside the analysed tree, where the analysis only reads";
    case ReadOnlyLock::Why::above_checkout:
      return "it lies above the analysed tree's checkout, where the analysis only reads";
    case ReadOnlyLock::Why::hard_links:
      break;
  }
  // hard_links leaves the switch. Its count is the st_nlink that lock_places found above one.
  return "it has " + std::to_string(place.links) +
         " hard links, and written in place, as cargo writes it, the text would reach the file under its other "
         "names too, wherever they lie";
}

}  // namespace

std::optional<std::string> locked_refusal(std::string_view err, std::span<const ReadOnlyLock> read_only) {
  if (read_only.empty() || !refused_under_locked(err)) return std::nullopt;
  const ReadOnlyLock& place = refused_place(err, read_only);
  const fs::path folder = place.path.parent_path();
  // The folder is quoted as one shell word, then passed through escape_controls before it is
  // shown.
  const std::string cd = text::escape_controls("cd " + process::shell_word(folder.native()) + " && ");
  const std::string lock = text::shown_path(place.path);
  const bool missing = lock_missing(place.path);
  std::string said = missing ? "the workspace's lock file " + lock + " is missing, and cargo would have to create it"
                             : "cargo would have to rewrite the workspace's lock file " + lock +
                                   ", which does not match the workspace's manifests";
  said += "; this run may not write it: " + why_not_written(place) + ". ";
  said += missing ? "Create it there (" + cd + "cargo generate-lockfile)"
                  : "Update it there (" + cd + "cargo metadata --offline >/dev/null, or any cargo build there)";
  // A hard-linked file already lies in the tree, so analysing from the root would not help.
  // Copying it and moving the copy over the name gives that name a file with a single link.
  if (place.why == ReadOnlyLock::Why::hard_links) {
    said += ", or give it a name of its own (" + cd + "cp Cargo.lock Cargo.lock.own && mv Cargo.lock.own Cargo.lock)";
  } else {
    said += ", or analyse the workspace from its root, " + text::shown_path(folder);
  }
  return said;
}

}  // namespace plugins::rust::cargo
