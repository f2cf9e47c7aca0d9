// How documents are named: loosely written names matched to base documents,
// documentation links turned into library paths, and the display names of
// languages.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cli::docs {

// The name with every character but ASCII letters and digits removed, the
// letters lower-cased: "Fan-in" and "fan_in" both give "fanin".
std::string reduce_doc_name(std::string_view name);

// Whether two names reduce to the same text.
bool doc_names_match(std::string_view a, std::string_view b);

// The ID, spelled as stored ("Fan-in", "HK"), of the first base document
// (path order) whose ID matches `name`; nothing when none does.
std::optional<std::string> canonical_base_doc_id(std::string_view name);

// The library path a documentation link points to: the text after the last
// "/plugins/", leading white space skipped, up to the first white space.
// Nothing when "/plugins/" does not occur or only white space follows it.
// ".../docs/plugins/rust/ADP.md" gives "rust/ADP.md".
std::optional<std::string> doc_rel_path(std::string_view url);

// The name of a language folder key in composed titles ("cpp" → "C++");
// an unknown key is its own name.
std::string_view language_display_name(std::string_view key);

// ASCII lower case; other bytes unchanged.
std::string ascii_lower(std::string_view text);

// Whether two texts are equal ignoring ASCII case.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

}  // namespace cli::docs
