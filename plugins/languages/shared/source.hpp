// Reading a source file whole, as raw bytes: no text encoding is required.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error/error.hpp"
#include "platform/file/unlinked.hpp"

namespace plugins::shared {

// The bytes of the regular file at `file` (an absolute path a walk listed,
// made of real folders: no symbolic link is followed on its way, so a file
// or folder swapped for a link since the walk is refused, never read
// through, and a path of any length reads; platform/file/unlinked.hpp),
// or "cannot read '<path>': <reason>"
// (the path shown with invalid UTF-8 replaced and control characters escaped,
// the reason the operating system's text, "a named pipe, not a regular
// file" and the like for a FIFO, a device or a socket, which is never read,
// or "larger than 4194304 bytes" for a file over `fileio::kMaxSourceBytes`).
// A missing file and a directory are failures like any other.
error::Result<std::string> read_source(const std::filesystem::path& file);

// As above, through `reader`: each file read from the folder that holds
// it, reached from where the reader read the one before, so that the files
// of a list read in order cost the folders between them, not the depth of
// each (a file in every folder of a deep nest would cost the square of its
// depth). An analysis that reads many files reads them all through one.
error::Result<std::string> read_source(fileio::UnlinkedReader& reader, std::string_view file);

// The reason a read of `file` by `read_source` failed, without the words
// that name the file: "Permission denied" of
// "cannot read '<path>': Permission denied".
std::string read_failure_reason(std::string_view message, const std::filesystem::path& file);

// As `read_source`, for a file that a language's analysis reads first: a
// file over `fileio::kMaxSourceBytes` is no failure but nothing, after one
// warning that names it (below `root`) and its size:
// "⚠ <lang>: left out <path>: <size> bytes, more than the 4194304 a source file may hold".
// The caller leaves such a file out and goes on.
error::Result<std::optional<std::string>> read_source_within_limit(fileio::UnlinkedReader& reader,
                                                                   std::string_view file,
                                                                   const std::filesystem::path& root,
                                                                   std::string_view lang);

// After a read of `file` failed: whether it failed for the size, that is,
// the file is (now) a regular file over `fileio::kMaxSourceBytes`. If so, the
// warning of `read_source_within_limit` is logged, and the caller leaves the
// file out and goes on; if not, nothing is logged.
bool warn_if_over_limit(const std::filesystem::path& file, const std::filesystem::path& root, std::string_view lang);
bool warn_if_over_limit(fileio::UnlinkedReader& reader, std::string_view file, const std::filesystem::path& root,
                        std::string_view lang);

// After a read of `file` failed with `reason`: whether it failed because the
// file is a named pipe, which a language that reaches its files through
// the code (a Rust `mod` item) passes over as the walk of the other
// languages passes over any entry that is no regular file. If so,
// "⚠ <lang>: skipped <path>: <reason>" is logged ("… a named pipe, not a
// regular file"), and the caller leaves the file out and goes on; if not,
// nothing is logged.
bool warn_if_named_pipe(const std::filesystem::path& file, const std::filesystem::path& root, std::string_view lang,
                        std::string_view reason);

// "⚠ <lang>: left out <path below root>: <why>", the warning of a file left
// out for its size or its cost to parse (the path escaped as every path
// shown is).
void warn_left_out(const std::filesystem::path& file, const std::filesystem::path& root, std::string_view lang,
                   std::string_view why);

// "⚠ <lang>: skipped <path below root>: <why>", the warning of a file that
// cannot be read (or is never opened, as a named pipe); `why` is escaped.
void warn_skipped(const std::filesystem::path& file, const std::filesystem::path& root, std::string_view lang,
                  std::string_view why);

// After the parse of `file`, `bytes` long, ran out of its budget of work
// (engine/parse.hpp): "⚠ <lang>: left out <path>: parsing it takes more than
// the <n> steps a file of <bytes> bytes may take". The caller leaves the file
// out as one over the size limit, before any import is resolved.
void warn_over_budget(const std::filesystem::path& file, std::size_t bytes, const std::filesystem::path& root,
                      std::string_view lang);

// Takes out of `files` (paths as a walk lists them, below `root`) every
// regular file over `fileio::kMaxSourceBytes`, each after the warning of
// `read_source_within_limit`, and returns them in list order (each looked
// at through one reader). The language's
// analysis then treats such a file as it treats one it never listed (one
// that is missing, or of another language), before any import or link is
// resolved: no edge leads to a file that gets no node. A file that grows
// past the limit after this is still left out when it is read.
std::vector<std::string> take_out_over_limit(std::vector<std::string>& files, const std::filesystem::path& root,
                                             std::string_view lang);

// The number of line-feed bytes in `bytes`, plus one: the `loc` of a file.
std::int64_t line_count(std::string_view bytes);

}  // namespace plugins::shared
