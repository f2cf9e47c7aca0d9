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
#include "platform/file/read.hpp"
#include "platform/file/resolve.hpp"
#include "platform/process/process.hpp"
#include "platform/text/escape.hpp"
#include "platform/toml/document.hpp"

namespace plugins::rust::cargo {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kManifestName = "Cargo.toml";
constexpr std::string_view kLockFileName = "Cargo.lock";

// The tables of a manifest that list dependencies, at its top, in
// `[workspace]` and in each `[target.…]`.
constexpr std::string_view kDependencyTables[] = {"dependencies", "dev-dependencies", "dev_dependencies",
                                                  "build-dependencies", "build_dependencies"};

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

// A path a manifest names: a folder, whose manifest cargo reads (`read`),
// or one it only names (an `exclude`, the part of a member pattern before
// its first wildcard).
struct NamedPath {
  std::string path;
  bool read;
  std::string written;  // as the manifest writes it, when that is not `path`
};

// The part of a member pattern before its first component with a wildcard
// ("crates/*" gives "crates", "*" gives ".").
std::string before_wildcard(std::string_view pattern) {
  const std::size_t wild = pattern.find_first_of("*?[");
  if (wild == std::string_view::npos) return std::string(pattern);
  const std::size_t slash = pattern.rfind('/', wild);
  if (slash == std::string_view::npos) return ".";
  return slash == 0 ? "/" : std::string(pattern.substr(0, slash));
}

// The `path` of each dependency of `table`.
void dependency_paths(const toml::table* table, std::vector<NamedPath>& out) {
  if (table == nullptr) return;
  for (auto&& [name, dependency] : *table) {
    const toml::table* spec = dependency.as_table();
    if (spec == nullptr) continue;
    if (const auto* path = spec->get_as<std::string>("path")) out.push_back({path->get(), true, {}});
  }
}

void dependency_tables(const toml::table* table, std::vector<NamedPath>& out) {
  if (table == nullptr) return;
  for (const std::string_view key : kDependencyTables) dependency_paths(table->get_as<toml::table>(key), out);
}

// The paths a manifest names, in the order of its keys.
std::vector<NamedPath> named_paths(const toml::table& doc) {
  std::vector<NamedPath> out;
  dependency_tables(&doc, out);
  const toml::table* workspace = doc.get_as<toml::table>("workspace");
  dependency_tables(workspace, out);
  if (const toml::table* targets = doc.get_as<toml::table>("target")) {
    for (auto&& [cfg, target] : *targets) dependency_tables(target.as_table(), out);
  }
  if (const toml::table* patches = doc.get_as<toml::table>("patch")) {
    for (auto&& [source, patch] : *patches) dependency_paths(patch.as_table(), out);
  }
  dependency_paths(doc.get_as<toml::table>("replace"), out);
  if (const toml::table* package = doc.get_as<toml::table>("package")) {
    if (const auto* root = package->get_as<std::string>("workspace")) out.push_back({root->get(), true, {}});
  }
  if (workspace == nullptr) return out;
  if (const toml::array* members = workspace->get_as<toml::array>("members")) {
    for (const toml::node& member : *members) {
      const auto* text = member.as_string();
      if (text == nullptr) continue;
      const std::string& pattern = text->get();
      if (pattern.find_first_of("*?[") == std::string::npos) {
        out.push_back({pattern, true, {}});
      } else {
        out.push_back({before_wildcard(pattern), false, pattern});
      }
    }
  }
  if (const toml::array* excluded = workspace->get_as<toml::array>("exclude")) {
    for (const toml::node& exclude : *excluded) {
      if (const auto* text = exclude.as_string()) out.push_back({text->get(), false, {}});
    }
  }
  return out;
}

// What a manifest costs of the budget of bytes besides its bytes, so that
// many empty manifests are bounded too.
constexpr std::size_t kFileCost = 4096;

class Survey {
 public:
  Survey(const fs::path& manifest, const fs::path& tree, const SurveyBounds& bounds)
      : manifest_(manifest), tree_(tree), bounds_(bounds), budget_(bounds.link_steps) {}

