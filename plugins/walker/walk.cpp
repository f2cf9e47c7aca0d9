#include "plugins/walker/walk.hpp"

#include "platform/file/descriptor.hpp"
#include "platform/file/read.hpp"
#include "platform/file/unlinked.hpp"
#include "platform/file/way_down.hpp"
#include "platform/git/discovery.hpp"
#include "plugins/walker/ignore_file.hpp"
#include "plugins/walker/repository.hpp"
#include "plugins/walker/tracked.hpp"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace plugins::walker {
namespace fs = std::filesystem;
namespace {

EntryType type_of_mode(mode_t mode) {
  if (S_ISREG(mode)) return EntryType::file;
  if (S_ISDIR(mode)) return EntryType::directory;
  if (S_ISLNK(mode)) return EntryType::symlink;
  return EntryType::other;
}

// One directory's entries, read in one go so that the directory is closed
// before the walk goes deeper and its ignore files are known before any of
// its entries is judged.
struct Listing {
  struct Item {
    std::uint32_t offset;
    std::uint32_t length;
    EntryType type;
  };
  std::string names;
  std::vector<Item> items;

  std::string_view name(const Item& item) const { return std::string_view(names.data() + item.offset, item.length); }
};

// Why a folder cannot be listed, from the error of opening or reading it.
std::string unlisted(int err) { return std::string("cannot be listed: ") + std::strerror(err); }

// Whether an error means the entry is no longer there: it went while the
// walk ran, and there is nothing left to reach.
bool vanished(int err) { return err == ENOENT || err == ENOTDIR; }

// What the walk keeps of one ignore file for the run's other walks.
struct KeptRules final : api::KeptIgnoreFiles::Rules {
  explicit KeptRules(IgnoreRules r) : rules(std::move(r)) {}
  IgnoreRules rules;
};

using SharedRules = std::shared_ptr<const IgnoreRules>;

// The rules `kept` holds (none: the file gave none), sharing its life.
SharedRules kept_rules(const std::shared_ptr<const api::KeptIgnoreFiles::Rules>& kept) {
  if (!kept) return nullptr;
  return SharedRules(kept, &static_cast<const KeptRules&>(*kept).rules);
}

// How the run's walks know the ignore file `name` of the folder open at
// `folder`: by the folder's device and inode, however a walk reached it.
std::optional<api::KeptIgnoreFiles::Key> key_at(int folder, std::string_view name) {
  struct stat st {};
  if (::fstat(folder, &st) != 0) return std::nullopt;
  return api::KeptIgnoreFiles::Key{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                                   std::string(name)};
}

class Walker {
 public:
  Walker(const fs::path& root, const Switches& switches, const UserDirs& dirs, const EntryCallback& on_entry)
      : switches_(switches),
        dirs_(dirs),
        on_entry_(on_entry),
        kept_(switches.kept_ignores ? *switches.kept_ignores : own_kept_) {
    full_ = root.native();
    if (!full_.empty() && full_.back() != '/') full_ += '/';
    root_len_ = full_.size();
  }

