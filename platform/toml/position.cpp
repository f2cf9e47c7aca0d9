#include "platform/toml/position.hpp"

#include <string>

namespace tomlio {

error::Error error_at(std::string_view text, std::size_t at, std::string_view reason) {
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < at && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      ++column;
    }
  }
  return error::Error(std::string(reason) + " at line " + std::to_string(line) + ", column " + std::to_string(column));
}

}  // namespace tomlio