  ManifestSurvey run() {
    // Each step ends the survey when the budget of link steps runs out.
    if (judge(manifest_, fileio::follow_links(manifest_, "/", budget_, tree_)) && above() && walk()) parse();
    return finish();
  }

 private:
  // Judges what `entry` led to: refused when it is no regular file or
  // folder, or a place the system makes. False when the budget ran out on
  // the way (nothing more is followed then).
  bool judge(const fs::path& entry, const fileio::Led& led) {
    if (led.stop == fileio::Led::Stop::budget) {
      spent_ = entry;
      return false;
    }
    // What it is, where that tells (a device under /dev is a device), else
    // where it leads: past /proc, what a link's text names is not what
    // cargo would open.
    std::optional<std::string> what;
    if (!led.through_proc && led.stop == fileio::Led::Stop::none && led.what && !S_ISREG(led.what->st_mode) &&
        !S_ISDIR(led.what->st_mode)) {
      what = "is " + fileio::refusal_of_kind(led.what->st_mode).message();
    } else if (led.system) {
      what = "leads to " + text::shown_path(led.system->path) + " (" + led.system->where +
             "), a file the system makes, which may never end";
    }
    if (what && (!refused_ || entry.native() < refused_->native())) {
      refused_ = entry;
      why_ = std::move(*what);
    }
    return true;
  }

  // The `Cargo.toml` of each folder above the tree, where cargo looks for
  // the workspace's root.
  bool above() {
    if (tree_ == tree_.parent_path()) return true;
    for (fs::path folder = tree_.parent_path();; folder = folder.parent_path()) {
      const fs::path manifest = folder / kManifestName;
      struct stat st {};
      if (::lstat(manifest.c_str(), &st) == 0) {
        if (!above_) above_ = manifest;
        if (!judge(manifest, fileio::follow_links(manifest, "/", budget_, tree_))) return false;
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
        if (manifest) keep_manifest(path);
        continue;
      }
      const fileio::Led led = fileio::follow_links_in(fd, folder, name, budget_, tree_);
      if (!judge(path, led)) return false;
      if (!manifest || led.stop != fileio::Led::Stop::none || !led.what || !S_ISREG(led.what->st_mode)) continue;
      if (fileio::is_within(led.at, tree_)) {
        keep_manifest(path);
      } else {
        note(path, "the manifest " + text::shown_path(path) + " leads to " + text::shown_path(led.at) +
                       ", outside the analysed tree, whose values cargo may quote");
      }
    }
    return true;
  }

  // Keeps a manifest of the tree to parse: the first ones in byte order,
  // as many as the budget of bytes may take.
  void keep_manifest(const std::string& path) {
    manifests_.insert(path);
    if (manifests_.size() <= bounds_.manifest_bytes / kFileCost) return;
    const auto last = std::prev(manifests_.end());
    if (!unkept_ || *last < *unkept_) unkept_ = *last;
    manifests_.erase(last);
  }

