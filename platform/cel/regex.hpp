// The regular expressions of `matches`: compiled by RE2 within a bound of
// memory, and what compiling and matching one cost in steps of a
// StepBudget. RE2's work grows with the size of the program it builds, not
// with the pattern's text: a 27-byte pattern may build a program of a
// million instructions, and a match may visit every instruction for every
// byte of the text, so both are charged by the program's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace re2 {
class RE2;
}

namespace cel::detail {

// The memory RE2 may take for one pattern: its program and the states its
// matches build. A pattern whose program does not fit is refused as too
// large; a match whose states do not fit goes on more slowly, still within
// the charge of pattern_match_steps.
inline constexpr int64_t kPatternMemory = int64_t{1} << 20;

struct CompiledPattern {
  std::shared_ptr<const re2::RE2> re;  // null when the pattern was refused
  std::string error;                   // why it was refused
  bool too_large = false;              // refused for its program's size
};

CompiledPattern compile_pattern(std::string_view pattern);

// The steps compiling `pattern` took: for a pattern compiled, by the size
// of its program (counted twice: a match may build the reverse program as
// well) and its text; for one refused as too large, what the largest
// refusal costs.
uint64_t pattern_compile_steps(const CompiledPattern& compiled, std::string_view pattern);

// The most steps compiling `pattern` may take, whatever it builds: what is
// taken before a compile runs, the rest given back once its program is
// known, so that no compile starts that the steps left cannot pay for.
uint64_t pattern_compile_reserve(std::string_view pattern);

// The memory a compiled pattern holds, about: its program in both
// directions, its text and what RE2 keeps beside them (at least a
// kilobyte, with the first states a match builds).
uint64_t pattern_memory(const CompiledPattern& compiled, std::string_view pattern);

// An upper bound of the steps a match of `re` against `text_bytes` bytes
// takes: one per instruction of the program and byte of the text (what a
// match that builds a new state at every byte, or runs without its cache of
// states, costs), and one per byte.
uint64_t pattern_match_steps(const re2::RE2& re, size_t text_bytes);

// "pattern too large: its program passes the 1048576 bytes it may take".
std::string too_large_message();

}  // namespace cel::detail
