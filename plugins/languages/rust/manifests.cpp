#include "plugins/languages/rust/manifests.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file/read.hpp"
#include "platform/text/escape.hpp"

namespace plugins::rust {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kManifestName = "Cargo.toml";
constexpr std::string_view kLockFileName = "Cargo.lock";

using FileId = std::pair<dev_t, ino_t>;

// A folder closed when it goes out of scope.
class OpenFolder {
 public:
  explicit OpenFolder(const char* path) : dir_(::opendir(path)) {}
  ~OpenFolder() {
    if (dir_ != nullptr) ::closedir(dir_);
  }
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;
  DIR* get() const { return dir_; }

 private:
  DIR* dir_;
};

class Walk {
 public:
  Walk(std::size_t max_entries, std::size_t max_depth) : max_entries_(max_entries), max_depth_(max_depth) {}

  ManifestWalk run(const fs::path& manifest, const fs::path& tree) {
    look_at(manifest.native());
    std::vector<std::pair<std::string, std::size_t>> pending{{tree.native(), 0}};
    while (!pending.empty() && !full_) {
      auto [folder, depth] = std::move(pending.back());
      pending.pop_back();
      list(folder, depth, pending);
    }
    if (result_.refused) result_.why = fileio::kind_refusal(*result_.refused);
    return std::move(result_);
  }

 private:
  // Looks at a `Cargo.toml` or `Cargo.lock` entry that is not known to be a
  // regular file or a folder: what it leads to. Of several entries that lead
  // to one file, the first in byte order is kept.
  void look_at(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) return;
    if (!result_.refused || path < result_.refused->native()) result_.refused = fs::path(path);
  }

  // The entries of `folder`, `depth` folders below the tree: the folders
  // among them are left to walk, the manifests and lock files looked at.
  void list(const std::string& folder, std::size_t depth, std::vector<std::pair<std::string, std::size_t>>& pending) {
    const OpenFolder dir(folder.c_str());
    if (dir.get() == nullptr) return;
    struct stat st {};
    if (::fstat(::dirfd(dir.get()), &st) != 0 || !folders_.insert(FileId{st.st_dev, st.st_ino}).second) return;
    std::string path = folder;
    if (path.empty() || path.back() != '/') path += '/';
    const std::size_t base = path.size();
    while (const dirent* entry = ::readdir(dir.get())) {
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      if (++result_.entries > max_entries_) {
        result_.bounded = full_ = true;
        return;
      }
      unsigned char type = entry->d_type;
      const bool named = name == kManifestName || name == kLockFileName;
      if (type == DT_REG && !named) continue;
      path.resize(base);
      path += name;
      if (type == DT_UNKNOWN) {
        struct stat own {};
        if (::lstat(path.c_str(), &own) != 0) continue;
        type = S_ISDIR(own.st_mode) ? DT_DIR : S_ISREG(own.st_mode) ? DT_REG : DT_LNK;
      }
      if (type == DT_DIR) {
        if (depth < max_depth_) {
          pending.emplace_back(path, depth + 1);
        } else {
          result_.bounded = true;
        }
      } else if (named && type != DT_REG) {
        look_at(path);
      }
    }
  }

  std::size_t max_entries_;
  std::size_t max_depth_;
  bool full_ = false;  // the entries' bound is reached
  std::set<FileId> folders_;
  ManifestWalk result_;
};

}  // namespace

ManifestWalk walk_manifests(const fs::path& manifest, const fs::path& tree, std::size_t max_entries,
                            std::size_t max_depth) {
  return Walk(max_entries, max_depth).run(manifest, tree);
}

std::optional<error::Error> manifest_refusal(const fs::path& manifest, const fs::path& tree) {
  ManifestWalk walk = walk_manifests(manifest, tree);
  // The entry may have changed since: what it is now is told, or nothing.
  if (!walk.refused || !walk.why) return std::nullopt;
  const bool lock = walk.refused->filename() == kLockFileName;
  return error::Error("cargo metadata is not run for " + text::shown_path(manifest) +
                      (lock ? ": the lock file " : ": the manifest ") + text::shown_path(*walk.refused) +
                      ", which cargo may read, is " + walk.why->message());
}

}  // namespace plugins::rust
