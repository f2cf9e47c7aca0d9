// Whether a folder is a git folder, told by what it holds, as git tells it
// when it is asked to take a folder for one (GIT_DIR, or a `.git` file that
// names it): a HEAD that git accepts, and `objects` and `refs` in its common
// folder (dot_git.hpp: itself, or the folder its `commondir` names). So a
// repository's git folder is known wherever it lies and whatever names it:
// a `.git` folder, one a `.git` file names (`git init --separate-git-dir`, a
// submodule's, a linked work tree's), a bare repository.
//
// A HEAD git accepts is a symbolic link whose text begins with "refs/", or
// a file (links followed) whose first 255 bytes begin with "ref:", blanks
// (space, tab, line feed, carriage return) and "refs/", or with 40
// hexadecimal digits (either case). `objects` and `refs` are each
// something git may search (access with X_OK: a folder, links followed).
// Only a regular HEAD and `commondir` are read (never a named pipe, which
// git would wait on).
#pragma once

#include "platform/error/error.hpp"

namespace gitio {

// Whether the folder open as `folder` (an O_PATH descriptor will do) is a
// git folder. An error where its HEAD is one git accepts but its common
// folder cannot be told (a `commondir` that cannot be read, an empty one,
// or one larger than kMaxCommonDirBytes), where git gives up: what it
// names may be one.
error::Result<bool> is_git_folder(int folder);

}  // namespace gitio
