#include "platform/interrupt/interrupt.hpp"

#include <gtest/gtest.h>
#include <limits.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

class Folder {
 public:
  Folder() {
    path_ = fs::temp_directory_path() / ("vorlix-interrupt-" + std::to_string(::getpid()) + "-" +
                                         std::to_string(counter_++));
    fs::create_directories(path_);
  }
  ~Folder() { fs::remove_all(path_); }
  fs::path operator/(const char* name) const { return path_ / name; }

 private:
  static inline int counter_ = 0;
  fs::path path_;
};

void make_file(const fs::path& path) { std::ofstream(path) << "part of an artifact"; }

// Runs `body` in a forked process, which exits 0 if the body returns; the
// wait status.
int in_child(const std::function<void()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    body();
    ::_exit(0);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

std::string describe(int status) {
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "exit " + std::to_string(WEXITSTATUS(status));
}

// Whether the process is gone: no such process, or a zombie that nobody has
// reaped yet (its parent ended and init has not got to it).
bool gone(pid_t pid) {
  if (::kill(pid, 0) != 0) return errno == ESRCH;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t paren = text.rfind(')');
  return paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] == 'Z';
}

bool gone_within(pid_t pid, std::chrono::seconds bound) {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (!gone(pid)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

constexpr int kInterrupting[] = {SIGINT, SIGTERM, SIGHUP};

// The file being made is removed, and the process still ends by the signal
// that came.
TEST(InterruptWatch, RemovesTheFileAndEndsByTheSignal) {
  for (const int sig : kInterrupting) {
    Folder folder;
    const fs::path temp = folder / ".r.json.tmp-abcdef";
    const int status = in_child([&] {
      interrupt::Watch watch;
      make_file(temp);
      if (!watch.remove_file(temp.string())) ::_exit(2);
      ::raise(sig);
      ::_exit(3);
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig << ": " << describe(status);
    EXPECT_FALSE(fs::exists(temp)) << sig;
  }
}

// The folder recorded is removed when it is empty (what a child was given
// to work in and left as it was), kept when something is in it or when the
// watch let it go; the process ends by the signal either way. The file
// recorded beside it goes too.
TEST(InterruptWatch, RemovesAnEmptyFolder) {
  const struct {
    const char* what;
    bool fill;  // a file in the folder
    bool keep;  // keep_folder() before the signal
    bool removed;
  } cases[] = {
      {"empty", false, false, true},
      {"holding a file", true, false, false},
      {"kept", false, true, false},
  };
  for (const auto& c : cases) {
    Folder folder;
    const fs::path work = folder / "work-abcdef";
    const fs::path temp = folder / ".r.json.tmp-abcdef";
    fs::create_directory(work);
    if (c.fill) make_file(work / "left.json");
    make_file(temp);
    const int status = in_child([&] {
      interrupt::Watch watch;
      if (!watch.remove_folder(work.string()) || !watch.remove_file(temp.string())) ::_exit(2);
      if (c.keep) watch.keep_folder();
      ::raise(SIGTERM);
      ::_exit(3);
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << c.what << ": " << describe(status);
    EXPECT_EQ(fs::exists(work), !c.removed) << c.what;
    EXPECT_FALSE(fs::exists(temp)) << c.what;
  }
}

// What a watch no longer holds, or no longer exists to hold, stays; an
// ignored signal stays ignored and removes nothing.
TEST(InterruptWatch, LeavesWhatItNoLongerHolds) {
  const struct {
    const char* what;
    int sig;
    std::function<void(const fs::path&)> body;
    int status;  // the signal that ends the child, or 0 for a normal end
  } cases[] = {
      {"kept", SIGTERM,
       [](const fs::path& file) {
         interrupt::Watch watch;
         watch.remove_file(file.string());
         watch.keep_file();
         ::raise(SIGTERM);
       },
       SIGTERM},
      {"watch ended", SIGINT,
       [](const fs::path& file) {
         { interrupt::Watch watch;
           watch.remove_file(file.string()); }
         ::raise(SIGINT);
       },
       SIGINT},
      {"ignored", SIGHUP,
       [](const fs::path& file) {
         ::signal(SIGHUP, SIG_IGN);
         {
           interrupt::Watch watch;
           watch.remove_file(file.string());
           ::raise(SIGHUP);
         }
         ::raise(SIGHUP);  // still ignored after the watch
       },
       0},
  };
  for (const auto& c : cases) {
    Folder folder;
    const fs::path file = folder / "target.json";
    make_file(file);
    const int status = in_child([&] { c.body(file); });
    if (c.status == 0) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what << ": " << describe(status);
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.status) << c.what << ": " << describe(status);
    }
    EXPECT_TRUE(fs::exists(file)) << c.what;
  }
}

// A signal that comes while the signals are held waits for the end of the
// hold, and then finds the file recorded during it.
TEST(InterruptHold, ASignalWaitsForTheRecord) {
  Folder folder;
  const fs::path temp = folder / ".r.html.tmp-abcdef";
  const fs::path after = folder / "made-after-the-signal";
  const int status = in_child([&] {
    interrupt::Watch watch;
    {
      const interrupt::Hold outer;
      {
        const interrupt::Hold inner;  // holds nest
        ::raise(SIGTERM);
      }
      make_file(temp);
      watch.remove_file(temp.string());
      make_file(after);
    }
    ::_exit(3);
  });
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << describe(status);
  EXPECT_FALSE(fs::exists(temp));
  EXPECT_TRUE(fs::exists(after));
}

TEST(InterruptWatch, RefusesAPathNoSystemCallTakes) {
  interrupt::Watch watch;
  EXPECT_FALSE(watch.remove_file(std::string(PATH_MAX, 'a')));
  EXPECT_FALSE(watch.remove_file(std::string("a\0b", 3)));
  EXPECT_TRUE(watch.remove_file(std::string(PATH_MAX - 1, 'a')));
  watch.keep_file();
  EXPECT_FALSE(watch.remove_folder(std::string(PATH_MAX, 'a')));
  EXPECT_FALSE(watch.remove_folder(std::string("a\0b", 3)));
  EXPECT_TRUE(watch.remove_folder(std::string(PATH_MAX - 1, 'a')));
  watch.keep_folder();
}

// The signal ends the recorded child's process group: members that run,
// are stopped or ignore the signal; the process then ends by it.
TEST(InterruptWatch, EndsAChildGroup) {
  enum class Member { running, stopped, ignoring };
  for (const Member kind : {Member::running, Member::stopped, Member::ignoring}) {
    // The leader tells its parent, which tells the test, its own pid and
    // its member's, once the member runs (or has stopped).
    int to_parent[2], to_test[2];
    ASSERT_EQ(::pipe(to_parent), 0);
    ASSERT_EQ(::pipe(to_test), 0);
    const int status = in_child([&] {
      const pid_t leader = ::fork();
      if (leader == 0) {
        ::setpgid(0, 0);
        if (kind == Member::ignoring) ::signal(SIGTERM, SIG_IGN);  // the member too
        const pid_t member = ::fork();
        if (member == 0) {
          if (kind == Member::stopped) ::raise(SIGSTOP);
          for (;;) ::pause();
        }
        int member_status = 0;
        if (kind == Member::stopped) ::waitpid(member, &member_status, WUNTRACED);
        const pid_t both[2] = {::getpid(), member};
        if (::write(to_parent[1], both, sizeof both) != sizeof both) ::_exit(4);
        for (;;) ::pause();
      }
      ::setpgid(leader, leader);
      pid_t both[2];
      if (::read(to_parent[0], both, sizeof both) != sizeof both) ::_exit(4);
      if (::write(to_test[1], both, sizeof both) != sizeof both) ::_exit(4);
      interrupt::Watch watch;
      watch.kill_group(leader);
      ::raise(SIGTERM);
      ::_exit(3);
    });
    ::close(to_parent[0]);
    ::close(to_parent[1]);
    ::close(to_test[1]);
    pid_t both[2] = {0, 0};
    const ssize_t got = ::read(to_test[0], both, sizeof both);
    ::close(to_test[0]);
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof both)) << describe(status);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << describe(status);
    for (const pid_t pid : both) {
      EXPECT_TRUE(gone_within(pid, std::chrono::seconds(10))) << static_cast<int>(kind) << ": " << pid;
      if (!gone(pid)) ::kill(pid, SIGKILL);
    }
  }
}

}  // namespace
