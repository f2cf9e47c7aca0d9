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
#include "platform/file/tree.hpp"
#include "platform/text/escape.hpp"
#include "platform/text/lists.hpp"
#include "platform/text/utf8.hpp"
#include "plugins/languages/rust/cargo/manifest_read.hpp"
#include "plugins/languages/rust/cargo/member_paths.hpp"
#include "plugins/languages/rust/cargo/outside.hpp"
#include "plugins/languages/rust/cargo/reach.hpp"

namespace plugins::rust::cargo {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kManifestName = "Cargo.toml";
constexpr std::string_view kLockFileName = "Cargo.lock";
// The most bytes of a member pattern an error shows.
constexpr std::size_t kShownPattern = 240;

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
        root_(tree),
        reach_(tree, bounds.link_steps),
        read_(bounds.manifest_bytes, bounds.key_bytes),
        outside_(tree),
        members_(bounds.member_paths) {}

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
        above_ = true;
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
      if (!named) {
        // A link to a folder, perhaps, that a member pattern may match.
        links_.push_back(path);
        continue;
      }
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
        outside_.note(path, "the manifest " + text::shown_path(path) +
                                " leads outside the analysed tree, to a file whose values cargo may quote");
      }
    }
    return true;
  }

  // Reads the tree's manifests and looks at what they name: from the folder
  // each lies in, and from every other place cargo may reach it by, through
  // a link to a folder (cargo takes a manifest's paths from the path it
  // reached it by, not from where the manifest lies).
  void parse() {
    read_.read(
        root_,
        [&](const fs::path& manifest, const std::vector<NamedPath>& paths) {
          named_.emplace(manifest.native(), paths);
          return true;
        },
        [&](const fs::path& manifest, std::string why) { outside_.note(manifest, std::move(why)); });
    std::sort(links_.begin(), links_.end());
    const fileio::Descriptor tree(::open(tree_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    tree_fd_ = tree.get();
    for (const auto& [manifest, paths] : named_) {
      const fs::path place = fs::path(manifest).parent_path();
      for (const NamedPath& named : paths) {
        if (!look_at_named(manifest, place, named)) return;
      }
    }
    while (!elsewhere_.empty()) {
      const auto [manifest, place] = std::move(elsewhere_.back());
      elsewhere_.pop_back();
      const auto it = named_.find(manifest);
      if (it == named_.end()) continue;
      // Each place costs a step, so that many places are bounded too.
      if (!reach_.step(place)) return;
      const fs::path reached = place / kManifestName;
      for (const NamedPath& named : it->second) {
        if (!look_at_named(reached, place, named)) return;
      }
    }
  }

  // Where a path that `manifest` names leads, as cargo takes it from `place`
  // (made absolute and normal by its text, then opened): outside the tree,
  // or to a manifest that is refused. False when the budget ran out.
  bool look_at_named(const fs::path& manifest, const fs::path& place, const NamedPath& named) {
    if (named.base) {
      outside_.unplaced(manifest, named);
      return true;
    }
    if (!named.read && !named.written.empty() && !members_.expand(place, named.written)) {
      too_many_members_ = {manifest, named.written};
      return false;
    }
    const fs::path lexical = fileio::lexically_absolute(named.path, place);
    const fs::path target = named.read ? lexical / kManifestName : lexical;
    const std::optional<fs::path> below = fileio::relative_within(target, tree_);
    const fileio::Led led = below && tree_fd_ >= 0 ? reach_.follow_in(tree_fd_, tree_.native(), below->native())
                                                   : reach_.follow(target);
    if (led.stop == fileio::Led::Stop::budget) return reach_.spent(target);
    outside_.named(manifest, named, below, led);
    if (!named.read) return named.written.empty() || !below || links_under(manifest, named, lexical);
    if (!reach_.judge(target, led)) return false;
    // Reached through a link to a folder: read from there as well.
    if (below && led.stop == fileio::Led::Stop::none && led.at.parent_path() != lexical) {
      const fileio::Led folder = reach_.follow(lexical);
      if (folder.stop == fileio::Led::Stop::budget) return reach_.spent(lexical);
      if (folder.stop == fileio::Led::Stop::none && folder.at != lexical && fileio::is_within(folder.at, tree_)) {
        reach_elsewhere((folder.at / kManifestName).native(), lexical);
      }
    }
    return true;
  }

  // The links to folders under the part of the member pattern `named`
  // before its wildcard (`folder`), which the pattern may match: the
  // manifests in the folder each leads to are read from there as well; one
  // that leads outside the tree is noted.
  bool links_under(const fs::path& manifest, const NamedPath& named, const fs::path& folder) {
    const std::string prefix = folder.native() == "/" ? folder.native() : folder.native() + "/";
    for (auto it = std::lower_bound(links_.begin(), links_.end(), prefix);
         it != links_.end() && it->starts_with(prefix); ++it) {
      const fs::path link(*it);
      const fileio::Led led = reach_.follow(link);
      if (led.stop == fileio::Led::Stop::budget) return reach_.spent(link);
      if (led.stop != fileio::Led::Stop::none || !led.what || !S_ISDIR(led.what->st_mode)) continue;
      if (!fileio::is_within(led.at, tree_)) {
        outside_.pattern_link(manifest, named, link);
        continue;
      }
      const std::string below = led.at.native() + "/";
      for (auto m = named_.lower_bound(below); m != named_.end() && m->first.starts_with(below); ++m) {
        // The folder the manifest lies in, as cargo reaches it through the
        // link.
        const std::string_view lies = std::string_view(m->first).substr(0, m->first.rfind('/'));
        fs::path place = link;
        if (lies.size() > below.size()) place /= fs::path(lies.substr(below.size()));
        reach_elsewhere(m->first, place);
      }
    }
    return true;
  }

  // The manifest `manifest` of the tree, reached from `place` too.
  void reach_elsewhere(const std::string& manifest, const fs::path& place) {
    if (!named_.contains(manifest)) return;
    if (reached_.insert(manifest + '\0' + place.native()).second) elsewhere_.emplace_back(manifest, place);
  }

  ManifestSurvey finish() {
    ManifestSurvey survey;
    survey.entries = entries_;
    survey.bounded = bounded_;
    survey.manifests = read_.parsed();
    survey.facts = read_.take_facts();
    survey.above = above_;
    std::sort(unlisted_.begin(), unlisted_.end());
    survey.unlisted = unlisted_;
    survey.refusal = reach_.refusal(manifest_, bounds_.link_steps);
    if (!survey.refusal && too_many_members_) {
      const auto& [manifest, pattern] = *too_many_members_;
      survey.refusal = error::Error(
          "cargo metadata is not run for " + text::shown_path(manifest_) + ": the member pattern " +
          text::shown_path(text::cut(pattern, kShownPattern)) + " of " + text::shown_path(manifest) +
          " reaches more than " + std::to_string(bounds_.member_paths) +
          " paths, links followed (counted with the member patterns looked at before it), far more than a real "
          "workspace's, and cargo would take each for a member");
    }
    survey.outside = outside_.reason(unlisted_, bounded_);
    return survey;
  }

  const fs::path& manifest_;
  const fs::path& tree_;
  const SurveyBounds& bounds_;
  fileio::TreeRoot root_;  // the tree, held for reading its manifests
  Reach reach_;
  ManifestRead read_;
  Outside outside_;
  MemberPaths members_;
  // The manifest and member pattern where the bound of its paths was passed.
  std::optional<std::pair<fs::path, std::string>> too_many_members_;
  std::set<FileId> folders_;
  std::vector<std::string> links_;  // symbolic links of the tree but its manifests and lock files
  std::map<std::string, std::vector<NamedPath>> named_;  // what each manifest read names
  std::vector<std::pair<std::string, fs::path>> elsewhere_;  // manifests to read from another place
  std::set<std::string> reached_;                            // the manifests and places taken
  int tree_fd_ = -1;
  std::vector<std::pair<fs::path, std::string>> unlisted_;
  std::size_t entries_ = 0;
  bool bounded_ = false;
  bool above_ = false;  // a `Cargo.toml` above the tree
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
    const std::size_t count = survey.unlisted.size();
    if (count == 1) {
      lines.push_back("⚠ rust: the folder " + text::shown_path(folder) + " cannot be listed (" + why +
                      "): a manifest or lock file of cargo's in it is not looked at before cargo runs");
    } else {
      const std::string first[] = {text::shown_path(folder) + " (" + why + ")"};
      lines.push_back("⚠ rust: the folders " + text::listed(first, count) +
                      " cannot be listed: a manifest or lock file of cargo's in them is not looked at before cargo "
                      "runs");
    }
  }
  if (survey.bounded) {
    lines.push_back("⚠ rust: the tree holds more than " + std::to_string(bounds.entries) +
                    " entries (or folders more than " + std::to_string(bounds.depth) +
                    " deep): those past them are not looked at before cargo runs");
  }
  return lines;
}

}  // namespace plugins::rust::cargo
