#include "cli/report/artifacts.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <system_error>
#include <utility>
#include <vector>

#include "cli/config/model.hpp"
#include "platform/file/descriptor.hpp"
#include "platform/file/destination.hpp"
#include "platform/interrupt/interrupt.hpp"
#include "platform/text/escape.hpp"
#include "platform/text/utf8.hpp"
#include "plugin-api/log.hpp"

namespace cli::report {

namespace {

constexpr std::string_view kNoHash = "000000000000";

// The random characters of a temporary file's name.
constexpr std::size_t kTempRandom = 6;

bool is_ascii_alnum(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// One "-" per character that is not an ASCII letter or digit (an invalid
// byte counts as one character); letters lower-cased when `lower`.
std::string map_characters(std::string_view s, bool lower) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (is_ascii_alnum(c)) {
      out += lower && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
      ++i;
      continue;
    }
    out += '-';
    const size_t len = text::sequence_length(s, i);
    i += len == 0 ? text::invalid_subpart_length(s, i) : len;
  }
  return out;
}

void replace_all(std::string& s, std::string_view from, std::string_view to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
    s.replace(at, from.size(), to);
  }
}

std::string two(int v) {
  char buf[3] = {static_cast<char>('0' + v / 10 % 10), static_cast<char>('0' + v % 10), 0};
  return buf;
}

std::string local_stamp(datetime::UtcTime t) {
  const datetime::CivilTime c = datetime::to_local(t).civil;
  std::string year = std::to_string(c.year);
  while (year.size() < 4) year.insert(year.begin(), '0');
  return year + two(c.month) + two(c.day) + "-" + two(c.hour) + two(c.minute) + two(c.second);
}

// Expands the sized hashes "{git-hash-N}" from left to right; stops at the
// first occurrence that is not well formed, leaving the rest as it is.
void expand_sized_hashes(std::string& s, std::string_view hash) {
  constexpr std::string_view kOpen = "{git-hash-";
  size_t pos = 0;
  while (true) {
    const size_t at = s.find(kOpen, pos);
    if (at == std::string::npos) return;
    const size_t digits_at = at + kOpen.size();
    const size_t close = s.find('}', digits_at);
    if (close == std::string::npos) return;
    std::string_view d(s.data() + digits_at, close - digits_at);
    if (d.empty() || d == "+" || d == "-") return;
    if (d.front() == '+') d.remove_prefix(1);
    if (d.empty()) return;
    for (char c : d) {
      if (c < '0' || c > '9') return;
    }
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(d.data(), d.data() + d.size(), n);
    if (ec != std::errc() || end != d.data() + d.size()) return;
    const std::string_view inserted = hash.substr(0, n < hash.size() ? static_cast<size_t>(n) : hash.size());
    s.replace(at, close + 1 - at, inserted);
    pos = at + inserted.size();
  }
}

error::Error os_error(int code) { return error::Error(std::generic_category().message(code)); }

namespace fs = std::filesystem;

// The permission bits an artifact keeps of the file it replaces: read and
// write; no execute, set-id or sticky bit, whatever that file had, so that
// no text written here is ever run as a program (a hook git runs, a script).
constexpr mode_t kArtifactModeBits = 0666;

// The mode a newly created file gets: 0666 less the process umask.
mode_t new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

error::Result<void> write_to_stdout(const TextSource& text, std::string_view kind) {
  bool failed = false;
  text([&](std::string_view piece) {
    if (!failed && std::fwrite(piece.data(), 1, piece.size(), stdout) != piece.size()) failed = true;
  });
  if (failed || std::fflush(stdout) != 0) {
    return os_error(errno ? errno : EIO).context("writing " + std::string(kind) + " to standard output");
  }
  return {};
}

// Writes every piece of `text` to `fd`; the first failure, or 0. After a
// failure the remaining pieces are made but not written.
int write_pieces(int fd, const TextSource& text) {
  int failure = 0;
  text([&](std::string_view piece) {
    for (size_t done = 0; failure == 0 && done < piece.size();) {
      const ssize_t wrote = ::write(fd, piece.data() + done, piece.size() - done);
      if (wrote < 0) {
        if (errno != EINTR) failure = errno;
        continue;
      }
      done += static_cast<size_t>(wrote);
    }
  });
  return failure;
}

