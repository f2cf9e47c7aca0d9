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
#include <vector>

#include "platform/file/descriptor.hpp"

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
  // The first symbolic link on the way: its absolute path, without links.
  std::optional<std::filesystem::path> first_link = std::nullopt;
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

// The folder that the names of a path lead to, held open, so that what is
// made there lands where the path was judged to lead, whatever is renamed
// or swapped on the way afterwards. The walk is follow_links's: name by
// name, each opened from the folder before without letting the system
// follow a link (a link is read and its text followed the same way), the
// last folder it reaches kept open.
struct Way {
  Led led;  // where the names lead, and why the walk stopped, if it did
  // The last folder that exists on the way (opened O_PATH, a handle for
  // the *at calls); none when the walk stopped early.
  Descriptor folder{-1};
  std::filesystem::path folder_path;  // its absolute path, without links
  // The names of `led.at` after it, in order: missing ones, to be made.
  std::vector<std::string> missing;
  // Why no folder can be made for those names, or 0: ENOTDIR where one of
  // them names something other than a folder (or a folder that cannot be
  // entered), EEXIST where a link leads to a name that is not there (the
  // system makes no folder through a link).
  int blocked = 0;
};

// Walks `path`, taken from `base` (an absolute path, walked the same way)
// when it is relative, spending `budget`.
Way open_way(const std::filesystem::path& path, const std::filesystem::path& base, LinkBudget& budget);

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
