/*
 * Decides whether one output stream is coloured: read_colour_env snapshots five variables,
 * colour_enabled runs the ordered checks on that snapshot, and colour_enabled_for adds isatty for
 * a descriptor.
 */
#include "cli/colour.hpp"

#include <unistd.h>

#include <cstdlib>

namespace cli {
namespace {

std::optional<std::string> env(const char* name) {
  // Unset gives no value and set-but-empty gives "", which the checks tell apart.
  if (const char* value = std::getenv(name)) return std::string(value);
  return std::nullopt;
}

// Set to something other than "" and "0".
bool switched_on(const std::optional<std::string>& v) { return v && !v->empty() && *v != "0"; }

}  // namespace

ColourEnv read_colour_env() {
  return {env("NO_COLOR"), env("CLICOLOR"), env("CLICOLOR_FORCE"), env("TERM"), env("CI")};
}

bool colour_enabled(const ColourEnv& e, bool is_terminal) {
  if (switched_on(e.clicolor_force)) return true;
  if (e.no_color && !e.no_color->empty()) return false;
  if (e.clicolor && *e.clicolor == "0") return false;
  if (e.term && *e.term == "dumb") return false;
  // A TERM set to "" still counts as set here.
  if (is_terminal && (e.term || e.ci)) return true;
  return e.ci && switched_on(e.clicolor);
}

bool colour_enabled_for(int fd) { return colour_enabled(read_colour_env(), ::isatty(fd) == 1); }

}  // namespace cli