// Six characters for a temporary name, from the system's random source
// (the clock and the process where it has none).
std::string random_tail() {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[kTempRandom];
  if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    std::uint64_t mixed = static_cast<std::uint64_t>(now.tv_nsec) * 0x9e3779b97f4a7c15ULL ^
                          static_cast<std::uint64_t>(::getpid()) << 32 ^ static_cast<std::uint64_t>(now.tv_sec);
    for (unsigned char& b : bytes) {
      b = static_cast<unsigned char>(mixed);
      mixed = mixed >> 8 | mixed << 56;
      mixed *= 0x100000001b3ULL;
    }
  }
  std::string out;
  for (const unsigned char b : bytes) out += kAlphabet[b % (sizeof kAlphabet - 1)];
  return out;
}

// A temporary file in the folder of the target, kTempPrefix and six random
// characters (a name of fixed length, which fits wherever a name fits),
// that nothing outlives: it is removed when it goes unless it was renamed
// into place, and when a signal that ends the run (SIGINT, SIGTERM, …)
// comes while it exists (the run still ends by that signal). It is made,
// renamed and removed relative to the folder held open, never by a path.
class TempFile {
 public:
  explicit TempFile(int folder) : folder_(folder) {}
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (name_.empty() || placed_) return;
    const interrupt::Hold hold;
    ::unlinkat(folder_, name_.c_str(), 0);
    watch_.forget_file();
  }

  // Creates the file: 0, or the failure's errno. It is recorded for the
  // signal handler before any signal can come.
  int create() {
    for (int tries = 0; tries < 100; ++tries) {
      std::string name = std::string(kTempPrefix) + random_tail();
      const interrupt::Hold hold;
      fd_ = ::openat(folder_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd_ < 0) {
        if (errno == EEXIST) continue;
        return errno;
      }
      name_ = std::move(name);
      if (!watch_.remove_file_at(folder_, name_)) return ENAMETOOLONG;
      return 0;
    }
    return EEXIST;
  }

  int fd() const { return fd_; }

  // Closes the file and renames it over `name` of the folder: 0, or the
  // failure's errno.
  int place(const std::string& name) {
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) return errno;
    const interrupt::Hold hold;
    if (::renameat(folder_, name_.c_str(), folder_, name.c_str()) != 0) return errno;
    placed_ = true;
    watch_.forget_file();
    return 0;
  }

 private:
  interrupt::Watch watch_;  // made first, gone last
  int folder_;
  std::string name_;
  int fd_ = -1;
  bool placed_ = false;
};

// How writing through a temporary file ended: 0 or an errno, and whether
// the temporary file could be made at all.
struct Replaced {
  int failure = 0;
  bool created = false;
};

// Writes `text` to a fresh temporary file in `folder` and renames it over
// `name` there. The temporary file goes on every failure, and when making
// the text throws.
Replaced write_replacing(int folder, const std::string& name, const TextSource& text) {
  TempFile temp(folder);
  if (const int failure = temp.create()) return {failure, false};
  const fileio::Entry existing = fileio::entry_in(folder, name, fileio::Follow::yes);
  const mode_t mode = existing.kind == fileio::EntryKind::regular ? (existing.mode & kArtifactModeBits) : new_file_mode();
  if (::fchmod(temp.fd(), mode) != 0) return {errno, true};
  if (const int failure = write_pieces(temp.fd(), text)) return {failure, true};
  return {temp.place(name), true};
}

