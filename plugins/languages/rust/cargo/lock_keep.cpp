#include "plugins/languages/rust/cargo/lock_keep.hpp"

#include <fcntl.h>

#include <cstring>

#include "platform/file/descriptor.hpp"
#include "platform/file/read.hpp"
#include "platform/text/escape.hpp"

namespace plugins::rust::cargo {
namespace {

namespace fs = std::filesystem;

std::string not_put_back(const fs::path& lock, std::string_view why) {
  return "⚠ rust: the lock file " + text::shown_path(lock) + " could not be put back as it was before cargo ran (" +
         std::string(why) + ")";
}

}  // namespace

KeptLocks::KeptLocks(std::span<const fs::path> places) {
  for (const fs::path& place : places) {
    struct stat st {};
    if (::lstat(place.c_str(), &st) != 0) {
      kept_.push_back(Kept{place, {}, {}, false});
      continue;
    }
    // Anything but a regular file stops the run before cargo starts
    // (lock_file.hpp).
    if (!S_ISREG(st.st_mode)) continue;
    any_ = true;
    // Read from the file looked at, opened with no link followed at its
    // name: one swapped for a link or another file meanwhile is not held.
    const fileio::Descriptor file(::open(place.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    struct stat opened {};
    auto bytes = file.get() >= 0 && ::fstat(file.get(), &opened) == 0 && opened.st_dev == st.st_dev &&
                         opened.st_ino == st.st_ino
                     ? fileio::read_opened(file.get(), kMaxKeptLockBytes)
                     : error::Result<std::string>(error::Error("changed meanwhile"));
    if (!bytes.ok()) {
      all_held_ = false;
      continue;
    }
    kept_.push_back(Kept{place, std::move(*bytes), st, true});
  }
  // Where one is not held, cargo never runs without `--locked`: only what
  // it makes where there was nothing is undone.
  for (const Kept& kept : kept_) {
    if (kept.existed && !all_held_) continue;
    undo_.push_back(interrupt::KeptFile{kept.path.c_str(), kept.existed, kept.bytes.data(), kept.bytes.size(),
                                        kept.st.st_mode, {kept.st.st_atim, kept.st.st_mtim}});
  }
  watch_.put_back_files(undo_);
}

std::vector<std::string> KeptLocks::put_back() const {
  std::vector<std::string> warnings;
  for (const interrupt::KeptFile& file : undo_) {
    if (const int failed = interrupt::put_back(file)) warnings.push_back(not_put_back(file.path, std::strerror(failed)));
  }
  return warnings;
}

bool refused_under_locked(std::string_view err) {
  return err.find("--locked was passed to prevent this") != std::string_view::npos;
}

}  // namespace plugins::rust::cargo
