// Where a path leads once the symbolic links on its way are followed, as the
// kernel follows them when the path is opened, or created with the folders
// above it. It need not exist: the part that exists is resolved link by link,
// and the names after it are taken as they are, a ".." going back to the
// folder before (which is what creating the missing folders and then the
// file would do). Nothing is opened for reading or created.
//
// The way is walked one name at a time from an open folder, so that each
// name costs the same whatever the length of the path before it: a chain of
// 40 links of 2,000 names each costs 80,000 steps, not the square of that.
// A budget of steps (`LinkBudget`) may be shared by as many paths as a
// caller follows, to bound the work of all of them together.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace fileio {

// The steps left to follow paths with: each name taken on the way, those of
// the path and those of every link's text, costs one.
class LinkBudget {
 public:
  explicit LinkBudget(std::size_t steps = std::numeric_limits<std::size_t>::max()) : left_(steps) {}
  // Takes one step: false, and nothing taken, when none is left.
  bool spend() {
    if (left_ == 0) return false;
    --left_;
    return true;
  }
  std::size_t left() const { return left_; }

 private:
  std::size_t left_;
};

// A place of the way that the system makes rather than stores: under /proc,
// /dev or /sys, or on a file system of the kernel's own (proc, sysfs,
// devpts, …). A file there may never end, or be another process's output.
struct SystemPlace {
  std::filesystem::path path;
  std::string where;  // "under /proc", or "on a proc file system"
};

// Where a path led.
struct Led {
  enum class Stop : unsigned char {
    none,        // followed to its end
    loop,        // more than 40 links on the way (a loop, say)
    unreadable,  // a link that cannot be read, an empty one, or a NUL byte in the path
    budget,      // the budget ran out on the way
  };
  Stop stop = Stop::none;
  // The absolute, lexically normal path it leads to (where it stopped, when
  // it stopped early).
  std::filesystem::path at;
  // What is at its end, not following a link (there is none by then); none
  // when nothing is there, or when it stopped early.
  std::optional<struct stat> what;
  // The first place on the way that the system makes, but for places
  // under /proc, /dev or /sys that lie within the `own` folder of the
  // follow (which are judged by their file system alone).
  std::optional<SystemPlace> system;
  // Whether the way passed through /proc, or a proc file system, where a
  // link's text may not tell where it leads (/proc/self/fd/N is the
  // reader's own descriptor).
  bool through_proc = false;
};

// Follows `path`, taken from `base` (an absolute path, followed the same
// way) when it is relative, spending `budget`. Places within `own` (when
// not empty) are not system places for their path alone.
Led follow_links(const std::filesystem::path& path, const std::filesystem::path& base, LinkBudget& budget,
                 const std::filesystem::path& own = {});

// The same for the entry `name` of the open folder `folder` (not closed
// here), whose absolute path, without links, is `folder_path`.
Led follow_links_in(int folder, const std::string& folder_path, std::string_view name, LinkBudget& budget,
                    const std::filesystem::path& own = {});

// The absolute path `path` leads to, relative paths taken from `base` (an
// absolute path, resolved the same way). None when the links on the way
// loop or are more than 40, when a link cannot be read, or when `path`
// holds a NUL byte.
std::optional<std::filesystem::path> resolve_links(const std::filesystem::path& path,
                                                   const std::filesystem::path& base);

// The name of the kernel's own file system of the kind `type` (statfs's
// f_type): "proc", "sysfs", "devpts", …; none for any other.
std::optional<std::string_view> system_file_system(long type);

// Whether the absolute, lexically normal `path` is `root` or lies below it,
// component by component ("/a/bc" is not below "/a/b"). Nothing is within
// the empty path.
bool is_within(const std::filesystem::path& path, const std::filesystem::path& root);

}  // namespace fileio
