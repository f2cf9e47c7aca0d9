#include "plugins/engine/white_rows.hpp"

#include <cstring>

namespace plugins::engine {
namespace {

bool white_byte(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

WhiteRows::WhiteRows(std::string_view text) {
  before_.reserve(64);
  before_.push_back(0);
  std::uint32_t white = 0;
  const char* p = text.data();
  const char* const end = p + text.size();
  for (;;) {
    // Most rows show a character other than white space right after their
    // indentation; the rest of the row is then only searched for its end.
    const char* q = p;
    while (q != end && white_byte(*q)) ++q;
    const bool is_white = q == end || *q == '\n';
    if (is_white) ++white;
    before_.push_back(white);
    const void* feed = q == end ? nullptr : std::memchr(q, '\n', static_cast<std::size_t>(end - q));
    if (feed == nullptr) break;
    p = static_cast<const char*>(feed) + 1;
  }
}

}  // namespace plugins::engine
