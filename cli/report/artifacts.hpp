// Where `report` writes its artifacts, and the writing itself.
//
// A path template may hold the placeholders
//   {project-dir}  the last component of the snapshot's target, lower case,
//                  every character but a-z and 0-9 as "-" ("snapshot" when
//                  there is no usable name);
//   {ts}           the snapshot's time of generation in local time,
//                  "%Y%m%d-%H%M%S";
//   {git-hash}     the commit of the snapshot's git facts, "000000000000"
//                  when it has none;
//   {git-hash-N}   the first N characters of that value.
// The values come from the snapshot, so re-rendering a stored snapshot gives
// the names it got when it was written. A commit read back from a snapshot
// file (or given with --git.commit) could otherwise steer the path ("../x"):
// every character of it but an ASCII letter or digit is inserted as "-"; a
// real hash is unchanged.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error/error.hpp"
#include "platform/time/time.hpp"

namespace cli::report {

std::string expand_output_path(std::string_view path_template, std::string_view project_dir,
                               const std::optional<std::string>& git_hash, datetime::UtcTime generated_at);

// The name {project-dir} stands for.
std::string project_name(std::string_view target);
// The value {git-hash} stands for.
std::string path_safe_hash(const std::optional<std::string>& git_hash);

// Writes `text` to standard output when `path` is exactly "stdout" or "-"
// (nothing is logged); otherwise creates the missing parent directories,
// writes the text and logs "<kind>-report=<path>" at summary level.
//
// No artifact is written with an execute permission: a new file gets 0666
// less the umask, a replaced one the read and write bits it had, never its
// execute, set-id or sticky bits.
//
// The text goes to a temporary file beside the target, ".NAME.tmp-XXXXXX",
// renamed over the target once whole, so that no partial artifact is ever
// left where a whole one was. The temporary file is removed on every
// failure, and when a signal (SIGINT, SIGTERM, …) ends the run while it
// exists (the run still ends by that signal). Two paths are written in
// place instead: an existing regular file in a folder that refuses the
// temporary file (EACCES, EPERM), when the user may write the file, and the
// null device (a character device with its numbers, whatever its name),
// which drops the artifact. Any other existing path that is not a regular
// file or a directory -- a symbolic link (also one to /dev/null), a named
// pipe, a socket, another device -- is refused: "not a regular file".
// A path that names a folder (see names_directory) is refused with "Is a
// directory" before any folder is made, and the folders made for a file
// whose write then fails are removed again. Where the write made the
// folder of the built-in defaults' templates (`.vorlix` of the current
// directory, however the path names it), that folder gets a `.gitignore`
// holding kGitIgnoreAll, so that git neither counts the reports as changes
// nor adds them; a folder that was there already, and any folder a path of
// the user's makes elsewhere, is left as it is.
error::Result<void> write_artifact(std::string_view path, std::string_view text, std::string_view kind);

// The `.gitignore` of the reports' folder made by a write: everything in it.
inline constexpr std::string_view kGitIgnoreAll = "*\n";

// An artifact's text made piece by piece: the source hands each piece, in
// order, to `put`.
using TextSource = std::function<void(const std::function<void(std::string_view)>& put)>;
// As above, the text written as its source makes it, never held whole.
error::Result<void> write_artifact(std::string_view path, const TextSource& text, std::string_view kind);

// Whether `path` names a folder rather than a file: it ends in "/", its
// last component is "." or "..", or it is an existing folder (not a link to
// one).
bool names_directory(std::string_view path);

// Whether `path` names the null device itself (not a link to it), to which
// an artifact is dropped under the name it was given.
bool is_null_device(std::string_view path);

}  // namespace cli::report
