// Text shown as one Markdown code span. A file name may hold backticks and
// line breaks; put between single backticks as it stands, a backtick in it
// would end the span early and a line break would start a line of its own
// (a heading, a list item, an instruction to whoever reads the text). The
// text is written with its control characters escaped (so no line break is
// left), between fences of one backtick more than its longest run of
// backticks, with a blank inside each fence where CommonMark would otherwise
// read the text differently: when it starts or ends with a backtick, or both
// starts and ends with a blank (one of which CommonMark takes away).
#pragma once

#include <string>
#include <string_view>

namespace text {

// Appends `s` to `out` as one code span.
void append_code_span(std::string& out, std::string_view s);

// `s` as one code span.
std::string code_span(std::string_view s);

}  // namespace text
