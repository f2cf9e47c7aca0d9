#include "plugins/languages/rust/cargo/lock_file.hpp"

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <system_error>

#include "platform/file/read.hpp"
#include "platform/text/escape.hpp"
#include "platform/toml/document.hpp"
#include "plugins/languages/rust/cargo/manifest_keys.hpp"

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
constexpr std::string_view kRootKey[] = {"package", "workspace"};
constexpr WantedKey kRootKeys[] = {kRootKey};

WorkspaceKeys workspace_keys(const fs::path& manifest) {
  const error::Result<std::optional<std::string>> text = fileio::read_regular_file(manifest, fileio::kMaxSourceBytes);
  if (!text || !*text) return {};
  const error::Result<ManifestKeys> keys = manifest_keys(**text, kRootKeys, fileio::kMaxSourceBytes);
  if (!keys) return {};
  const error::Result<toml::table> table = tomlio::parse(keys->text, tomlio::Version::toml_1_1);
  if (!table) return {};
  WorkspaceKeys keys_found;
  keys_found.is_root = keys->workspace;
  if (const std::optional<std::string> named = (*table)["package"]["workspace"].value<std::string>()) {
    keys_found.root_dir = *named;
  }
  return keys_found;
}

bool entry_exists(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::vector<fs::path> lock_file_places(const fs::path& manifest) {
  const fs::path dir = manifest.parent_path();
  std::vector<fs::path> places{dir / kLockName};
  const WorkspaceKeys keys = workspace_keys(manifest);
  if (keys.is_root) return places;
  if (keys.root_dir) {
    places.push_back((dir / *keys.root_dir).lexically_normal() / kLockName);
    return places;
  }
  std::error_code ec;
  const fs::path absolute = fs::absolute(dir, ec).lexically_normal();
  if (ec) return places;
  for (fs::path above = absolute.parent_path(); !above.empty(); above = above.parent_path()) {
    if (entry_exists(above / "Cargo.toml")) places.push_back(above / kLockName);
    if (above == above.parent_path()) break;
  }
  return places;
}

std::optional<error::Error> lock_file_refusal(const fs::path& manifest) {
  for (const fs::path& lock : lock_file_places(manifest)) {
    struct stat st {};
    if (::lstat(lock.c_str(), &st) != 0 || S_ISREG(st.st_mode)) continue;
    const std::string what = S_ISLNK(st.st_mode) ? "is a symbolic link, which cargo would write through"
                                                 : "is not a regular file";
    return error::Error("cargo metadata is not run for " + text::shown_path(manifest) +
                        ": the workspace's lock file " + text::shown_path(lock) + " " + what);
  }
  return std::nullopt;
}

}  // namespace plugins::rust::cargo
