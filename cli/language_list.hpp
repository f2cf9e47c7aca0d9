// The registered languages as one line of text for messages.
#pragma once

#include <string>

namespace cli {

// Every registered plugin's id, followed by its aliases (the non-empty
// "aliases" array of its built-in configuration) in parentheses, the entries
// sorted and joined by ", ": "c, go, md, ts (typescript, tsx)".
std::string language_list();

}  // namespace cli
