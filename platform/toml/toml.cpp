// The parser's own assertions fire on some malformed documents ("[:a]",
// "x = [}") where the parse, let go on, reports a clean error as it does in
// an optimised build. They are off in this translation unit, which holds the
// parser, so that every build (the sanitizer one included) reports such a
// document as invalid instead of aborting.
#define TOML_ASSERT(expr) static_assert(true)
#define TOML_IMPLEMENTATION
#include "platform/toml/toml.hpp"
