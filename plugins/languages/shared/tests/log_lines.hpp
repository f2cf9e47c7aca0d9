// What a plugin's operation writes to the diagnostic log while it runs, as
// the messages of its lines, each with its line feed, without their time
// stamps.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace shared_test {

template <class Run>
std::string logged_while(Run run) {
  ::testing::internal::CaptureStderr();
  run();
  const std::string err = ::testing::internal::GetCapturedStderr();
  std::string messages;
  for (size_t start = 0; start < err.size();) {
    const size_t end = std::min(err.find('\n', start), err.size() - 1);
    const size_t stamp = err.find("] ", start);
    const size_t text = stamp < end ? stamp + 2 : start;
    messages.append(err, text, end + 1 - text);
    start = end + 1;
  }
  return messages;
}

}  // namespace shared_test
