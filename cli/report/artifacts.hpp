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

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error/error.hpp"
#include "platform/file/placement.hpp"
#include "platform/time/time.hpp"

namespace cli::report {

std::string expand_output_path(std::string_view path_template, std::string_view project_dir,
                               const std::optional<std::string>& git_hash, datetime::UtcTime generated_at);

// The name {project-dir} stands for.
std::string project_name(std::string_view target);
// The value {git-hash} stands for.
std::string path_safe_hash(const std::optional<std::string>& git_hash);

// Where one artifact goes, its path resolved once: standard output (the
// path "stdout" or "-"), or the file the path names, through its placement
// (platform/file/placement.hpp): what the path names and where it leads,
// for the rules that judge it, and the folder that is to hold the file,
// held open, for the writer, so that the file lands where the path was
// judged to lead, or the write fails naming the path.
struct ArtifactTarget {
  std::string_view kind;  // the kind word: "json", "html", …
  std::string path;       // as given: what the messages and the log show
  std::optional<fileio::Placement> place = std::nullopt;  // none: standard output
  // A path the tree chose (its own configuration, the built-in defaults):
  // a file of it that has other hard links is not rewritten in place.
  bool tree_named = false;

  bool to_stdout() const { return !place; }
  // Whether the path names a folder rather than a file: it ends in "/", its
  // last component is "." or "..", or it is an existing folder (not a link
  // to one).
  bool names_folder() const;
  // Whether the path names the null device itself (not a link to it).
  bool to_null_device() const;
};

// The target of an artifact of the kind `kind` at `path`, relative paths
// taken from the absolute folder `cwd` (the current directory).
ArtifactTarget target_of(std::string_view kind, std::string_view path, const std::filesystem::path& cwd);

// An artifact's text made piece by piece: the source hands each piece, in
// order, to `put`.
using TextSource = std::function<void(const std::function<void(std::string_view)>& put)>;

// Writes `text` to standard output (nothing is logged), or to the target's
// file, making its missing folders, and logs "<kind>-report=<path>" at
// summary level.
//
// Every step is taken relative to the folder held open: the folders are
// made and opened one by one (a link that stands in the way by then is not
// followed: the write fails), the temporary file is made and renamed there.
//
// No artifact is written with an execute permission: a new file gets 0666
// less the umask, a replaced one the read and write bits it had, never its
// execute, set-id or sticky bits.
//
// The text goes to a temporary file beside the target, kTempPrefix and six
// random characters (a name of fixed length, not the target's, so that it
// fits wherever the target's name fits), renamed over the target once
// whole, so that no partial artifact is ever left where a whole one was.
// The temporary file is removed on every failure, and when a signal
// (SIGINT, SIGTERM, …) ends the run while it exists (the run still ends by
// that signal). Two paths are written in place instead: an existing regular
// file in a folder that refuses the temporary file (EACCES, EPERM), when
// the user may write the file (and, for a path the tree chose, when it has
// no other hard link), and the null device (a character device with its
// numbers, whatever its name), which drops the artifact. Any other existing
// path that is not a regular file or a directory -- a symbolic link (also
// one to /dev/null), a named pipe, a socket, another device -- is refused:
// "not a regular file". A path that names a folder is refused with "Is a
// directory", and a name longer than the file system takes with "File name
// too long", before any folder is made; the folders made for a file whose
// write then fails are removed again. Where the write made the folder of
// the built-in defaults' templates (`.vorlix` of the current directory,
// however the path names it), that folder gets a `.gitignore` holding
// kGitIgnoreAll, so that git neither counts the reports as changes nor adds
// them; a folder that was there already, and any folder a path of the
// user's makes elsewhere, is left as it is.
error::Result<void> write_artifact(const ArtifactTarget& target, const TextSource& text);

// The same for `path`, resolved from the current directory when it is
// written.
error::Result<void> write_artifact(std::string_view path, std::string_view text, std::string_view kind);
error::Result<void> write_artifact(std::string_view path, const TextSource& text, std::string_view kind);

// The start of a temporary file's name.
inline constexpr std::string_view kTempPrefix = ".vorlix-";

// The `.gitignore` of the reports' folder made by a write: everything in it.
inline constexpr std::string_view kGitIgnoreAll = "*\n";

// Whether `path` names the null device itself (not a link to it), to which
// an artifact is dropped under the name it was given.
bool is_null_device(std::string_view path);

}  // namespace cli::report
