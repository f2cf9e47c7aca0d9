#include "platform/file/resolve.hpp"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace fileio {
namespace {

namespace fs = std::filesystem;

// As many links as the kernel follows on one path before ELOOP.
constexpr int kMaxLinks = 40;

// How many times a folder that became something else between the look at
// it and its opening is looked at again.
constexpr int kMaxRetries = 8;

// The magic number of configfs, which linux/magic.h does not name.
constexpr long kConfigfsMagic = 0x62656570;

// The text of the link `name` in the folder `folder`; none when it cannot be
// read.
std::optional<std::string> link_text(int folder, const char* name) {
  std::string text(PATH_MAX, '\0');
  while (true) {
    const ssize_t got = ::readlinkat(folder, name, text.data(), text.size());
    if (got < 0) return std::nullopt;
    if (static_cast<std::size_t>(got) < text.size()) {
      text.resize(static_cast<std::size_t>(got));
      return text;
    }
    text.resize(text.size() * 2);
  }
}

// A name still to take, and whether a link's text named it.
struct Pending {
  std::string name;
  bool from_link = false;
};

// Puts the components of `path` at the front of `pending`, in order.
void push_front_components(std::deque<Pending>& pending, const fs::path& path, bool from_link = false) {
  std::deque<Pending> parts;
  for (const fs::path& part : path.relative_path()) parts.push_back(Pending{part.string(), from_link});
  pending.insert(pending.begin(), std::make_move_iterator(parts.begin()), std::make_move_iterator(parts.end()));
}

// Whether the absolute path `at` is `top` or lies below it.
bool under(std::string_view at, std::string_view top) {
  return at.starts_with(top) && (at.size() == top.size() || at[top.size()] == '/');
}

// The folder the walk stands in: one it opened (and closes), or the
// caller's.
class Folder {
 public:
  Folder() = default;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder() { release(); }
  int get() const { return fd_; }
  void borrow(int fd) {
    release();
    fd_ = fd;
  }
  void own(int fd) {
    release();
    fd_ = fd;
    owned_ = true;
  }
  // The folder, the caller's from now on (a borrowed one duplicated); -1
  // when there is none.
  int take() {
    if (fd_ < 0) return -1;
    const int fd = owned_ ? fd_ : ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    fd_ = -1;
    owned_ = false;
    return fd;
  }

 private:
  void release() {
    if (owned_ && fd_ >= 0) ::close(fd_);
    fd_ = -1;
    owned_ = false;
  }
  int fd_ = -1;
  bool owned_ = false;
};

int open_root() { return ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC); }

// Follows the names of `pending` from the folder `start` (borrowed, or -1
// for "/"), whose path is `at`.
class Follower {
 public:
  Follower(LinkBudget& budget, const fs::path& own) : budget_(budget), own_(own) {}

  Led run(int start, std::string at, std::deque<Pending> pending) {
    begin(start, std::move(at));
    pending_ = std::move(pending);
    while (!pending_.empty()) {
      if (!budget_.spend()) return stopped(Led::Stop::budget);
      Pending next = std::move(pending_.front());
      pending_.pop_front();
      if (next.name.empty() || next.name == ".") continue;
      if (next.name == "..") {
        go_up();
        continue;
      }
      if (const Led::Stop stop = take_name(std::move(next)); stop != Led::Stop::none) return stopped(stop);
    }
    return finish();
  }

  // After `run`: the last folder the walk reached, held open (none when it
  // stopped early), and the names after it.
  Way way(Led led) {
    Way w;
    if (led.stop == Led::Stop::none) {
      w.folder = Descriptor(folder_.take());
      w.missing = std::move(past_);
      w.blocked = blocked_;
      w.folder_path = led.at;
      for (std::size_t i = 0; i < w.missing.size(); ++i) w.folder_path = w.folder_path.parent_path();
      if (w.folder.get() < 0 && w.blocked == 0) w.blocked = EBADF;
    }
    w.led = std::move(led);
    return w;
  }

 private:
  // Stands in the folder `start`, or in "/" when it is -1.
  void begin(int start, std::string at) {
    if (start >= 0) {
      folder_.borrow(start);
      at_ = std::move(at);
    } else {
      folder_.own(open_root());
      at_ = "/";
    }
    led_.at.clear();
    found_ = folder_.get() >= 0 && ::fstat(folder_.get(), &what_) == 0;
  }

