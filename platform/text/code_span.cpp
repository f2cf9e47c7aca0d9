#include "platform/text/code_span.hpp"

#include <algorithm>

#include "platform/text/escape.hpp"

namespace text {
namespace {

std::size_t longest_backtick_run(std::string_view s) {
  std::size_t longest = 0;
  std::size_t run = 0;
  for (const char c : s) {
    run = c == '`' ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

bool needs_padding(std::string_view s) {
  // Two backticks alone are no span: they would pair with a later pair.
  if (s.empty()) return true;
  if (s.front() == '`' || s.back() == '`') return true;
  // A span that starts and ends with a blank loses one at each end, unless
  // it is blanks only.
  return s.front() == ' ' && s.back() == ' ' && s.find_first_not_of(' ') != std::string_view::npos;
}

void append_span(std::string& out, std::string_view s) {
  const std::size_t fence = longest_backtick_run(s) + 1;
  const bool pad = needs_padding(s);
  out.append(fence, '`');
  if (pad) out.push_back(' ');
  out.append(s);
  if (pad) out.push_back(' ');
  out.append(fence, '`');
}

}  // namespace

void append_code_span(std::string& out, std::string_view s) {
  if (!has_controls(s)) {
    append_span(out, s);
    return;
  }
  append_span(out, escape_controls(s));
}

std::string code_span(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 4);
  append_code_span(out, s);
  return out;
}

}  // namespace text
