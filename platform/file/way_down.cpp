#include "platform/file/way_down.hpp"

#include <fcntl.h>

#include <algorithm>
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
  // The last kHeldEvery folders reached again are held until the way goes
  // up past them: a way that comes back up a folder at a time (the files
  // of a nest read deepest first) then reaches each at the cost of about
  // one step (kHeldEvery apart from each other as held ones are, to a
  // depth of 16,384).
  for (std::size_t level = from + 1; level <= deepest; ++level) {
    // The name of the folder at `level`, between the "/" of the one above
    // and its own, which is made its end for the call.
    const std::size_t start = level == 1 ? 0 : ends_[level - 2];
    const std::size_t end = ends_[level - 1] - 1;
    names_[end] = '\0';
    held_[level] = Descriptor(
        ::openat(held_[level - 1].get(), names_.c_str() + start, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    names_[end] = '/';
    if (held_[level].get() < 0) return -1;
    if (const std::size_t above = level - 1; above > from && deepest - above >= kHeldEvery) {
      held_[above] = Descriptor(-1);
    }
  }
  return held_[deepest].get();
}

std::size_t WayDown::common_levels(std::string_view folder) const {
  // The bytes `folder` and the way's names share, compared in one go: the
  // way's folder at a level is names_[0, end - 1) for its end, which
  // `folder` names when it shares those bytes and ends there or goes on
  // past a "/" (as names_ does).
  const std::size_t held = names_.empty() ? 0 : names_.size() - 1;
  std::size_t same = std::min(folder.size(), held);
  if (folder.compare(0, same, names_, 0, same) != 0) {
    same = static_cast<std::size_t>(
        std::mismatch(folder.begin(), folder.begin() + static_cast<std::ptrdiff_t>(same), names_.begin()).first -
        folder.begin());
  }
  // The levels whose folder lies within the bytes shared; the deepest of
  // them only where `folder` parts from the way at a "/" or ends there.
  std::size_t levels = static_cast<std::size_t>(std::upper_bound(ends_.begin(), ends_.end(), same + 1) - ends_.begin());
  if (levels > 0 && ends_[levels - 1] - 1 == same && folder.size() != same && folder[same] != '/') --levels;
  return levels;
}

}  // namespace fileio
