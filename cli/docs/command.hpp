// The `docs` command: prints the language listing, a language's catalog or
// one document to standard output. It runs no analysis; the only look at the
// project tree is language detection for the listing and for the message of
// a wrong language.
#pragma once

#include <string>
#include <string_view>

namespace cli::docs {

// The text as printed for `lang`: every "<lang>" replaced by the key (but
// for "base"), a line feed at the end when it has none, and every control
// character but its line breaks and tabs escaped (text::kMultiLine).
std::string doc_for_print(std::string_view text, std::string_view lang);

}  // namespace cli::docs
