/*
 * Forks a child that swaps the two paths with RENAME_EXCHANGE endlessly, ignoring each result;
 * stop kills and reaps it, and the destructor calls stop.
 */
#include "tests/support/exchanger.hpp"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

namespace e2e {

Exchanger::Exchanger(const std::filesystem::path& a, const std::filesystem::path& b) {
  pid_ = ::fork();
  if (pid_ == 0) {
    while (true) ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
  }
}

Exchanger::~Exchanger() { stop(); }

void Exchanger::stop() {
  // Covers a failed fork (-1) as well as an earlier stop.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

}  // namespace e2e
