#include "platform/file/way_down.hpp"

#include <fcntl.h>

#include <cerrno>
#include <utility>

namespace fileio {

WayDown::WayDown(Descriptor top) { held_.push_back(std::move(top)); }

bool WayDown::down(std::string_view name, int flags) {
  const int from = folder();
  if (from < 0) return false;
  // The name is written where it is kept, and the kept text's end is the
  // end of the name the call reads.
  const std::size_t start = names_.size();
  names_.append(name);
  Descriptor below(::openat(from, names_.c_str() + start, flags | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (below.get() < 0) {
    const int err = errno;
    names_.resize(start);
    errno = err;
    return false;
  }
  names_ += '/';
  ends_.push_back(names_.size());
  const std::size_t level = ends_.size() - 1;  // the folder that was the deepest
  if (!held_at(level)) held_[level] = Descriptor(-1);
  held_.push_back(std::move(below));
  return true;
}

void WayDown::up_to(std::size_t depth) {
  if (depth >= ends_.size()) return;
  held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(depth + 1), held_.end());
  ends_.resize(depth);
  names_.resize(depth == 0 ? 0 : ends_.back());
}

int WayDown::folder() {
  const std::size_t deepest = ends_.size();
  if (held_[deepest].get() >= 0) return held_[deepest].get();
  std::size_t from = deepest;
  while (held_[from].get() < 0) --from;  // the top is always held
  int at = held_[from].get();
  Descriptor step(-1);
  for (std::size_t level = from + 1; level <= deepest; ++level) {
    // The name of the folder at `level`, between the "/" of the one above
    // and its own, which is made its end for the call.
    const std::size_t start = level == 1 ? 0 : ends_[level - 2];
    const std::size_t end = ends_[level - 1] - 1;
    names_[end] = '\0';
    step = Descriptor(::openat(at, names_.c_str() + start, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    names_[end] = '/';
    if (step.get() < 0) return -1;
    at = step.get();
  }
  held_[deepest] = std::move(step);
  return held_[deepest].get();
}

std::size_t WayDown::common_levels(std::string_view folder) const {
  std::size_t levels = 0;
  std::size_t start = 0;  // the levels above are named alike up to here
  for (const std::size_t end : ends_) {
    // The way's folder at this level is names_[0, end - 1): `folder` names
    // it when it ends there or goes on past a "/", its last name alike.
    const std::size_t length = end - 1;
    if (folder.size() < length || (folder.size() > length && folder[length] != '/')) break;
    if (folder.substr(start, length - start) != std::string_view(names_).substr(start, length - start)) break;
    ++levels;
    start = end;
  }
  return levels;
}

}  // namespace fileio
