// Where the entries cargo may read lead, followed name by name within one
// budget of link steps for the whole survey (survey.hpp), and the refusal of
// one that leads to what may never end.
//
// An entry that leads to anything but a regular file or a folder (a named
// pipe, a device, a socket), or whose path or final target lies under /proc,
// /dev or /sys or on a file system of the kernel's own (proc, sysfs, devpts,
// …), is refused; of several, the first in byte order of their paths is
// named. A folder, or a link that leads nowhere, is cargo's to report. When
// the budget runs out, nothing more is followed and the entry where it ran
// out is named instead.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error/error.hpp"
#include "platform/file/resolve.hpp"

namespace plugins::rust::cargo {

class Reach {
 public:
  // For the analysed tree `tree` (absolute, canonical), within `link_steps`
  // names in all.
  Reach(const std::filesystem::path& tree, std::size_t link_steps) : tree_(tree), budget_(link_steps) {}

  // Where `path` leads, relative paths taken from "/".
  fileio::Led follow(const std::filesystem::path& path) { return fileio::follow_links(path, "/", budget_, tree_); }
  // Where the entry `name` of the open folder `folder` (whose path is
  // `folder_path`) leads.
  fileio::Led follow_in(int folder, const std::string& folder_path, std::string_view name) {
    return fileio::follow_links_in(folder, folder_path, name, budget_, tree_);
  }

  // Judges what `entry` led to. False when the budget ran out on the way:
  // nothing more is followed then.
  bool judge(const std::filesystem::path& entry, const fileio::Led& led);
  // Takes one step of the budget for `entry`: false, noting it, when none
  // is left.
  bool step(const std::filesystem::path& entry) { return budget_.spend() || spent(entry); }
  // Notes that the budget ran out at `entry`; false.
  bool spent(const std::filesystem::path& entry);

  // The error that stops a run of cargo on `manifest`: the entry refused,
  // else the one where the budget ran out; nothing when neither.
  std::optional<error::Error> refusal(const std::filesystem::path& manifest, std::size_t link_steps) const;

 private:
  const std::filesystem::path& tree_;
  fileio::LinkBudget budget_;
  std::optional<std::filesystem::path> refused_;
  std::string why_;
  std::optional<std::filesystem::path> spent_;
};

}  // namespace plugins::rust::cargo
