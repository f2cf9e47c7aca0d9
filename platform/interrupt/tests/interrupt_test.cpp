#include "platform/interrupt/interrupt.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <limits.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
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

std::string whole_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs `body` in a forked process, which exits 0 if the body returns; the
// wait status.
int in_child(const std::function<void()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const rlimit no_core{0, 0};  // SIGQUIT and SIGXCPU would write one
    ::setrlimit(RLIMIT_CORE, &no_core);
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

// The signals that end the process by default, some of them: the watch
// catches each.
const int kInterrupting[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGPIPE, SIGALRM, SIGXCPU, SIGRTMIN + 1};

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

// A file named in a folder held open is removed there, also after the
// folder was moved and a link to another folder took its place.
TEST(InterruptWatch, RemovesTheFileInTheFolderHeld) {
  Folder folder;
  fs::create_directories(folder / "out");
  fs::create_directories(folder / "away");
  make_file(folder / "away/.vorlix-abcdef");
  const int status = in_child([&] {
    interrupt::Watch watch;
    const int held = ::open((folder / "out").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    make_file(folder / "out/.vorlix-abcdef");
    if (held < 0 || !watch.remove_file_at(held, ".vorlix-abcdef")) ::_exit(2);
    fs::rename(folder / "out", folder / "moved");
    fs::create_directory_symlink(folder / "away", folder / "out");
    ::raise(SIGTERM);
    ::_exit(3);
  });
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << describe(status);
  EXPECT_FALSE(fs::exists(folder / "moved/.vorlix-abcdef"));
  EXPECT_TRUE(fs::exists(folder / "away/.vorlix-abcdef"));
}

// With the handler installed for the life of the process, a signal ends it
// while no watch lives, and a watch made afterwards still undoes what it is
// told of; as the first process of a PID namespace, which the kernel spares
// a signal's default action, the process ends all the same, with 128 + n.
TEST(InterruptWatch, ASignalEndsTheProcessWhereverItComes) {
  for (const bool first_of_namespace : {false, true}) {
    for (const bool watched : {false, true}) {
      const std::string what = std::string(first_of_namespace ? "first of its PID namespace" : "any process") +
                               (watched ? ", watched" : "");
      Folder folder;
      const fs::path temp = folder / ".r.json.tmp-abcdef";
      const auto body = [&] {
        interrupt::end_by_signals();
        if (!watched) {
          ::raise(SIGTERM);
          ::_exit(3);
        }
        interrupt::Watch watch;
        make_file(temp);
        if (!watch.remove_file(temp.string())) ::_exit(2);
        ::raise(SIGTERM);
        ::_exit(3);
      };
      int status = 0;
      if (first_of_namespace) {
        status = in_child([&] {
          if (::unshare(CLONE_NEWPID) != 0) ::_exit(77);
          const int inner = in_child(body);
          ::_exit(WIFEXITED(inner) ? WEXITSTATUS(inner) : 100 + WTERMSIG(inner));
        });
        if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "no new PID namespace may be made here";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << what << ": " << describe(status);
      } else {
        status = in_child(body);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << what << ": " << describe(status);
      }
      EXPECT_FALSE(fs::exists(temp)) << what;
    }
  }
}

// The signals of the process's own faults are left alone: their handlers
// stay whatever they were.
TEST(InterruptWatch, LeavesTheFaultSignalsAlone) {
  struct sigaction before[5] {};
  const int faults[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
  for (int i = 0; i < 5; ++i) ::sigaction(faults[i], nullptr, &before[i]);
  const interrupt::Watch watch;
  for (int i = 0; i < 5; ++i) {
    struct sigaction now {};
    ::sigaction(faults[i], nullptr, &now);
    EXPECT_EQ(now.sa_handler, before[i].sa_handler) << faults[i];
  }
}

// The folder recorded is removed with all it holds (what a child wrote into
// the folder it was given), without following a link out of it; left when
// the watch forgot it. The process ends by the signal either way, and the
// file recorded beside the folder goes too. Removed at once, without a
// signal, it goes the same way.
TEST(InterruptWatch, RemovesTheFolderWithAllItHolds) {
  const struct {
    const char* what;
    std::function<void(const fs::path&, const fs::path&)> fill;  // the folder, a folder outside it
    bool forget;  // forget_folder() before the signal
  } cases[] = {
      {"empty", [](const fs::path&, const fs::path&) {}, false},
      {"files and folders",
       [](const fs::path& work, const fs::path&) {
         make_file(work / "a.json");
         fs::create_directories(work / "debug/build/x");
         make_file(work / "debug/build/x/out");
         make_file(work / "debug/.lock");
         fs::create_directories(work / "release/empty");
       },
       false},
      {"links out of it, a pipe",
       [](const fs::path& work, const fs::path& outside) {
         fs::create_directory_symlink(outside, work / "to-folder");
         fs::create_symlink(outside / "precious", work / "to-file");
         fs::create_directory(work / "sub");
         fs::create_directory_symlink(outside, work / "sub/deeper");
         ASSERT_EQ(::mkfifo((work / "pipe").c_str(), 0600), 0);
       },
       false},
      {"nested far deeper than a path can be long",
       [](const fs::path& work, const fs::path&) {
         // Made step by step from a descriptor, as a path this long cannot
         // be named whole.
         int dir = ::open(work.c_str(), O_RDONLY | O_DIRECTORY);
         for (int i = 0; i < 2000 && dir >= 0; ++i) {
           ::mkdirat(dir, "nested-folder-level", 0700);
           const int sub = ::openat(dir, "nested-folder-level", O_RDONLY | O_DIRECTORY);
           ::close(dir);
           dir = sub;
         }
         ASSERT_GE(dir, 0);
         ::close(::openat(dir, "leaf", O_WRONLY | O_CREAT, 0600));
         ::close(dir);
       },
       false},
      {"forgotten", [](const fs::path& work, const fs::path&) { make_file(work / "a.json"); }, true},
  };
  for (const auto& c : cases) {
    for (const bool now : {false, true}) {
      const std::string what = std::string(c.what) + (now ? ", at once" : "");
      Folder folder;
      const fs::path work = folder / "work-abcdef";
      const fs::path outside = folder / "outside";
      const fs::path temp = folder / ".r.json.tmp-abcdef";
      fs::create_directory(work);
      fs::create_directory(outside);
      make_file(outside / "precious");
      ASSERT_NO_FATAL_FAILURE(c.fill(work, outside)) << what;
      make_file(temp);
      const int status = in_child([&] {
        interrupt::Watch watch;
        if (!watch.remove_folder(work.string()) || !watch.remove_file(temp.string())) ::_exit(2);
        if (c.forget) watch.forget_folder();
        if (now) {
          watch.remove_folder_now();
          ::unlink(temp.c_str());
          ::_exit(0);
        }
        ::raise(SIGTERM);
        ::_exit(3);
      });
      if (now) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << what << ": " << describe(status);
      } else {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << what << ": " << describe(status);
      }
      EXPECT_EQ(fs::exists(work), c.forget) << what;
      EXPECT_FALSE(fs::exists(temp)) << what;
      EXPECT_TRUE(fs::exists(outside / "precious")) << what;
    }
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
      {"forgotten", SIGTERM,
       [](const fs::path& file) {
         interrupt::Watch watch;
         watch.remove_file(file.string());
         watch.forget_file();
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
  watch.forget_file();
  EXPECT_FALSE(watch.remove_folder(std::string(PATH_MAX, 'a')));
  EXPECT_FALSE(watch.remove_folder(std::string("a\0b", 3)));
  EXPECT_TRUE(watch.remove_folder(std::string(PATH_MAX - 1, 'a')));
  watch.forget_folder();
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

// Where the handler is to wait for the group, it removes the folder only
// once nothing of the group is left: processes that keep writing files into
// it, and one whose parent in the group is killed with it, are gone, and
// reaped (this process being their subreaper), when the process has ended;
// the folder is gone too.
TEST(InterruptWatch, WaitsForTheGroupBeforeRemovingItsFolder) {
  for (int round = 0; round < 5; ++round) {
    Folder folder;
    const fs::path work = folder / "target-abcdef";
    fs::create_directory(work);
    int to_test[2];
    ASSERT_EQ(::pipe(to_test), 0);
    constexpr int kMembers = 5;
    const int status = in_child([&] {
      ::prctl(PR_SET_CHILD_SUBREAPER, 1);
      int ready[2];
      if (::pipe(ready) != 0) ::_exit(4);
      const pid_t leader = ::fork();
      if (leader == 0) {
        ::setpgid(0, 0);
        pid_t members[kMembers];
        for (int i = 0; i < kMembers; ++i) {
          members[i] = ::fork();
          if (members[i] == 0) {
            // The last one writes from a child of its own.
            if (i == kMembers - 1 && ::fork() != 0) {
              for (;;) ::pause();
            }
            const std::string base = (work / ("w" + std::to_string(i) + "-")).string();
            for (long n = 0;; ++n) std::ofstream(base + std::to_string(n % 1000)) << n;
          }
        }
        if (::write(ready[1], members, sizeof members) != sizeof members) ::_exit(4);
        for (;;) ::pause();
      }
      ::setpgid(leader, leader);
      interrupt::Watch watch;
      {
        const interrupt::Hold hold;
        watch.remove_folder(work.string());
        watch.kill_group(leader, true);
      }
      pid_t members[kMembers + 1];
      members[0] = leader;
      if (::read(ready[0], members + 1, sizeof members - sizeof(pid_t)) != sizeof members - sizeof(pid_t)) ::_exit(4);
      if (::write(to_test[1], members, sizeof members) != sizeof members) ::_exit(4);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the writers at work
      ::raise(SIGTERM);
      ::_exit(3);
    });
    ::close(to_test[1]);
    pid_t members[kMembers + 1] = {};
    const ssize_t got = ::read(to_test[0], members, sizeof members);
    ::close(to_test[0]);
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof members)) << describe(status);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << describe(status);
    EXPECT_FALSE(fs::exists(work)) << "round " << round;
    for (const pid_t pid : members) {
      EXPECT_TRUE(::kill(pid, 0) != 0 && errno == ESRCH) << "round " << round << ": " << pid << " is left";
      ::kill(pid, SIGKILL);
    }
  }
}

// A file kept before a child ran, as the child may leave it: rewritten,
// untouched, removed, made where there was none, or replaced by something
// that is no regular file. Put back at once and, in another copy, by a
// signal (SIGTERM, SIGINT) in a watched process: the file has its bytes,
// permission bits and times back, untouched where it held its bytes still
// (same inode, no change since), and a file made where there was none is
// gone; a link or a folder that stands there is left alone. A watch that let
// the files go puts back nothing.
TEST(InterruptWatch, PutsKeptFilesBack) {
  const std::string kOriginal = "version = 3\n\n[[package]]\nname = \"p\"\n";
  const struct timespec kOld[2] = {{1'000'000'000, 5}, {1'000'000'100, 7}};
  enum class After { as_it_was, restored, gone, link, folder };
  const struct {
    const char* what;
    bool existed;
    std::function<void(const fs::path&)> child;  // what the child did to the file
    bool writes;                                 // whether that left other bytes in a regular file
    After after;
    int error;  // what put_back says
  } cases[] = {
      {"rewritten", true,
       [](const fs::path& file) { std::ofstream(file, std::ios::trunc) << "version = 4\n# longer than it was, by far\n"; },
       true, After::restored, 0},
      {"cut shorter", true, [](const fs::path& file) { std::ofstream(file, std::ios::trunc) << "v"; }, true, After::restored, 0},
      {"same length, other bytes", true,
       [&](const fs::path& file) { std::ofstream(file, std::ios::trunc) << std::string(kOriginal.size(), 'x'); },
       true, After::restored, 0},
      {"untouched", true, [](const fs::path&) {}, false, After::as_it_was, 0},
      {"removed", true, [](const fs::path& file) { fs::remove(file); }, false, After::restored, 0},
      {"made where there was none", false, [](const fs::path& file) { make_file(file); }, true, After::gone, 0},
      {"none made", false, [](const fs::path&) {}, false, After::gone, 0},
      {"a link stands there", true,
       [](const fs::path& file) {
         fs::remove(file);
         fs::create_symlink("elsewhere", file);
       },
       false, After::link, EEXIST},
      {"a folder stands where there was none", false, [](const fs::path& file) { fs::create_directory(file); },
       false, After::folder, 0},
  };
  for (const auto& c : cases) {
    for (const int way : {0, SIGTERM, SIGINT, -1}) {  // at once, by a signal, forgotten (no put back)
      const std::string what = std::string(c.what) + (way == 0 ? ", at once" : way < 0 ? ", let go" : ", by a signal");
      Folder folder;
      const fs::path file = folder / "Cargo.lock";
      struct stat before {};
      if (c.existed) {
        std::ofstream(file) << kOriginal;
        ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), kOld, 0), 0);
        ASSERT_EQ(::stat(file.c_str(), &before), 0);
      }
      const interrupt::KeptFile kept{file.c_str(), c.existed, kOriginal.data(), kOriginal.size(), 0640,
                                     {kOld[0], kOld[1]}};
      const int status = in_child([&] {
        interrupt::Watch watch;
        watch.put_back_files({&kept, 1});
        c.child(file);
        if (way == 0) ::_exit(interrupt::put_back(kept));
        if (way < 0) watch.forget_files();
        ::raise(way < 0 ? SIGTERM : way);
        ::_exit(100);
      });
      if (way == 0) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.error) << what << ": " << describe(status);
      } else {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == (way < 0 ? SIGTERM : way)) << what << ": "
                                                                                           << describe(status);
      }
      struct stat after {};
      const bool there = ::lstat(file.c_str(), &after) == 0;
      if (way < 0) {
        // As the child left it: a regular file that holds other bytes.
        if (c.writes) {
          EXPECT_TRUE(there && S_ISREG(after.st_mode) && whole_file(file) != kOriginal) << what;
        }
        continue;
      }
      switch (c.after) {
        case After::as_it_was:
          ASSERT_TRUE(there) << what;
          EXPECT_EQ(after.st_ino, before.st_ino) << what;
          EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec) << what;
          EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec) << what;
          [[fallthrough]];
        case After::restored:
          ASSERT_TRUE(there) << what;
          EXPECT_EQ(after.st_mode, S_IFREG | 0640) << what;
          EXPECT_EQ(after.st_mtim.tv_sec, kOld[1].tv_sec) << what;
          EXPECT_EQ(after.st_mtim.tv_nsec, kOld[1].tv_nsec) << what;
          if (c.after == After::restored) {
            EXPECT_EQ(after.st_atim.tv_sec, kOld[0].tv_sec) << what;
            EXPECT_EQ(after.st_atim.tv_nsec, kOld[0].tv_nsec) << what;
          }
          EXPECT_EQ(whole_file(file), kOriginal) << what;
          break;
        case After::gone:
          EXPECT_FALSE(there) << what;
          break;
        case After::link:
          EXPECT_TRUE(there && S_ISLNK(after.st_mode)) << what;
          break;
        case After::folder:
          EXPECT_TRUE(there && S_ISDIR(after.st_mode)) << what;
          break;
      }
    }
  }
}