  void run() {
    if (full_.empty()) return;
    // The root below the analysed folder, ending in "/" (none: the walk
    // starts at its root alone), and where it starts in match_.
    std::string_view between = below_analysed();
    size_t between_at = 0;
    if (switches_.gitignore) {
      if (auto tree = enclosing_work_tree(full_)) {
        // match_ holds the longer of the root's paths below the work
        // tree's top and below the analysed folder; the other ends it.
        size_t top_at = 0;
        if (between.empty() || ends_with_folders(tree->prefix, between)) {
          match_ = tree->prefix;
          between_at = match_.size() - between.size();
        } else if (ends_with_folders(between, tree->prefix)) {
          // A repository of its own between the analysed folder and the
          // root: its rules start at its top.
          match_ = between;
          top_at = between.size() - tree->prefix.size();
        } else {
          match_ = tree->prefix;
          between = {};
        }
        open_repository(tree->dot_git, tree->top, top_at, 0);
        // Its files are listed by git in it alone, from its top as the
        // walk joins it.
        if (top_at > 0) repositories_.back().nested_top = full_.substr(0, root_len_ - tree->prefix.size() - 1);
        read_rules_above(tree->top, tree->prefix, top_at);
      }
    }
    if (!between.empty() && match_.empty()) match_ = between;
    bool git_ignored = false;
    if (!between.empty() && !walked_between(between, between_at, git_ignored)) return;
    // The root is opened by its path (a link to it is followed); every
    // folder below it from the one above, name by name, no link followed,
    // so the walk stays where it started and a path of any length is
    // reached.
    fileio::Descriptor root(::open(full_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root.get() < 0) {
      if (!vanished(errno)) note(folder(), unlisted(errno));
      return;
    }
    way_ = fileio::WayDown(std::move(root));
    walk_folders(git_ignored);
  }

 private:
  // Where an ignore file's anchored rules stand in a folder of the walk.
  struct Stand {
    size_t level;  // the folder's: 0 for the root
    IgnoreRules::Position at;
  };
  // An ignore file's rules as they apply from one folder down.
  struct Layer {
    SharedRules rules;
    // The bytes a name must hold for a rule of this file or of any file of
    // its list before it to match (the file's own needs, those of the files
    // before kept in common): a name that lacks one is concerned by none
    // of them, and the walk looks no further up.
    NameBytes common;
    size_t base;  // where paths relative to the file's directory start in match_
    // Where its anchored rules stand, from the folder the walk met it in
    // down to the folder it is in, one for each folder where that changed
    // (the deepest last; deeper ones of folders left are dropped when next
    // asked); empty when the file has none.
    std::vector<Stand> way;
  };
  struct Repository {
    size_t first_layer;  // its .gitignore files are gitignores_[first_layer..]
    std::optional<Layer> exclude;
    std::optional<Layer> global;
    size_t base;  // its top in match_
    // Where it lies below the root, its top as the walk joined it (its
    // tracked files are its own); empty for the root's own or the one
    // that holds the root.
    std::string nested_top;
  };
  // The folder whose entries the walk judges: its level (0 for the root)
  // and where its path ends in match_.
  struct Here {
    size_t level;
    size_t folder_end;
    NameBytes name;  // the bytes of the entry's name
  };

  void note(std::string_view path, std::string reason) {
    if (switches_.unreached) switches_.unreached->note(path, std::move(reason));
  }

  // The folder whose path full_ holds, without its "/" at the end.
  std::string_view folder() const {
    std::string_view path(full_);
    if (path.size() > 1) path.remove_suffix(1);
    return path;
  }

  // The rules of the ignore file `key` names as the run keeps them, read
  // (`read()`: its text) and kept where no walk has read it yet. `folder`
  // and `name` make its path, as a note names it.
  template <class Read>
  SharedRules kept_or_read(std::optional<api::KeptIgnoreFiles::Key> key, const Read& read, std::string_view folder,
                           std::string_view name, bool users_own) {
    if (key) {
      if (const auto* found = kept_.find(*key)) return kept_rules(*found);
    }
    std::shared_ptr<const api::KeptIgnoreFiles::Rules> made;
    if (std::optional<IgnoreRules> rules = rules_of(read(), folder, name, users_own); rules && !rules->empty()) {
      made = std::make_shared<const KeptRules>(std::move(*rules));
    }
    if (!key) return kept_rules(made);
    return kept_rules(kept_.keep(std::move(*key), std::move(made)));
  }

  // The rules of the user's global ignore file, read by its path.
  SharedRules load(const fs::path& file) {
    const auto read = [&] { return fileio::read_regular_file(file, fileio::kMaxSourceBytes); };
    return kept_or_read(api::KeptIgnoreFiles::Key{0, 0, file.native()}, read, file.native(), "", true);
  }

  // The rules of the ignore file `name` of the folder open at
  // `open_folder`, whose path is `folder` (ending in "/").
  SharedRules load_at(int open_folder, std::string_view name, std::string_view folder) {
    const auto read = [&] { return fileio::read_file_at(open_folder, name, fileio::kMaxSourceBytes); };
    return kept_or_read(key_at(open_folder, name), read, folder, name, false);
  }

  std::optional<IgnoreRules> rules_of(const error::Result<std::optional<std::string>>& text, std::string_view folder,
                                      std::string_view name, bool users_own) {
    if (!text.ok()) {
      std::string reason = "cannot be read, so its rules do not apply: " + text.error().message();
      if (switches_.unreached) {
        std::string path = std::string(folder).append(name);
        if (users_own) {
          switches_.unreached->note_users(path, std::move(reason));
        } else {
          switches_.unreached->note(path, std::move(reason));
        }
      }
      return std::nullopt;
    }
    if (!*text) return std::nullopt;
    return IgnoreRules::parse(**text);
  }

  // The rules of one ignore file, met in the folder at `level`, applying
  // from `base` in match_ (which holds the path of that folder), to go
  // after the files of `list` (none: alone).
  Layer layer(SharedRules rules, size_t base, size_t level, const std::vector<Layer>* list = nullptr) const {
    NameBytes common = rules->needed();
    if (list && !list->empty()) common.keep_common(list->back().common);
    Layer out{std::move(rules), common, base, {}};
    if (out.rules->anchored()) out.way.push_back({level, out.rules->after(std::string_view(match_).substr(base))});
    return out;
  }

  void open_repository(const fs::path& dot_git, const fs::path& top, size_t base, size_t level) {
    Repository repo{gitignores_.size(), std::nullopt, std::nullopt, base, {}};
    if (level > 0) repo.nested_top = top.native();
    if (auto exclude = exclude_file(dot_git)) {
      const ExcludePlace place = place_exclude(*exclude);
      if (place.folder.get() >= 0 || place.refusal) {
        const auto read = [&] { return read_exclude(place); };
        std::optional<api::KeptIgnoreFiles::Key> key;
        if (place.folder.get() >= 0) key = key_at(place.folder.get(), place.name);
        if (SharedRules rules = kept_or_read(std::move(key), read, exclude->native(), "", false))
          repo.exclude = layer(std::move(rules), base, level);
      }
    }
    // Found for each repository, as git run in it finds it: a relative
    // setting is taken against its own top (the file is read once a run).
    if (auto file = global_excludes_file(dirs_, top)) {
      if (SharedRules rules = load(*file)) repo.global = layer(std::move(rules), base, level);
    }
    repositories_.push_back(std::move(repo));
  }

  // The `.gitignore` files of the work tree's folders above the root, from
  // its `top` down to the root's parent (`below`: the root below `top`,
  // ending in "/", which ends match_ from `at_in_match`), outermost first,
  // each applying from its own folder as
  // git applies it. The top is opened by its real path with no link on its
  // way, each folder below it from the one above, name by name, no link
  // followed, and each file read from its folder as the walk reads its own;
  // a folder that cannot be reached so (swapped for a link meanwhile) ends
  // the reading there.
  void read_rules_above(const fs::path& top, std::string_view below, size_t at_in_match) {
    std::string path = top.native();
    if (path.empty() || path.back() != '/') path += '/';
    const size_t top_len = path.size();
    fileio::Descriptor at = fileio::open_unlinked_folder(top);
    size_t base = 0;  // the folder's path below the top, in `below`
    while (at.get() >= 0) {
      // A link is read as none (git reads none) and noted; a folder so
      // named is no file of rules.
      struct stat st {};
      if (::fstatat(at.get(), ".gitignore", &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode)) {
        path.resize(top_len);
        path.append(below.substr(0, base));
        if (SharedRules rules = load_at(at.get(), ".gitignore", path)) {
          gitignores_.push_back(layer(std::move(rules), at_in_match + base, 0, &gitignores_));
        }
      }
      const size_t slash = below.find('/', base);
      if (slash == std::string_view::npos || slash + 1 == below.size()) break;  // the next one is the root
      const std::string step(below.substr(base, slash - base));
      at = fileio::Descriptor(::openat(at.get(), step.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      base = slash + 1;
    }
  }

  // The root below the analysed folder, as the two are written, ending in
  // "/": none where no analysed folder is given, or the root is no path
  // of plain names below it.
  std::string_view below_analysed() const {
    std::string_view analysed(switches_.analysed.native());
    while (analysed.size() > 1 && analysed.ends_with('/')) analysed.remove_suffix(1);
    if (analysed.empty()) return {};
    const std::string_view root(full_);
    const size_t from = analysed == "/" ? 1 : analysed.size() + 1;
    if (root.size() <= from || !root.starts_with(analysed) || root[from - 1] != '/') return {};
    const std::string_view between = root.substr(from);
    for (size_t start = 0; start < between.size();) {
      const size_t slash = between.find('/', start);
      const std::string_view name = between.substr(start, slash - start);
      if (name.empty() || name == "." || name == "..") return {};
      start = slash + 1;
    }
    return between;
  }

  // Whether `path` ends with the folders `tail` ("a/b/" ends with "b/",
  // "ab/" does not).
  static bool ends_with_folders(std::string_view path, std::string_view tail) {
    return path.ends_with(tail) && (path.size() == tail.size() || path[path.size() - tail.size() - 1] == '/');
  }

  // The folders from the analysed folder down to the root (`between`: the
  // root below it, from `at` in match_): the `.ignore` files of each but
  // the root are read from the folder that holds them, opened from the
  // analysed folder name by name with no link followed, and each folder
  // below the analysed one is judged by the rules read above it as the
  // walk judges a folder. False where the hidden rule or a `.ignore` file
  // leaves one out (nothing is walked); `git_ignored` where git's rules do
  // (the walk keeps the files git tracks).
  bool walked_between(std::string_view between, size_t at, bool& git_ignored) {
    std::string path = full_.substr(0, root_len_ - between.size());
    fileio::Descriptor open_folder(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    for (size_t end = at; end < match_.size();) {
      if (switches_.ignore_files && open_folder.get() >= 0) {
        struct stat st {};
        if (::fstatat(open_folder.get(), ".ignore", &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode)) {
          if (SharedRules rules = load_at(open_folder.get(), ".ignore", path))
            ignores_.push_back(layer(std::move(rules), end, 0, &ignores_));
        }
      }
      const size_t slash = match_.find('/', end);
      const std::string name = match_.substr(end, slash - end);
      if (switches_.hidden && name.front() == '.') return false;
      const Verdict own = switches_.ignore_files ? verdict_between(ignores_, 0, end, name) : Verdict::none;
      if (own == Verdict::ignore) return false;
      if (own == Verdict::none && !git_ignored) git_ignored = git_ignores_between(end, name);
      end = slash + 1;
      path.append(name).push_back('/');
      if (open_folder.get() >= 0 && end < match_.size()) {
        open_folder = fileio::Descriptor(
            ::openat(open_folder.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      }
    }
    return true;
  }

  // What the files of `layers` from `first` on say of the folder `name` of
  // the folder whose path ends at `end` in match_ (which goes on with the
  // name), the deepest first. Where their anchored rules stand is read
  // from each file's folder: the way holds few folders.
  Verdict verdict_between(const std::vector<Layer>& layers, size_t first, size_t end, std::string_view name) const {
    for (size_t i = layers.size(); i-- > first;) {
      if (const Verdict v = verdict_between(layers[i], end, name); v != Verdict::none) return v;
    }
    return Verdict::none;
  }
  Verdict verdict_between(const Layer& layer, size_t end, std::string_view name) const {
    if (layer.base > end) return Verdict::none;
    const std::string_view path = std::string_view(match_).substr(layer.base, end + name.size() - layer.base);
    if (!layer.rules->anchored()) return layer.rules->check(nullptr, path, name, true);
    const IgnoreRules::Position at = layer.rules->after(path.substr(0, end - layer.base));
    return layer.rules->check(&at, path, name, true);
  }

  // Whether git's rules leave out the folder `name` of the folder whose
  // path ends at `end` in match_, in the repository that holds the root
  // (a folder above its top is none of its).
  bool git_ignores_between(size_t end, std::string_view name) const {
    if (!switches_.gitignore || repositories_.empty()) return false;
    const Repository& repo = repositories_.back();
    if (end < repo.base) return false;
    Verdict v = verdict_between(gitignores_, repo.first_layer, end, name);
    if (v == Verdict::none && repo.exclude) v = verdict_between(*repo.exclude, end, name);
    if (v == Verdict::none && repo.global) v = verdict_between(*repo.global, end, name);
    return v == Verdict::ignore;
  }

  // Lists the folder open at `open_folder`, a descriptor of its own not
  // yet read from (left open).
  bool read_listing(int open_folder, Listing& out) {
    // Read from the walk's own descriptor of the folder, opened for this
    // listing alone, with no copy of it and no stream: a walk of a deep
    // tree makes as few calls a folder as it can.
    alignas(8) char buffer[32768];
    bool first = true;
    while (true) {
      const ssize_t got = ::getdents64(open_folder, buffer, sizeof buffer);
      if (got < 0) {
        note(folder(), unlisted(errno));
        if (first) return false;
        break;
      }
      first = false;
      if (got == 0) break;
      for (ssize_t at = 0; at < got;) {
        const auto* d = reinterpret_cast<const struct dirent64*>(buffer + at);
        at += d->d_reclen;
        const std::string_view name(d->d_name);
        if (name == "." || name == "..") continue;
        EntryType type;
        switch (d->d_type) {
          case DT_REG: type = EntryType::file; break;
          case DT_DIR: type = EntryType::directory; break;
          case DT_LNK: type = EntryType::symlink; break;
          case DT_UNKNOWN: {
            struct stat st;
            if (::fstatat(open_folder, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
              if (!vanished(errno)) {
                note(full_ + std::string(name), std::string("cannot be inspected: ") + std::strerror(errno));
              }
              continue;
            }
            type = type_of_mode(st.st_mode);
            break;
          }
          default: type = EntryType::other;
        }
        out.items.push_back(
            {static_cast<std::uint32_t>(out.names.size()), static_cast<std::uint32_t>(name.size()), type});
        out.names += name;
      }
    }
    return true;
  }

  // A folder the walk is in: its entries, the next one to judge, and what
  // to put back when the walk leaves it.
  struct Open {
    Listing listing;
    size_t next = 0;
    size_t depth = 0;  // of its entries: 1 for the root's
    bool git_ignored = false;
    size_t full_len = 0;
    size_t match_len = 0;
    size_t repositories_before = 0;
    size_t gitignores_before = 0;
    size_t ignores_before = 0;
  };

  // Lists the directory whose path full_ (and match_, unless empty) hold,
  // with a "/" at the end, the deepest of way_, just opened, and loads its
  // ignore files; none when it cannot be listed. `git_ignored`: git's rules
  // leave the directory out, and the walk is in it for the tracked files
  // it holds alone.
  std::optional<Open> directory(size_t depth, bool git_ignored) {
    const int open_folder = way_.folder();
    Open open;
    open.depth = depth;
    Listing& listing = open.listing;
    if (!read_listing(open_folder, listing)) return std::nullopt;

    const Listing::Item* dot_git = nullptr;
    const Listing::Item* dot_gitignore = nullptr;
    const Listing::Item* dot_ignore = nullptr;
    for (const auto& item : listing.items) {
      const std::string_view name = listing.name(item);
      if (name == ".git") dot_git = &item;
      // Anything that is no regular file, a link (git follows none) or a
      // named pipe say, is named as one that cannot be read.
      else if (name == ".gitignore" && item.type != EntryType::directory)
        dot_gitignore = &item;
      else if (name == ".ignore" && item.type != EntryType::directory)
        dot_ignore = &item;
    }

    open.repositories_before = repositories_.size();
    open.gitignores_before = gitignores_.size();
    open.ignores_before = ignores_.size();
    // Inside a repository, a `.git` starts one of its own where git, listing
    // that repository, leaves the folder to it; outside every one, where git
    // run there takes it up.
    if (switches_.gitignore && dot_git &&
        (repositories_.empty() ? gitio::takes_up(full_ + ".git") : gitio::nested_repository(full_ + ".git"))) {
      open_repository(full_ + ".git", folder(), match_.size(), depth - 1);
      // A repository of its own (a tracked submodule): the rules above
      // stop here, and so does their leaving out.
      git_ignored = false;
    }
    if (switches_.ignore_files && dot_ignore) {
      if (SharedRules rules = load_at(open_folder, ".ignore", full_))
        ignores_.push_back(layer(std::move(rules), match_.size(), depth - 1, &ignores_));
    }
    if (switches_.gitignore && dot_gitignore && !repositories_.empty()) {
      if (SharedRules rules = load_at(open_folder, ".gitignore", full_))
        gitignores_.push_back(layer(std::move(rules), match_.size(), depth - 1, &gitignores_));
    }
    open.git_ignored = git_ignored;
    open.full_len = full_.size();
    open.match_len = match_.size();
    return open;
  }

  // Walks the root and every folder below it that the rules and the
  // callback let it enter (`git_ignored`: git's rules leave the root out).
  // The folders the walk is in are kept on a stack of their own, not on
  // the program's, so that a tree of any depth is walked.
  void walk_folders(bool git_ignored) {
    std::vector<Open> stack;
    if (std::optional<Open> root = directory(1, git_ignored)) stack.push_back(std::move(*root));
    while (!stack.empty()) {
      Open& open = stack.back();
      full_.resize(open.full_len);
      match_.resize(open.match_len);
      const size_t level = open.depth - 1;
      if (open.next == open.listing.items.size()) {
        way_.up_to(level);
        repositories_.resize(open.repositories_before);
        gitignores_.resize(open.gitignores_before);
        ignores_.resize(open.ignores_before);
        stack.pop_back();
        continue;
      }
      const Listing::Item& item = open.listing.items[open.next++];
      const std::string_view name = open.listing.name(item);
      if (name == ".git") continue;
      if (switches_.hidden && name.front() == '.') continue;
      full_ += name;
      match_ += name;
      const bool is_dir = item.type == EntryType::directory;
      const Here here{level, open.match_len, NameBytes(name)};
      const Verdict own = ignore_files_verdict(here, name, is_dir);
      // Where git's rules leave the entry out (or its folder already), it is
      // walked only when git tracks it (a folder: a file below it).
      const bool by_git = open.git_ignored || (own == Verdict::none && git_ignores(here, name, is_dir));
      if (own == Verdict::ignore || (by_git && !is_tracked(is_dir))) continue;
      const Entry entry{full_, std::string_view(full_.data() + root_len_, full_.size() - root_len_), name, item.type,
                        open.depth};
      if (on_entry_(entry) != Visit::enter || !is_dir) continue;
      // Entered from the folder it lies in, no link followed: the walk
      // stays where it started and a path of any length is reached, each
      // folder at the cost of one step.
      way_.up_to(level);
      if (way_.down(name, O_RDONLY)) {
        full_ += '/';
        match_ += '/';
        descend(here, name);
        // `open` is not used past this point: the stack may move.
        if (std::optional<Open> below = directory(open.depth + 1, by_git)) stack.push_back(std::move(*below));
      } else if (!vanished(errno) && errno != ELOOP) {
        // ELOOP: made a link since it was listed, which the walk never
        // follows.
        note(full_, unlisted(errno));
      }
    }
  }

  // Where `layer`'s anchored rules stand in the folder `here`; read again
  // from the file's folder where the rules' cache was emptied meanwhile.
  const IgnoreRules::Position& stand(Layer& layer, const Here& here) {
    std::vector<Stand>& way = layer.way;
    while (way.size() > 1 && way.back().level > here.level) way.pop_back();
    Stand& at = way.back();
    if (!layer.rules->current(at.at)) {
      at.at = layer.rules->after(std::string_view(match_.data() + layer.base, here.folder_end - layer.base));
    }
    return at.at;
  }

  // Carries where the anchored rules stand from the folder `here` into its
  // folder `name`.
  void descend(const Here& here, std::string_view name) {
    auto follow = [&](Layer& layer) {
      if (layer.way.empty()) return;
      const IgnoreRules::Position& at = stand(layer, here);
      if (!layer.rules->reaches_below(at)) return;
      IgnoreRules::Position next = layer.rules->below(at, name);
      if (!layer.rules->same(next, at)) layer.way.push_back({here.level + 1, next});
    };
    for (Layer& l : ignores_) follow(l);
    for (Layer& l : gitignores_) follow(l);
    for (Repository& repo : repositories_) {
      if (repo.exclude) follow(*repo.exclude);
      if (repo.global) follow(*repo.global);
    }
  }

  // What `layer` says of the current entry, `name` of the folder `here`: a
  // file none of whose rules can concern the name says nothing, at the cost
  // of a look at its bytes.
  Verdict decide(Layer& layer, const Here& here, std::string_view name, bool is_dir) {
    if (!here.name.holds_all(layer.rules->needed())) return Verdict::none;
    const IgnoreRules::Position* at = layer.way.empty() ? nullptr : &stand(layer, here);
    return layer.rules->check(at, std::string_view(match_).substr(layer.base), name, is_dir);
  }

  // What the `.ignore` files say of the current entry, the deepest first.
  Verdict ignore_files_verdict(const Here& here, std::string_view name, bool is_dir) {
    if (!switches_.ignore_files) return Verdict::none;
    for (auto it = ignores_.rbegin(); it != ignores_.rend() && here.name.holds_all(it->common); ++it) {
      if (const Verdict v = decide(*it, here, name, is_dir); v != Verdict::none) return v;
    }
    return Verdict::none;
  }

  // Whether git tracks the current entry (a folder: a file below it), in
  // the repository it lies in: git lists the files of a repository below
  // the root in that one alone.
  bool is_tracked(bool is_dir) const {
    if (switches_.tracked == nullptr) return false;
    const api::TrackedFiles* files = !repositories_.empty() && !repositories_.back().nested_top.empty()
                                         ? switches_.tracked->nested_files(repositories_.back().nested_top)
                                         : switches_.tracked->files();
    return files != nullptr && tracked(*files, full_, is_dir);
  }

  // Whether git's rules leave the current entry out.
  bool git_ignores(const Here& here, std::string_view name, bool is_dir) {
    auto decide = [&](Layer& layer) { return this->decide(layer, here, name, is_dir); };
    if (switches_.gitignore && !repositories_.empty()) {
      Repository& repo = repositories_.back();
      for (size_t i = gitignores_.size(); i-- > repo.first_layer && here.name.holds_all(gitignores_[i].common);) {
        if (const Verdict v = decide(gitignores_[i]); v != Verdict::none) return v == Verdict::ignore;
      }
      if (repo.exclude) {
        if (const Verdict v = decide(*repo.exclude); v != Verdict::none) return v == Verdict::ignore;
      }
      if (repo.global) {
        if (const Verdict v = decide(*repo.global); v != Verdict::none) return v == Verdict::ignore;
      }
    }
    return false;
  }

  const Switches switches_;
  const UserDirs& dirs_;
  const EntryCallback& on_entry_;

  fileio::WayDown way_{fileio::Descriptor(-1)};  // the folders from the root to the one walked
  std::string full_;   // the root as given, then the relative path
  size_t root_len_ = 0;
  std::string match_;  // the root's path below its enclosing work tree, then the relative path
  std::vector<Layer> ignores_;     // .ignore files, outermost first
  std::vector<Layer> gitignores_;  // .gitignore files, outermost first (those above the root first of all)
  std::vector<Repository> repositories_;  // innermost last
  api::KeptIgnoreFiles own_kept_;  // where no store of the run is given
  api::KeptIgnoreFiles& kept_;
};

}  // namespace

void walk(const fs::path& root, const Switches& switches, const UserDirs& dirs, const EntryCallback& on_entry) {
  Walker(root, switches, dirs, on_entry).run();
}

void walk(const fs::path& root, const Switches& switches, const EntryCallback& on_entry) {
  walk(root, switches, user_dirs_from_environment(), on_entry);
}

}  // namespace plugins::walker