// Writes `text` over the existing file itself, which keeps its owner and its
// mode but for the execute, set-id and sticky bits (taken away first): a
// file the user may write in a folder that refuses a temporary file, or the
// null device. It is opened without creating, following a link
// or blocking on a pipe, and written only when it is still what `found`
// describes. A file of the tree's choosing (`tree_named`) that has another
// hard link is refused: the text would reach every name of it, wherever
// they lie. A failure part way leaves a regular file cut short: there was
// no other way to write it.
error::Result<void> write_in_place(int folder, const std::string& name, const fileio::Entry& found,
                                   const TextSource& text, bool tree_named) {
  fileio::Descriptor file(::openat(folder, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) return os_error(errno);
  struct stat opened;
  if (::fstat(file.get(), &opened) != 0) return os_error(errno);
  if (opened.st_dev != found.device || opened.st_ino != found.inode ||
      (opened.st_mode & S_IFMT) != (found.mode & S_IFMT) || opened.st_rdev != found.rdev) {
    return error::Error("replaced before it could be written");
  }
  if (tree_named && S_ISREG(opened.st_mode) && opened.st_nlink > 1) {
    return error::Error("the folder refuses a temporary file and the file has " + std::to_string(opened.st_nlink) +
                        " hard links: written in place, the text would reach the file under its other names too, "
                        "wherever they lie");
  }
  if (S_ISREG(opened.st_mode) && (opened.st_mode & 07777 & ~kArtifactModeBits) != 0 &&
      ::fchmod(file.get(), opened.st_mode & kArtifactModeBits) != 0) {
    return os_error(errno).context("taking its execute permission away");
  }
  if (S_ISREG(opened.st_mode) && ::ftruncate(file.get(), 0) != 0) return os_error(errno);
  int failure = write_pieces(file.get(), text);
  if (::close(file.release()) != 0 && failure == 0) failure = errno;
  if (failure != 0) return os_error(failure);
  return {};
}

// Writes `text` to the entry `name` of `folder`, or fails with the system's
// text (the caller adds what was written where).
error::Result<void> write_file(int folder, const std::string& name, const TextSource& text, bool tree_named) {
  const fileio::Entry found = fileio::entry_in(folder, name, fileio::Follow::no);
  switch (found.kind) {
    case fileio::EntryKind::link:
    case fileio::EntryKind::other:
      // A link would carry the text to wherever it points, a pipe would
      // block with no reader, a device would be written.
      return error::Error("not a regular file");
    case fileio::EntryKind::null_device:
      return write_in_place(folder, name, found, text, tree_named);
    case fileio::EntryKind::none:
    case fileio::EntryKind::directory:  // left to the rename, which names it
    case fileio::EntryKind::regular:
      break;
  }
  // Through a temporary file renamed over the target: a failed, partial or
  // interrupted write never replaces a good file.
  const Replaced replaced = write_replacing(folder, name, text);
  if (replaced.failure == 0) return {};
  // A folder that refuses the temporary file may still hold a file the user
  // may write: that is written in place, as it could always be. (A folder on
  // a read-only file system refuses with EROFS, and so would the file.)
  const bool refused = !replaced.created && (replaced.failure == EACCES || replaced.failure == EPERM);
  if (!refused || found.kind != fileio::EntryKind::regular) return os_error(replaced.failure);
  return write_in_place(folder, name, found, text, tree_named);
}

// The folders a write makes for its file, each made and opened from the one
// before without following a link, and removed again (those still empty)
// when the write fails or its text cannot be made, so that a write that
// fails leaves no folder behind.
class NewFolders {
 public:
  // Folders made below the folder at `path` (absolute, without links).
  explicit NewFolders(fs::path path) : path_(std::move(path)) {}
  NewFolders(const NewFolders&) = delete;
  NewFolders& operator=(const NewFolders&) = delete;
  ~NewFolders() {
    if (kept_) return;
    for (auto made = made_.rbegin(); made != made_.rend(); ++made) {
      ::unlinkat(made->parent, made->name.c_str(), AT_REMOVEDIR);
    }
  }

  // Makes the folders `names` below `folder` (not closed here), the one
  // after the other: the last one, held open, or the failure's errno.
  struct Reached {
    int folder = -1;
    int failure = 0;
  };
  Reached make(int folder, std::span<const std::string> names) {
    int at = folder;
    for (const std::string& name : names) {
      const bool made = ::mkdirat(at, name.c_str(), 0777) == 0;
      if (!made && errno != EEXIST) return {-1, errno};
      // One made here, or one that stands there by now (another artifact's
      // of this run): a folder, not a link to one.
      fileio::Descriptor opened(::openat(at, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (opened.get() < 0) return {-1, errno == ELOOP ? ENOTDIR : errno};
      path_ /= name;
      if (made) made_.push_back({at, name, opened.get(), path_});
      at = opened.get();
      held_.push_back(std::move(opened));
    }
    return {at, 0};
  }

  void keep() { kept_ = true; }

  // The folders made, outermost first: each held open, and its path.
  std::vector<std::pair<int, fs::path>> made() const {
    std::vector<std::pair<int, fs::path>> out;
    for (const Made& made : made_) out.emplace_back(made.fd, made.path);
    return out;
  }

 private:
  struct Made {
    int parent;  // the folder it was made in
    std::string name;
    int fd;  // itself, held open
    fs::path path;
  };
  fs::path path_;
  std::vector<fileio::Descriptor> held_;
  std::vector<Made> made_;
  bool kept_ = false;
};

// The folders of the built-in defaults' path templates (".vorlix"), as
// written there: relative to the current directory. A folder part that
// holds a placeholder would name another folder for every snapshot; the
// defaults have none.
const std::vector<fs::path>& default_report_folders() {
  static const std::vector<fs::path> folders = [] {
    std::vector<fs::path> out;
    const toml::table defaults = config::embedded_defaults();
    if (const toml::table* output = defaults["output"].as_table()) {
      for (auto&& [format, artifact] : *output) {
        const toml::table* table = artifact.as_table();
        const auto* path = table ? table->get_as<std::string>("path") : nullptr;
        if (path == nullptr) continue;
        fs::path folder = fs::path(path->get()).parent_path();
        if (folder.empty() || folder.native().find('{') != std::string::npos) continue;
        if (std::find(out.begin(), out.end(), folder) == out.end()) out.push_back(std::move(folder));
      }
    }
    return out;
  }();
  return folders;
}

// Whether the folder just made (held open) is the built-in defaults' own,
// however the path names it ("./.vorlix", the current directory's absolute
// path, a way through ".."): the same entry as that folder of the current
// directory.
bool is_default_report_folder(int made) {
  const fileio::Entry entry = fileio::entry_in(made, "", fileio::Follow::no);
  for (const fs::path& folder : default_report_folders()) {
    if (entry.same_as(fileio::entry_at(folder, fileio::Follow::no))) return true;
  }
  return false;
}

// The folder the program keeps its reports in by default (`.vorlix` of the
// current directory), when a write makes it, holds a `.gitignore` that
// ignores all it holds (itself included), as test and lint caches do: the
// reports of one run are not changes of the checkout that the next run
// counts among its changed files, nor files that `git add` takes up. It is
// the program's folder whichever path names it, the default template's or
// one the user typed, since every later run with the defaults writes there
// too. Any other folder is the user's: one a path names is made as it is,
// so that a snapshot the user asked to keep can be added to git. A folder
// that was there already is left as it is; a project that keeps its reports
// in `.vorlix` makes the folder itself, or deletes the file once. The
// `.gitignore` is written into the folder made, held open, as the artifact
// is. The artifact is written by then: a `.gitignore` that cannot be
// written is said, and fails nothing.
void ignore_in_git(int folder, const fs::path& shown) {
  const std::string name = ".gitignore";
  if (fileio::entry_in(folder, name, fileio::Follow::no).exists()) return;
  auto written = write_file(folder, name, TextSource([](const auto& put) { put(kGitIgnoreAll); }), false);
  if (!written.ok()) {
    api::log_info("⚠ " + std::move(written).error().context("writing " + text::shown_path(shown / name)).message() +
                  " (git will count the folder's reports as changes)");
  }
}

}  // namespace

std::string project_name(std::string_view target) {
  while (target.size() > 1 && target.back() == '/') target.remove_suffix(1);
  const size_t slash = target.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? target : target.substr(slash + 1);
  if (last.empty() || last == "." || last == ".." || !text::is_valid_utf8(last)) return "snapshot";
  return map_characters(last, true);
}

std::string path_safe_hash(const std::optional<std::string>& git_hash) {
  return git_hash ? map_characters(*git_hash, false) : std::string(kNoHash);
}

std::string expand_output_path(std::string_view path_template, std::string_view project_dir,
                               const std::optional<std::string>& git_hash, datetime::UtcTime generated_at) {
  std::string out(path_template);
  if (out.find('{') == std::string::npos) return out;
  const std::string hash = path_safe_hash(git_hash);
  replace_all(out, "{project-dir}", project_name(project_dir));
  replace_all(out, "{ts}", local_stamp(generated_at));
  replace_all(out, "{git-hash}", hash);
  expand_sized_hashes(out, hash);
  return out;
}

bool is_null_device(std::string_view path) {
  return fileio::entry_at(std::filesystem::path(path), fileio::Follow::no).kind == fileio::EntryKind::null_device;
}

ArtifactTarget target_of(std::string_view kind, std::string_view path, const fs::path& cwd) {
  ArtifactTarget target{kind, std::string(path)};
  if (path != "stdout" && path != "-") target.place = fileio::place(fs::path(path), cwd);
  return target;
}

bool ArtifactTarget::names_folder() const {
  return place && (place->names_folder || place->destination.itself.kind == fileio::EntryKind::directory);
}

bool ArtifactTarget::to_null_device() const {
  return place && place->destination.itself.kind == fileio::EntryKind::null_device;
}

error::Result<void> write_artifact(std::string_view path, std::string_view text, std::string_view kind) {
  return write_artifact(path, TextSource([text](const auto& put) { put(text); }), kind);
}

error::Result<void> write_artifact(std::string_view path, const TextSource& text, std::string_view kind) {
  if (path == "stdout" || path == "-") return write_to_stdout(text, kind);
  std::error_code ec;
  const fs::path cwd = fs::current_path(ec);
  if (ec) return os_error(ec.value()).context("writing " + std::string(kind) + " to " + text::escape_controls(path));
  return write_artifact(target_of(kind, path, cwd), text);
}

error::Result<void> write_artifact(const ArtifactTarget& target, const TextSource& text) {
  if (!target.place) return write_to_stdout(text, target.kind);
  const std::string_view path = target.path;
  const auto failed = [&](error::Result<void> failure) {
    return std::move(failure).context("writing " + std::string(target.kind) + " to " + text::escape_controls(path));
  };
  const fileio::Placement& place = *target.place;
  // The system would take the name as ending at a NUL, another file.
  if (place.destination.nowhere == fileio::Nowhere::nul) {
    return failed(error::Error("the path holds a NUL character (\\x00)"));
  }
  // A folder cannot take a file's text, nor the system a name longer than
  // it takes: said before any folder is made.
  if (target.names_folder()) return failed(os_error(EISDIR));
  if (place.name_too_long() || fileio::path_too_long(path)) return failed(os_error(ENAMETOOLONG));
  const fs::path parent = fs::path(path).parent_path();
  const auto creating = [&](int failure) {
    return os_error(failure).context("creating directory " + text::shown_path(parent));
  };
  if (place.way.led.stop != fileio::Led::Stop::none) return creating(ELOOP);
  if (place.way.blocked != 0) return creating(place.way.blocked);
  NewFolders folders(place.way.folder_path);
  const NewFolders::Reached reached = folders.make(place.way.folder.get(), place.way.missing);
  if (reached.failure != 0) return creating(reached.failure);
  if (auto written = write_file(reached.folder, place.name, text, target.tree_named); !written.ok()) {
    return failed(std::move(written));
  }
  folders.keep();
  for (const auto& [made, shown] : folders.made()) {
    if (is_default_report_folder(made)) ignore_in_git(made, shown);
  }
  api::log_info(std::string(target.kind) + "-report=" + text::escape_controls(path));
  return {};
}

}  // namespace cli::report
