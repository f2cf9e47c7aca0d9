#include "plugins/languages/rust/cargo/survey.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <string_view>

#include "platform/file/descriptor.hpp"
#include "platform/file/lexical.hpp"
#include "platform/file/resolve.hpp"
#include "platform/text/escape.hpp"
#include "plugins/languages/rust/cargo/manifest_read.hpp"
#include "plugins/languages/rust/cargo/outside.hpp"
#include "plugins/languages/rust/cargo/reach.hpp"

namespace plugins::rust::cargo {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kManifestName = "Cargo.toml";
constexpr std::string_view kLockFileName = "Cargo.lock";

using FileId = std::pair<dev_t, ino_t>;

// A folder opened for listing, closed when it goes out of scope.
class OpenFolder {
 public:
  explicit OpenFolder(const char* path) : dir_(::opendir(path)), error_(dir_ == nullptr ? errno : 0) {}
  ~OpenFolder() {
    if (dir_ != nullptr) ::closedir(dir_);
  }
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;
  DIR* get() const { return dir_; }
  int error() const { return error_; }

 private:
  DIR* dir_;
  int error_;
};

class Survey {
 public:
  Survey(const fs::path& manifest, const fs::path& tree, const SurveyBounds& bounds)
      : manifest_(manifest),
        tree_(tree),
        bounds_(bounds),
        reach_(tree, bounds.link_steps),
        read_(bounds.manifest_bytes, bounds.key_bytes),
        outside_(tree) {}

  ManifestSurvey run() {
    // Each step ends the survey when the budget of link steps runs out.
    if (reach_.judge(manifest_, reach_.follow(manifest_)) && above() && walk()) parse();
    return finish();
  }

 private:
  // The `Cargo.toml` of each folder above the tree, where cargo looks for
  // the workspace's root.
  bool above() {
    if (tree_ == tree_.parent_path()) return true;
    for (fs::path folder = tree_.parent_path();; folder = folder.parent_path()) {
      const fs::path manifest = folder / kManifestName;
      struct stat st {};
      if (::lstat(manifest.c_str(), &st) == 0) {
        outside_.above(manifest);
        if (!reach_.judge(manifest, reach_.follow(manifest))) return false;
      }
      if (folder == folder.parent_path()) return true;
    }
  }

  bool walk() {
    std::vector<std::pair<std::string, std::size_t>> pending{{tree_.native(), 0}};
    while (!pending.empty() && !full_) {
      auto [folder, depth] = std::move(pending.back());
      pending.pop_back();
      if (!list(folder, depth, pending)) return false;
    }
    return true;
  }

  // The entries of `folder`, `depth` folders below the tree: the folders
  // among them are left to walk, the manifests and lock files looked at.
  bool list(const std::string& folder, std::size_t depth, std::vector<std::pair<std::string, std::size_t>>& pending) {
    const OpenFolder dir(folder.c_str());
    if (dir.get() == nullptr) {
      // Gone meanwhile: nothing is there for cargo either.
      if (dir.error() != ENOENT && dir.error() != ENOTDIR) unlisted_.emplace_back(folder, std::strerror(dir.error()));
      return true;
    }
    const int fd = ::dirfd(dir.get());
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !folders_.insert(FileId{st.st_dev, st.st_ino}).second) return true;
    std::string path = folder;
    if (path.back() != '/') path += '/';
    const std::size_t base = path.size();
    while (const dirent* entry = ::readdir(dir.get())) {
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      if (++entries_ > bounds_.entries) {
        bounded_ = full_ = true;
        return true;
      }
      unsigned char type = entry->d_type;
      const bool manifest = name == kManifestName;
      const bool named = manifest || name == kLockFileName;
      if (type == DT_REG && !named) continue;
      path.resize(base);
      path += name;
      if (type == DT_UNKNOWN) {
        struct stat own {};
        if (::fstatat(fd, entry->d_name, &own, AT_SYMLINK_NOFOLLOW) != 0) continue;
        type = S_ISDIR(own.st_mode) ? DT_DIR : S_ISREG(own.st_mode) ? DT_REG : DT_LNK;
      }
      if (type == DT_DIR) {
        if (depth < bounds_.depth) {
          pending.emplace_back(path, depth + 1);
        } else {
          bounded_ = true;
        }
        continue;
      }
      if (!named) continue;
      if (type == DT_REG) {
        if (manifest) read_.keep(path);
        continue;
      }
      const fileio::Led led = reach_.follow_in(fd, folder, name);
      if (!reach_.judge(path, led)) return false;
      if (!manifest || led.stop != fileio::Led::Stop::none || !led.what || !S_ISREG(led.what->st_mode)) continue;
      if (fileio::is_within(led.at, tree_)) {
        read_.keep(path);
      } else {
        outside_.note(path, "the manifest " + text::shown_path(path) + " leads to " + text::shown_path(led.at) +
                                ", outside the analysed tree, whose values cargo may quote");
      }
    }
    return true;
  }

