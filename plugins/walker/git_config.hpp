// Where the user's global git excludes file is: the `core.excludesFile`
// setting of the user's git configuration ($XDG_CONFIG_HOME/git/config, or
// ~/.config/git/config, then ~/.gitconfig; the last setting wins), else
// git/ignore under $XDG_CONFIG_HOME, else ~/.config/git/ignore.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace plugins::walker {

// The two directories the lookup starts from; empty when unset.
struct UserDirs {
  std::string home;             // $HOME
  std::string xdg_config_home;  // $XDG_CONFIG_HOME
};

UserDirs user_dirs_from_environment();

// Reads git configuration text and updates `value` with every
// core.excludesFile it sets, in order (section and key names match without
// regard to case). `include.path` entries are read in place, relative to
// `config_dir`, up to a nesting depth of 10. Reading stops at a malformed
// line; what was read before it counts.
void read_excludes_setting(std::string_view text, const std::filesystem::path& config_dir,
                           const UserDirs& dirs, std::optional<std::string>& value);

// The global excludes file to read, or none when the setting is empty or
// neither HOME nor XDG_CONFIG_HOME is known. A relative setting is taken
// against `work_tree` (git runs its commands there). The file need not exist.
std::optional<std::filesystem::path> global_excludes_file(const UserDirs& dirs,
                                                          const std::filesystem::path& work_tree);

}  // namespace plugins::walker
