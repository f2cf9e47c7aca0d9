// A second process that exchanges two names of a tree over and over, for a
// test of what a run makes of a file or folder swapped for a link while it
// works (each swap atomic: RENAME_EXCHANGE, so both names are always there).
//
//   e2e::Exchanger exchanger(tree / "out", tree / "swap");
//   ASSERT_TRUE(exchanger.started());
//   … runs …
//   exchanger.stop();
#pragma once

#include <sys/types.h>

#include <filesystem>

namespace e2e {

class Exchanger {
 public:
  // Starts the loop in a child process.
  Exchanger(const std::filesystem::path& a, const std::filesystem::path& b);
  // Stops it, as `stop`.
  ~Exchanger();
  Exchanger(const Exchanger&) = delete;
  Exchanger& operator=(const Exchanger&) = delete;

  bool started() const { return pid_ > 0; }
  // Ends the loop (the child killed and reaped), leaving the two names
  // swapped or not.
  void stop();

 private:
  pid_t pid_ = -1;
};

}  // namespace e2e
