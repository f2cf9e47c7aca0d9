#include "plugins/languages/rust/cargo/reach.hpp"

#include <sys/stat.h>

#include <utility>

#include "platform/file/read.hpp"
#include "platform/text/escape.hpp"

namespace plugins::rust::cargo {

bool Reach::judge(const std::filesystem::path& entry, const fileio::Led& led) {
  if (led.stop == fileio::Led::Stop::budget) return spent(entry);
  // What it is, where that tells (a device under /dev is a device), else
  // where it leads: past /proc, what a link's text names is not what cargo
  // would open.
  std::optional<std::string> what;
  if (!led.through_proc && led.stop == fileio::Led::Stop::none && led.what && !S_ISREG(led.what->st_mode) &&
      !S_ISDIR(led.what->st_mode)) {
    what = "is " + fileio::refusal_of_kind(led.what->st_mode).message();
  } else if (led.system) {
    // Where a link on the way leads is not said: only where the system
    // makes the file.
    what = "leads to a file the system makes (" + led.system->where + "), which may never end";
  }
  if (what && (!refused_ || entry.native() < refused_->native())) {
    refused_ = entry;
    why_ = std::move(*what);
  }
  return true;
}

bool Reach::spent(const std::filesystem::path& entry) {
  spent_ = entry;
  return false;
}

std::optional<error::Error> Reach::refusal(const std::filesystem::path& manifest, std::size_t link_steps) const {
  const std::string not_run = "cargo metadata is not run for " + text::shown_path(manifest);
  if (refused_) {
    const bool lock = refused_->filename() == "Cargo.lock";
    return error::Error(not_run + (lock ? ": the lock file " : ": the manifest ") + text::shown_path(*refused_) +
                        ", which cargo may read, " + why_);
  }
  if (spent_) {
    return error::Error(
        not_run + ": the manifests and lock files cargo may read, the links among them and the paths they name "
                  "lead through more than " +
        std::to_string(link_steps) + " names in all, far more than a real tree's, so that " +
        text::shown_path(*spent_) + " and those after it cannot be looked at before cargo runs");
  }
  return std::nullopt;
}

}  // namespace plugins::rust::cargo
