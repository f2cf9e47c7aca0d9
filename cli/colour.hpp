// Whether the help pages and usage errors are coloured.
//
// The decision, for one output stream:
//   1. CLICOLOR_FORCE set to anything but "" or "0": colour, even into a pipe;
//   2. NO_COLOR set to anything but "": no colour;
//   3. CLICOLOR set to "0": no colour;
//   4. TERM set to "dumb": no colour;
//   5. the stream is a terminal, and TERM is set or CI is set: colour;
//   6. CI is set and CLICOLOR is set to anything but "" or "0" (CI log
//      viewers show colours though the stream is a pipe): colour;
//   7. otherwise no colour.
#pragma once

#include <optional>
#include <string>

namespace cli {

// The variables the decision reads; an unset variable has no value.
struct ColourEnv {
  std::optional<std::string> no_color;
  std::optional<std::string> clicolor;
  std::optional<std::string> clicolor_force;
  std::optional<std::string> term;
  std::optional<std::string> ci;
};

ColourEnv read_colour_env();
bool colour_enabled(const ColourEnv& env, bool is_terminal);
// The decision for a file descriptor of this process (1 or 2).
bool colour_enabled_for(int fd);

}  // namespace cli
