// Small text helpers of the document code: white space (ASCII) trimming and
// line splitting.
#pragma once

#include <string_view>
#include <vector>

namespace cli::docs {

bool is_blank_char(char c);
bool is_blank(std::string_view text);  // nothing but white space (or empty)
std::string_view trim_left(std::string_view text);
std::string_view trim_right(std::string_view text);
std::string_view trim(std::string_view text);

// The lines of a text, each without its line feed and without a carriage
// return before it; a text ending in a line feed has no empty last line.
std::vector<std::string_view> split_lines(std::string_view text);

// The names of a document's sections, in order: the text after "## " of
// every line that starts with "## " in its first column, trimmed.
std::vector<std::string_view> section_names(std::string_view text);

}  // namespace cli::docs
