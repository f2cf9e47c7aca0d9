// When help pages and usage errors are coloured.
#include <gtest/gtest.h>

#include "cli/colour.hpp"

namespace cli {
namespace {

// Read together, the rows fix an order of precedence: CLICOLOR_FORCE set to anything but "0"
// colours even a pipe and beats NO_COLOR and a dumb TERM. A non-empty NO_COLOR or CLICOLOR=0 turns
// colour off. Otherwise a terminal needs a TERM other than "dumb" or a set CI, and a pipe is
// coloured only with CLICOLOR=1 plus CI.
TEST(Colour, DecisionFollowsTheEnvironment) {
  // Unset differs from set-but-empty here: an empty NO_COLOR still leaves colour on.
  const std::nullopt_t unset = std::nullopt;
  const struct {
    const char* what;
    ColourEnv env;  // NO_COLOR, CLICOLOR, CLICOLOR_FORCE, TERM, CI
    // Whether the output stream is a terminal.
    bool terminal;
    bool colour;
  } cases[] = {
      {"terminal with a TERM", {unset, unset, unset, "xterm-256color", unset}, true, true},
      {"pipe", {unset, unset, unset, "xterm-256color", unset}, false, false},
      {"terminal without TERM", {unset, unset, unset, unset, unset}, true, false},
      {"terminal without TERM in CI", {unset, unset, unset, unset, "true"}, true, true},
      {"dumb terminal", {unset, unset, unset, "dumb", unset}, true, false},
      {"NO_COLOR", {"1", unset, unset, "xterm", unset}, true, false},
      {"empty NO_COLOR is no request", {"", unset, unset, "xterm", unset}, true, true},
      {"CLICOLOR=0", {unset, "0", unset, "xterm", unset}, true, false},
      {"CLICOLOR=1 on a pipe", {unset, "1", unset, "xterm", unset}, false, false},
      {"CLICOLOR=1 on a pipe in CI", {unset, "1", unset, unset, "1"}, false, true},
      {"CI alone on a pipe", {unset, unset, unset, unset, "1"}, false, false},
      {"CLICOLOR_FORCE on a pipe", {unset, unset, "1", unset, unset}, false, true},
      {"CLICOLOR_FORCE over NO_COLOR", {"1", unset, "1", "dumb", unset}, false, true},
      {"CLICOLOR_FORCE=0 forces nothing", {unset, unset, "0", unset, unset}, false, false},
      {"CLICOLOR_FORCE=0 on a terminal", {unset, unset, "0", "xterm", unset}, true, true},
  };
  // The row's name goes into the failure message so a failing case can be told apart.
  for (const auto& c : cases) EXPECT_EQ(colour_enabled(c.env, c.terminal), c.colour) << c.what;
}

}  // namespace
}  // namespace cli
