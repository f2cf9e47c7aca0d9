/*
 * Reads source files whole through the unlinked-path reader under a size cap, turning each failure
 * into a "cannot read" error, and logs the warnings a language gives for a file it leaves out or
 * skips. A size check comes after a failed read: the entry is looked at again and, when it is a
 * regular file over the cap, it is warned about and dropped instead of failing the run.
 * take_out_over_limit runs the same check over a listed set before anything is read.
 */
#include "plugins/languages/shared/source.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "platform/file/read.hpp"
#include "platform/file/unlinked.hpp"
#include "platform/text/escape.hpp"
#include "platform/text/utf8.hpp"
#include "plugin-api/log.hpp"
#include "plugins/engine/parse.hpp"
#include "plugins/languages/shared/paths.hpp"

namespace plugins::shared {

namespace {

// The bytes `bytes` read of `file`, or why not.
error::Result<std::string> source_of(error::Result<std::optional<std::string>> bytes, std::string_view file) {
  // Builds "cannot read '<shown path>': <reason>", the form that read_failure_reason cuts back to
  // its reason.
  auto failure = [&](std::string reason) {
    return error::Error("cannot read '" + text::shown_path(std::filesystem::path(file)) + "': " + std::move(reason));
  };
  if (!bytes.ok()) return failure(bytes.error().message());
  // A read that succeeds with no bytes is reported with the system's text for ENOENT, as a missing
  // file.
  if (!*bytes) return failure(std::strerror(ENOENT));
  return std::move(**bytes);
}

}  // namespace

error::Result<std::string> read_source(const std::filesystem::path& file) {
  return source_of(fileio::read_unlinked_file(file, fileio::kMaxSourceBytes), file.native());
}

error::Result<std::string> read_source(fileio::UnlinkedReader& reader, std::string_view file) {
  return source_of(reader.read(file, fileio::kMaxSourceBytes), file);
}

std::string read_failure_reason(std::string_view message, const std::filesystem::path& file) {
  const std::string prefix = "cannot read '" + text::shown_path(file) + "': ";
  // The prefix is rebuilt as source_of writes it, so a message of another form or for another path
  // comes back whole.
  if (message.starts_with(prefix)) message.remove_prefix(prefix.size());
  return std::string(message);
}

error::Result<std::optional<std::string>> read_source_within_limit(fileio::UnlinkedReader& reader,
                                                                   std::string_view file,
                                                                   const std::filesystem::path& root,
                                                                   std::string_view lang) {
  error::Result<std::string> bytes = read_source(reader, file);
  if (bytes) return std::optional<std::string>(std::move(*bytes));
  // Only a failure the size explains becomes an empty optional; any other keeps its error, and the
  // caller fails on it.
  if (!warn_if_over_limit(reader, file, root, lang)) return std::move(bytes).error();
  return std::optional<std::string>();
}

namespace {

// "⚠ <lang>: <what> <path below root>: <why>".
void warn_file(const std::filesystem::path& file, const std::filesystem::path& root, std::string_view lang,
               std::string_view what, std::string_view why) {
  api::log_info("⚠ " + std::string(lang) + ": " + std::string(what) + " " + shown_below(file, root) + ": " +
                std::string(why));
}

}  // namespace

void warn_left_out(const std::filesystem::path& file, const std::filesystem::path& root, std::string_view lang,
                   std::string_view why) {
  warn_file(file, root, lang, "left out", why);
}

void warn_skipped(const std::filesystem::path& file, const std::filesystem::path& root, std::string_view lang,
                  std::string_view why) {
  // The why of a skip is escaped here; warn_left_out passes its why as given.
  warn_file(file, root, lang, "skipped", text::escape_controls(why));
}

namespace {

// Whether the entry whose metadata a look that gave `looked` found is a
// regular file over the size limit; if so, after the warning that names it.
bool over_limit(int looked, const struct stat& st, std::string_view file, const std::filesystem::path& root,
                std::string_view lang) {
  // A failed look, an entry that is no regular file, or a size at or under the cap is not over it:
  // a file of exactly kMaxSourceBytes bytes passes.
  if (looked != 0 || !S_ISREG(st.st_mode) || static_cast<std::uintmax_t>(st.st_size) <= fileio::kMaxSourceBytes) {
    return false;
  }
  warn_left_out(std::filesystem::path(file), root, lang,
                std::to_string(st.st_size) + " bytes, more than the " + std::to_string(fileio::kMaxSourceBytes) +
                  " a source file may hold");
  return true;
}

}  // namespace

bool warn_if_over_limit(const std::filesystem::path& file, const std::filesystem::path& root, std::string_view lang) {
  struct stat st {};
  const int looked = fileio::stat_at_any_length(file, st);
  return over_limit(looked, st, file.native(), root, lang);
}

bool warn_if_over_limit(fileio::UnlinkedReader& reader, std::string_view file, const std::filesystem::path& root,
                        std::string_view lang) {
  struct stat st {};
  const int looked = reader.stat(file, st);
  return over_limit(looked, st, file, root, lang);
}

bool warn_if_named_pipe(const std::filesystem::path& file, const std::filesystem::path& root, std::string_view lang,
                        std::string_view reason) {
  struct stat st {};
  // A failed look also gives false, so the caller keeps the read failure as its own.
  if (fileio::stat_at_any_length(file, st) != 0 || !S_ISFIFO(st.st_mode)) return false;
  warn_skipped(file, root, lang, reason);
  return true;
}

void warn_over_budget(const std::filesystem::path& file, std::size_t bytes, const std::filesystem::path& root,
                      std::string_view lang) {
  warn_left_out(file, root, lang, engine::over_budget_reason(bytes));
}

std::vector<std::string> take_out_over_limit(std::vector<std::string>& files, const std::filesystem::path& root,
                                             std::string_view lang) {
  std::vector<std::string> over;
  std::size_t kept = 0;
  fileio::UnlinkedReader reader;
  // Compacts in place: kept paths move down to slot kept in list order, and the tail is cut after
  // the loop. For example, [a, big, c] leaves [a, c] and returns [big]. The address check skips a
  // self-move while nothing has been taken out.
  for (std::string& file : files) {
    if (warn_if_over_limit(reader, file, root, lang)) {
      over.push_back(std::move(file));
    } else {
      if (&files[kept] != &file) files[kept] = std::move(file);
      ++kept;
    }
  }
  files.resize(kept);
  return over;
}

std::int64_t line_count(std::string_view bytes) {
  // A last line without a newline counts too: "a\nb" and "a\n" both give 2, and empty bytes give
  // 1.
  return static_cast<std::int64_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
}

}  // namespace plugins::shared