  // A "..": `at_` holds no link, so its parent is lexical.
  void go_up() {
    const std::size_t slash = at_.rfind('/');
    at_.resize(slash == 0 ? 1 : slash);
    following_system_path_ = false;
    if (!past_.empty()) {
      past_.pop_back();
      if (past_.empty()) blocked_ = 0;
      found_ = past_.empty() && ::fstat(folder_.get(), &what_) == 0;
    } else {
      const int up = ::openat(folder_.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (up >= 0) folder_.own(up);
      found_ = up >= 0 && ::fstat(folder_.get(), &what_) == 0;
    }
    last_.clear();
  }

  // Takes the name `next` in the folder held: past the folder, missing, a
  // link to follow, a folder to enter or a file.
  Led::Stop take_name(Pending next) {
    const std::size_t before = at_.size();
    if (at_.back() != '/') at_ += '/';
    at_ += next.name;
    note_path(at_);
    if (!past_.empty()) {
      pass(std::move(next.name));
      return Led::Stop::none;
    }
    struct stat st {};
    if (::fstatat(folder_.get(), next.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      // Nothing there: a link's text that names it leads nowhere, and the
      // system makes no folder through a link.
      if (next.from_link) blocked_ = EEXIST;
      pass(std::move(next.name));
      return Led::Stop::none;
    }
    if (S_ISLNK(st.st_mode)) return follow_link(next.name, before);
    settle(st, std::move(next), before);
    return Led::Stop::none;
  }

  // A name past the folder held, where nothing is.
  void pass(std::string name) {
    past_.push_back(std::move(name));
    found_ = false;
  }

  // The link `name`, whose path ends `at_` (`before` long without it): its
  // text is taken in its place.
  Led::Stop follow_link(const std::string& name, std::size_t before) {
    following_system_path_ = false;
    if (!led_.first_link) led_.first_link = fs::path(at_);
    if (++links_ > kMaxLinks) return Led::Stop::loop;
    const std::optional<std::string> target = link_text(folder_.get(), name.c_str());
    if (!target || target->empty()) return Led::Stop::unreadable;
    note_file_system(folder_.get(), at_);
    const fs::path followed(*target);
    push_front_components(pending_, followed, true);
    if (followed.is_absolute()) {
      folder_.own(open_root());
      at_ = "/";
    } else {
      at_.resize(before);
    }
    return Led::Stop::none;
  }

  // Something that is no link, `st`: a folder is entered, anything else
  // ends the way that exists.
  void settle(const struct stat& st, Pending next, std::size_t before) {
    what_ = st;
    found_ = true;
    if (S_ISDIR(st.st_mode)) {
      const int down = ::openat(folder_.get(), next.name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (down >= 0) {
        folder_.own(down);
        last_.clear();
        return;
      }
      // Made a link or a file since it was looked at: looked at again, a
      // few times.
      if ((errno == ELOOP || errno == ENOTDIR) && ++retries_ <= kMaxRetries) {
        at_.resize(before);
        pending_.push_front(std::move(next));
        return;
      }
    }
    // A file, or a folder that cannot be entered: nothing lies below it.
    blocked_ = ENOTDIR;
    past_.push_back(next.name);
    last_ = std::move(next.name);
  }

  // The end of the way: what is there, and the file system it lies on.
  Led finish() {
    if (found_) {
      led_.what = what_;
      if (last_.empty()) {
        note_file_system(folder_.get(), at_);
      } else {
        const int file = ::openat(folder_.get(), last_.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (file >= 0) {
          note_file_system(file, at_);
          ::close(file);
        }
      }
    }
    led_.at = fs::path(std::move(at_));
    return std::move(led_);
  }

  Led stopped(Led::Stop stop) {
    led_.stop = stop;
    led_.at = fs::path(std::move(at_));
    return std::move(led_);
  }

  // The first place under /proc, /dev or /sys, but within the own folder:
  // the path as far as it goes there before a link leads on.
  void note_path(const std::string& at) {
    if (under(at, "/proc")) led_.through_proc = true;
    if (led_.system) {
      if (following_system_path_) led_.system->path = at;
      return;
    }
    for (const std::string_view top : {"/proc", "/dev", "/sys"}) {
      if (!under(at, top)) continue;
      if (!own_.empty() && is_within(fs::path(at), own_)) return;
      led_.system = SystemPlace{fs::path(at), "under " + std::string(top)};
      following_system_path_ = true;
      return;
    }
  }

  // The first place on a file system of the kernel's own.
  void note_file_system(int fd, const std::string& at) {
    if (fd < 0) return;
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0) return;
    if (fs.f_type == PROC_SUPER_MAGIC) led_.through_proc = true;
    if (led_.system) return;
    if (const std::optional<std::string_view> kind = system_file_system(static_cast<long>(fs.f_type))) {
      led_.system = SystemPlace{fs::path(at), "on a " + std::string(*kind) + " file system"};
    }
  }

  LinkBudget& budget_;
  const fs::path& own_;
  bool following_system_path_ = false;
  Folder folder_;
  Led led_;
  std::deque<Pending> pending_;  // the names still to take
  std::string at_;               // the path taken so far, without links
  bool found_ = true;            // whether something is at `at_`
  struct stat what_ {};          // what, when something is
  std::string last_;             // the last name found, when it is no folder
  int links_ = 0;
  int retries_ = 0;
  // The names of `at` past the folder held, none of them a folder there:
  // missing ones, or a file and what follows it.
  std::vector<std::string> past_;
  // Why no folder can be made for those names (see Way::blocked), or 0.
  int blocked_ = 0;
};

}  // namespace

Led follow_links(const fs::path& path, const fs::path& base, LinkBudget& budget, const fs::path& own) {
  if (path.native().find('\0') != std::string::npos) {
    return Led{Led::Stop::unreadable, path, std::nullopt, {}, false, std::nullopt};
  }
  std::deque<Pending> pending;
  push_front_components(pending, path);
  if (!path.is_absolute()) push_front_components(pending, base);
  return Follower(budget, own).run(-1, "/", std::move(pending));
}

Way open_way(const fs::path& path, const fs::path& base, LinkBudget& budget) {
  if (path.native().find('\0') != std::string::npos) {
    Way way;
    way.led = Led{Led::Stop::unreadable, path, std::nullopt, {}, false, std::nullopt};
    return way;
  }
  std::deque<Pending> pending;
  push_front_components(pending, path);
  if (!path.is_absolute()) push_front_components(pending, base);
  const fs::path own;
  Follower follower(budget, own);
  Led led = follower.run(-1, "/", std::move(pending));
  return follower.way(std::move(led));
}

Led follow_links_in(int folder, const std::string& folder_path, std::string_view name, LinkBudget& budget,
                    const fs::path& own) {
  if (name.find('\0') != std::string_view::npos) {
    return Led{Led::Stop::unreadable, folder_path, std::nullopt, {}, false, std::nullopt};
  }
  std::deque<Pending> pending;
  push_front_components(pending, fs::path(name));
  return Follower(budget, own).run(folder, folder_path, std::move(pending));
}

std::optional<fs::path> resolve_links(const fs::path& path, const fs::path& base) {
  LinkBudget unbounded;
  Led led = follow_links(path, base, unbounded);
  if (led.stop != Led::Stop::none) return std::nullopt;
  return std::move(led.at);
}

std::optional<std::string_view> system_file_system(long type) {
  switch (type) {
    case PROC_SUPER_MAGIC:
      return "proc";
    case SYSFS_MAGIC:
      return "sysfs";
    case DEVPTS_SUPER_MAGIC:
      return "devpts";
    case CGROUP_SUPER_MAGIC:
      return "cgroup";
    case CGROUP2_SUPER_MAGIC:
      return "cgroup2";
    case DEBUGFS_MAGIC:
      return "debugfs";
    case TRACEFS_MAGIC:
      return "tracefs";
    case SECURITYFS_MAGIC:
      return "securityfs";
    case BPF_FS_MAGIC:
      return "bpf";
    case PSTOREFS_MAGIC:
      return "pstore";
    case EFIVARFS_MAGIC:
      return "efivarfs";
    case kConfigfsMagic:
      return "configfs";
    default:
      return std::nullopt;
  }
}

bool is_within(const fs::path& path, const fs::path& root) {
  if (root.empty()) return false;
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    // A trailing separator of the root is an empty last component.
    if (r->empty() && std::next(r) == root.end()) return true;
    if (p == path.end() || *p != *r) return false;
  }
  return true;
}

}  // namespace fileio