  // Reads the tree's manifests and looks at what they name.
  void parse() {
    const fileio::Descriptor tree(::open(tree_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    read_.read(
        [&](const fs::path& manifest, const std::vector<NamedPath>& paths) {
          for (const NamedPath& named : paths) {
            if (!look_at_named(manifest, named, tree.get())) return false;
          }
          return true;
        },
        [&](const fs::path& manifest, std::string why) { outside_.note(manifest, std::move(why)); });
  }

  // Where a path that `manifest` names leads, as cargo takes it (made
  // absolute and normal by its text, then opened): outside the tree, or to
  // a manifest that is refused. False when the budget ran out.
  bool look_at_named(const fs::path& manifest, const NamedPath& named, int tree_fd) {
    if (named.base) {
      outside_.unplaced(manifest, named);
      return true;
    }
    const fs::path lexical = fileio::lexically_absolute(named.path, manifest.parent_path());
    const fs::path target = named.read ? lexical / kManifestName : lexical;
    const std::optional<fs::path> below = fileio::relative_within(target, tree_);
    const fileio::Led led =
        below && tree_fd >= 0 ? reach_.follow_in(tree_fd, tree_.native(), below->native()) : reach_.follow(target);
    if (led.stop == fileio::Led::Stop::budget) return reach_.spent(target);
    outside_.named(manifest, named, below, led);
    return !named.read || reach_.judge(target, led);
  }

  ManifestSurvey finish() {
    ManifestSurvey survey;
    survey.entries = entries_;
    survey.bounded = bounded_;
    survey.manifests = read_.parsed();
    std::sort(unlisted_.begin(), unlisted_.end());
    survey.unlisted = unlisted_;
    survey.refusal = reach_.refusal(manifest_, bounds_.link_steps);
    survey.outside = outside_.reason(unlisted_, bounded_);
    return survey;
  }

  const fs::path& manifest_;
  const fs::path& tree_;
  const SurveyBounds& bounds_;
  Reach reach_;
  ManifestRead read_;
  Outside outside_;
  std::set<FileId> folders_;
  std::vector<std::pair<fs::path, std::string>> unlisted_;
  std::size_t entries_ = 0;
  bool bounded_ = false;
  bool full_ = false;  // the entries' bound is reached
};

}  // namespace

ManifestSurvey survey_manifests(const fs::path& manifest, const fs::path& tree, const SurveyBounds& bounds) {
  return Survey(manifest, tree, bounds).run();
}

std::vector<std::string> survey_warnings(const ManifestSurvey& survey, const SurveyBounds& bounds) {
  std::vector<std::string> lines;
  if (!survey.unlisted.empty()) {
    const auto& [folder, why] = survey.unlisted.front();
    std::string line = "⚠ rust: the folder " + text::shown_path(folder) + " cannot be listed (" + why +
                       "): a manifest or lock file of cargo's in it is not looked at before cargo runs";
    if (survey.unlisted.size() > 1) line += "; and " + std::to_string(survey.unlisted.size() - 1) + " more such folders";
    lines.push_back(std::move(line));
  }
  if (survey.bounded) {
    lines.push_back("⚠ rust: the tree holds more than " + std::to_string(bounds.entries) +
                    " entries (or folders more than " + std::to_string(bounds.depth) +
                    " deep): those past them are not looked at before cargo runs");
  }
  return lines;
}

}  // namespace plugins::rust::cargo
