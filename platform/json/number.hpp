// Numbers as JSON text. A finite double is written with the shortest digits
// that read back to the same double, always with a fraction or an exponent:
// plain decimal notation when 1e-7 <= |x| < 1e21 ("3.0", "0.000001",
// "123.456"), otherwise an exponent with no "+" and no leading zeros
// ("1e21", "1.5e-7"). A double that is not finite is written as null.
#pragma once

#include <cstdint>
#include <string>

namespace jsonio {

void append_double(std::string& out, double value);
void append_unsigned(std::string& out, std::uint64_t value);
void append_signed(std::string& out, std::int64_t value);

}  // namespace jsonio
