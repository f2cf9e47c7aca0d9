// Credentials kept out of what the program stores and logs.
//
// A remote's URL often carries a user and a token ("https://ci:TOKEN@host/
// group/project.git", as CI variables hold it), or a token in its query
// ("https://host/r.git?private_token=TOKEN"). The origin of the git facts
// is stored without them, and so is every argument of the command text that
// the snapshot stores and the start and closing lines log.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// An origin as it is stored and shown. A URL ("scheme://authority/…", any
// case) loses the "user[:password]@" part of its authority, which ends at
// the first "/" as git reads it (a password may hold "?" or "#"), and its
// query and fragment, from the first "?" or "#" after that part on. git's
// scp-like form ("[user@]host:path", a ":" before any "/") loses its query
// and fragment, from the first "?" or "#" of its path on. Any other text (a
// local path, whose names may hold "?" and "#") is unchanged.
std::string strip_url_credentials(std::string_view url);

// `arg` with the user part of every URL in it left out, the same way: a URL
// that is the whole argument or stands after other text, as in
// "--git.origin=https://user:token@host/repo.git" or a `--config` value.
// Text that holds no "scheme://" is returned unchanged.
std::string strip_argument_credentials(std::string_view arg);

// The arguments of a command line as the command text holds them: each
// with strip_argument_credentials, and the origin a `--git.origin` names
// (the next argument, or the text after "--git.origin=") as it is stored,
// with strip_url_credentials.
std::vector<std::string> arguments_without_credentials(std::span<const std::string> args);

}  // namespace cli