  // Reads the tree's manifests and looks at what they name.
  void parse() {
    const fileio::Descriptor tree(::open(tree_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    const std::string past_budget = "the tree's manifests hold more than " +
                                    process::size_text(bounds_.manifest_bytes) +
                                    " in all, past which what they name is not known";
    if (unkept_) note(*unkept_, past_budget);
    std::size_t left = bounds_.manifest_bytes;
    for (const std::string& name : manifests_) {
      const fs::path manifest(name);
      if (left < kFileCost) {
        note(manifest, past_budget);
        return;
      }
      left -= kFileCost;
      const std::size_t most = std::min(fileio::kMaxSourceBytes, left);
      const auto text = fileio::read_regular_file(manifest, most);
      if (!text.ok() || !*text) {
        if (most < fileio::kMaxSourceBytes && !text.ok()) {
          note(manifest, past_budget);
          return;
        }
        const std::string why = text.ok() ? "it is gone" : text.error().message();
        note(manifest, "the manifest " + text::shown_path(manifest) + " cannot be read here (" + why +
                           "), so what it names is not known");
        continue;
      }
      left -= (*text)->size();
      const auto doc = tomlio::parse(**text);
      if (!doc.ok()) {
        note(manifest, "the manifest " + text::shown_path(manifest) + " cannot be parsed here (" +
                           doc.error().message() + "), so what it names is not known");
        continue;
      }
      ++parsed_;
      for (const NamedPath& named : named_paths(*doc)) {
        if (!look_at_named(manifest, named, tree.get())) return;
      }
    }
  }

  // Where a path that `manifest` names leads, as cargo takes it (made
  // absolute and normal by its text, then opened): outside the tree, or to
  // a manifest that is refused. False when the budget ran out.
  bool look_at_named(const fs::path& manifest, const NamedPath& named, int tree_fd) {
    const fs::path lexical = fileio::lexically_absolute(named.path, manifest.parent_path());
    const fs::path target = named.read ? lexical / kManifestName : lexical;
    const std::optional<fs::path> below = fileio::relative_within(target, tree_);
    fileio::Led led = below && tree_fd >= 0
                          ? fileio::follow_links_in(tree_fd, tree_.native(), below->native(), budget_, tree_)
                          : fileio::follow_links(target, "/", budget_, tree_);
    if (led.stop == fileio::Led::Stop::budget) {
      spent_ = target;
      return false;
    }
    if (!below || !fileio::is_within(led.at, tree_)) {
      const std::string& written = named.written.empty() ? named.path : named.written;
      note(manifest, "the manifest " + text::shown_path(manifest) + " names " + text::shown_path(written) +
                         ", which leads outside the analysed tree, to a manifest whose values cargo may quote");
    }
    return !named.read || judge(target, led);
  }

  // A reason why cargo's words may hold values from outside the tree, kept
  // by the path it concerns, so that the first in byte order is told.
  void note(const fs::path& about, std::string why) { reasons_.emplace(about, std::move(why)); }

  ManifestSurvey finish() {
    ManifestSurvey survey;
    survey.entries = entries_;
    survey.bounded = bounded_;
    survey.manifests = parsed_;
    std::sort(unlisted_.begin(), unlisted_.end());
    survey.unlisted = unlisted_;
    const std::string not_run = "cargo metadata is not run for " + text::shown_path(manifest_);
    if (refused_) {
      const bool lock = refused_->filename() == kLockFileName;
      survey.refusal = error::Error(not_run + (lock ? ": the lock file " : ": the manifest ") +
                                    text::shown_path(*refused_) + ", which cargo may read, " + why_);
    } else if (spent_) {
      survey.refusal = error::Error(
          not_run + ": the manifests and lock files cargo may read, the links among them and the paths they name "
                    "lead through more than " +
          std::to_string(bounds_.link_steps) + " names in all, far more than a real tree's, so that " +
          text::shown_path(*spent_) + " and those after it cannot be looked at before cargo runs");
    }
    if (above_) {
      survey.outside = "a folder above the analysed tree holds " + text::shown_path(*above_) +
                       ", which cargo reads looking for the workspace's root, and whose values it may quote";
    } else if (!reasons_.empty()) {
      survey.outside = reasons_.begin()->second;
    } else if (!unlisted_.empty()) {
      survey.outside = "the folder " + text::shown_path(unlisted_.front().first) +
                       " cannot be listed, so the manifests in it are not known";
    } else if (bounded_) {
      survey.outside = "the tree holds more entries than are looked at, so its manifests are not all known";
    }
    return survey;
  }

  const fs::path& manifest_;
  const fs::path& tree_;
  const SurveyBounds& bounds_;
  fileio::LinkBudget budget_;
  std::set<FileId> folders_;
  std::set<std::string> manifests_;       // in byte order
  std::optional<std::string> unkept_;     // the first manifest past the budget
  std::vector<std::pair<fs::path, std::string>> unlisted_;
  std::map<fs::path, std::string> reasons_;
  std::optional<fs::path> above_;
  std::optional<fs::path> refused_;
  std::string why_;
  std::optional<fs::path> spent_;
  std::size_t entries_ = 0;
  std::size_t parsed_ = 0;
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
