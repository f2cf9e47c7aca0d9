/*
 * Finds each place where cargo may write the workspace's `Cargo.lock` for one manifest, and
 * refuses a run when such an entry is a symbolic link or anything else but a regular file.
 * workspace_keys reads the manifest through read_root_keys, within the survey's bounds. A read
 * past those bounds becomes an error, and a manifest that cannot be read or parsed gives empty
 * keys. lock_file_sites turns the keys into places. lock_file_refusal first reports the bounds
 * error, then lstats each place in order. may_be_workspace_root reads the same keys on its own,
 * and counts a manifest past the bounds as a possible root.
 */
#include "plugins/languages/rust/cargo/lock_file.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/file/read.hpp"
#include "platform/process/process.hpp"
#include "platform/text/escape.hpp"
#include "plugins/languages/rust/cargo/manifest_read.hpp"
#include "plugins/languages/rust/cargo/survey.hpp"

namespace plugins::rust::cargo {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kLockName = "Cargo.lock";

struct WorkspaceKeys {
  bool is_root = false;                 // the manifest has a [workspace] table
  std::optional<std::string> root_dir;  // its `package.workspace`
};

// The keys looked at: only `package.workspace`, and whether any key begins
// with `workspace`.
constexpr tomlio::KeyStep kRootKey[] = {"package", "workspace"};
constexpr tomlio::KeyPath kRootKeys[] = {kRootKey};

// The manifest read for its root keys, within the survey's bounds.
ManifestKeysRead read_root_keys(const fs::path& manifest) {
  // A default SurveyBounds gives the limits. workspace_keys builds the same default for its error
  // text, so the numbers it names match the read.
  const SurveyBounds bounds;
  return read_manifest(manifest, kRootKeys, bounds.manifest_bytes, bounds.key_bytes);
}

// The keys, read as the survey reads a manifest, within its bounds. A
// manifest past them may name any root: the error says so. One that cannot
// be read or parsed is no manifest cargo reads either: it names no root.
error::Result<WorkspaceKeys> workspace_keys(const fs::path& manifest) {
  const SurveyBounds bounds;
  const ManifestKeysRead read = read_root_keys(manifest);
  using Fault = ManifestKeysRead::Fault;
  // Each of these three faults means keys past the bound may go unseen, so the root is unknown and
  // an error is returned rather than a guess.
  if (read.fault == Fault::too_large || read.fault == Fault::over_budget || read.fault == Fault::keys_too_large) {
    const bool keys = read.fault == Fault::keys_too_large;
    // For keys_too_large the key budget is named; otherwise it is the smaller of the file-read cap
    // and the manifest bound, the one that took effect.
    return error::Error("its manifest holds more than " +
                        process::size_text(keys ? bounds.key_bytes
                                                : std::min(fileio::kMaxSourceBytes, bounds.manifest_bytes)) +
                        (keys ? " of statements that may name its workspace" : "") +
                        ", past which where cargo writes the workspace's lock file is not known");
  }
  // Any other fault gives default keys: not a root and no named root, so lock_file_sites searches
  // upward.
  if (read.fault != Fault::none) return WorkspaceKeys{};
  WorkspaceKeys keys;
  keys.is_root = read.workspace;
  // A `package.workspace` that is not a string is treated as absent.
  if (const std::optional<std::string> named = read.table["package"]["workspace"].value<std::string>()) {
    keys.root_dir = *named;
  }
  return keys;
}

bool entry_exists(const fs::path& path) {
  struct stat st {};
  // lstat does not follow links, so a dangling link named `Cargo.toml` still counts as an entry.
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::vector<LockFilePlace> lock_file_sites(const fs::path& manifest) {
  const fs::path dir = manifest.parent_path();
  // The manifest's own folder always comes first; lock_places tests i == 0 and relies on this
  // order.
  std::vector<LockFilePlace> places{{dir / kLockName, false}};
  const error::Result<WorkspaceKeys> read = workspace_keys(manifest);
  // A bounds error is dropped here; lock_file_refusal reports it before it asks for places.
  const WorkspaceKeys keys = read.ok() ? *read : WorkspaceKeys{};
  // A workspace's root writes its lock file only beside its own manifest.
  if (keys.is_root) return places;
  if (keys.root_dir) {
    // An absolute value replaces `dir` when joined. lexically_normal folds `..` without reading
    // the disk, so links are not resolved: `ws/crate` with `..` gives `ws/Cargo.lock`.
    places.push_back({(dir / *keys.root_dir).lexically_normal() / kLockName, true});
    return places;
  }
  std::error_code ec;
  // Climbing with parent_path needs an absolute path. If it cannot be made, only the manifest's
  // folder is returned.
  const fs::path absolute = fs::absolute(dir, ec).lexically_normal();
  if (ec) return places;
  // The search starts at the folder above `dir`. Every folder holding a `Cargo.toml` is added,
  // nearest first, whether or not it claims this package.
  for (fs::path above = absolute.parent_path(); !above.empty(); above = above.parent_path()) {
    if (entry_exists(above / "Cargo.toml")) places.push_back({above / kLockName, false});
    // At the file system's root, parent_path returns the same path, so the empty() test alone
    // would never end the loop.
    if (above == above.parent_path()) break;
  }
  return places;
}

std::vector<fs::path> lock_file_places(const fs::path& manifest) {
  std::vector<fs::path> paths;
  for (LockFilePlace& place : lock_file_sites(manifest)) paths.push_back(std::move(place.path));
  return paths;
}

bool may_be_workspace_root(const fs::path& manifest) {
  const ManifestKeysRead read = read_root_keys(manifest);
  using Fault = ManifestKeysRead::Fault;
  // A clean read answers from the workspace flag alone.
  if (read.fault == Fault::none) return read.workspace;
  // Past the bounds the keys are unknown, so the manifest may be a root. Any other fault means
  // cargo cannot read it either.
  return read.fault == Fault::too_large || read.fault == Fault::over_budget || read.fault == Fault::keys_too_large;
}

std::optional<error::Error> lock_file_refusal(const fs::path& manifest) {
  // The bounds error comes first, so nothing is looked at for a manifest whose root is unknown.
  if (error::Result<WorkspaceKeys> keys = workspace_keys(manifest); !keys.ok()) {
    return std::move(keys).error().context("cargo metadata is not run for " + text::shown_path(manifest));
  }
  for (const fs::path& lock : lock_file_places(manifest)) {
    struct stat st {};
    // A missing entry and a regular file both pass. The first other entry ends the check with its
    // error.
    if (::lstat(lock.c_str(), &st) != 0 || S_ISREG(st.st_mode)) continue;
    const std::string what = S_ISLNK(st.st_mode) ? "is a symbolic link, which cargo would write through"
                                                 : "is not a regular file";
    return error::Error("cargo metadata is not run for " + text::shown_path(manifest) +
                        ": the workspace's lock file " + text::shown_path(lock) + " " + what);
  }
  return std::nullopt;
}

}  // namespace plugins::rust::cargo
