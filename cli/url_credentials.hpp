// Credentials kept out of what the program stores and logs.
//
// A remote's URL often carries a user and a token ("https://ci:TOKEN@host/
// group/project.git", as CI variables hold it). The origin of the git facts
// is stored without them, and so is every argument of the command text that
// the snapshot stores and the start and closing lines log.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// `url` without the "user[:password]@" part of its authority when it has
// the form "scheme://authority/…"; any other text unchanged.
std::string strip_url_credentials(std::string_view url);

// `arg` with the user part of every URL in it left out, the same way: a URL
// that is the whole argument or stands after other text, as in
// "--git.origin=https://user:token@host/repo.git" or a `--config` value.
// Text that holds no "scheme://" is returned unchanged.
std::string strip_argument_credentials(std::string_view arg);

}  // namespace cli