// A child that keeps rewriting a kept file until it is killed: the handler
// puts the file back only once the child's group has ended, so the file
// ends as it was, not as the child's last write left it.
TEST(InterruptWatch, PutsAFileBackOnceTheGroupHasEnded) {
  const std::string original = "as it was\n";
  for (int round = 0; round < 5; ++round) {
    Folder folder;
    const fs::path file = folder / "Cargo.lock";
    std::ofstream(file) << original;
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    const interrupt::KeptFile kept{file.c_str(), true, original.data(), original.size(), before.st_mode & 07777,
                                   {before.st_atim, before.st_mtim}};
    const int status = in_child([&] {
      ::prctl(PR_SET_CHILD_SUBREAPER, 1);
      const pid_t writer = ::fork();
      if (writer == 0) {
        ::setpgid(0, 0);
        for (long n = 0;; ++n) std::ofstream(file, std::ios::trunc) << "rewritten " << n << std::string(4096, '.');
      }
      ::setpgid(writer, writer);
      interrupt::Watch watch;
      {
        const interrupt::Hold hold;
        watch.put_back_files({&kept, 1});
        watch.kill_group(writer, true);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the writer at work
      ::raise(SIGTERM);
      ::_exit(3);
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << describe(status);
    EXPECT_EQ(whole_file(file), original) << "round " << round;
  }
}

}  // namespace
