// Reading a whole file that someone else controls. Every file the program
// reads whole comes through here: a source file, a configuration file, a
// template, an ignore file, a snapshot or baseline. Its path may name
// anything: a symbolic link to /dev/zero or /dev/urandom (endless), a FIFO
// (blocks until a writer comes), a terminal, a socket. Only a regular file
// is read; anything else is refused with a reason that says what it is,
// before it is opened where that can be told, and again on the opened
// descriptor, so an entry swapped in between is caught too. The open itself
// never blocks, and the text is cut off at a limit the caller sets, checked
// before and while reading, so a file that grows meanwhile is bounded too.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>

#include "platform/error/error.hpp"
#include "platform/file/descriptor.hpp"

namespace fileio {

inline constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

// The most one source file of an analysed tree may hold, and any other file
// the tree names that is read whole (a manifest, an ignore file): 4 MiB.
// No file written by hand comes near it (the largest hand-written sources
// are a few MiB at most); a generated or minified one may, and parsing and
// measuring cost memory in proportion to the source: 20 to 30 bytes per
// byte of ordinary code, 65 for minified JavaScript and up to some 600 for
// deeply nested code (calls, brackets, parentheses or unary operators
// nested thousands deep; bench/memory/nested_sources.py). A larger file is
// skipped rather than read: at this size one file's run stays near 2.5 GB
// (3.7 GB with the functions level on), and ordinary code's near 125 MB.
inline constexpr std::size_t kMaxSourceBytes = std::size_t{4} << 20;

// The whole content of the regular file at `path` (symbolic links followed);
// none when nothing exists there (or a component is not a directory). An
// error, whose message is the reason alone (the caller names the path),
// when the entry is a directory (the system's text, "Is a directory") or
// anything else that is not a regular file (what it is: "a named pipe, not a
// regular file", "a character device, …", "a block device, …", "a socket,
// …"), holds more than `max_bytes` bytes ("larger than N bytes"), or cannot
// be read (the system's text).
error::Result<std::optional<std::string>> read_regular_file(const std::filesystem::path& path,
                                                            std::size_t max_bytes = kNoLimit);

// The regular file at `path`, opened for reading and judged as
// read_regular_file judges it (its kind before opening and on the opened
// descriptor, its size against `max_bytes`), for a caller that reads it in
// more than one pass: every pass reads what was opened, never what the path
// names by then. None when nothing exists there.
error::Result<std::optional<Descriptor>> open_regular_file(const std::filesystem::path& path,
                                                           std::size_t max_bytes = kNoLimit);

// At most `count` of the first bytes of the file open at `fd` (fewer where
// it is shorter), read without moving its offset.
error::Result<std::string> read_head(int fd, std::size_t count);

// The whole content of the file open at `fd` (opened for reading, not
// closed here), from its offset on, judged by that descriptor alone: an error as
// read_regular_file gives when it is no regular file or holds more than
// `max_bytes` bytes.
error::Result<std::string> read_opened(int fd, std::size_t max_bytes = kNoLimit);

// Why read_regular_file refuses an entry of the kind `mode` (st_mode), one
// that is no regular file: "a named pipe, not a regular file", "Is a
// directory".
error::Error refusal_of_kind(mode_t mode);

// Why read_regular_file would refuse the entry at `path` for what it is,
// told from its metadata alone, without opening it ("a named pipe, not a
// regular file", "Is a directory"); nothing when it is a regular file or
// when nothing is there.
std::optional<error::Error> kind_refusal(const std::filesystem::path& path);

}  // namespace fileio
