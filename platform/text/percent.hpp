// A byte written as "%" and two upper-case hexadecimal digits, as URIs and
// recorded paths write a byte they do not hold as it is.
#pragma once

#include <string>

namespace text {

inline void append_percent_escape(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out.push_back('%');
  out.push_back(kHex[byte >> 4]);
  out.push_back(kHex[byte & 15]);
}

}  // namespace text
