// The steps a wildcard pattern compiles to, shared by the matcher of one
// pattern (pattern.hpp) and the matcher of many (ranked_set.hpp).
//
// A pattern becomes a list of ops, each a state of an automaton that reads
// one character at a time: a literal, any character, a character class or a
// star read one character and move on (a star stays where it is, and may be
// left without reading); a fork leaps to the next op and to its target
// without reading, a jump to its target. Every fork and jump points forward.
// The pattern matches a text when reading all of it can reach the end of the
// list.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace globs {

enum class Flavor { glob, gitignore };

enum class OpKind : std::uint8_t { literal, any, set, star, fork, jump };

// Four bytes an op: a pattern of megabytes is held in as many words.
struct Op {
  constexpr Op() : kind(OpKind::literal), arg(0) {}
  constexpr Op(OpKind k, std::uint32_t a) : kind(k), arg(a) {}

  OpKind kind : 3;
  // literal: the character; set: index into the classes; star: 1 when it
  // may cross "/" in the gitignore flavour; fork/jump: the target op.
  std::uint32_t arg : 29;
};
// The ops and classes a pattern may have: their indices fit an op.
inline constexpr std::size_t kMostOps = std::size_t{1} << 29;

struct CharRange {
  std::uint32_t lo, hi;
};

struct CharSet {
  bool negated = false;
  std::vector<CharRange> ranges;
};

// Characters that start no valid UTF-8 sequence stand for themselves above
// the code-point range, so they never equal a decoded character.
inline constexpr std::uint32_t kRawByte = 0x110000;

// Reads the character at s[i] and advances i past it: a UTF-8 sequence when
// `utf8`, else one byte.
std::uint32_t next_char(std::string_view s, size_t& i, bool utf8);

// Whether the class holds `c`; `/` is never in a class where wildcards stop
// at it.
bool in_set(const CharSet& set, std::uint32_t c, bool slash_stops);

// A set of bytes, a bit each.
using ByteBits = std::array<std::uint64_t, 4>;
inline bool holds_byte(const ByteBits& bits, unsigned b) { return (bits[b >> 6] >> (b & 63)) & 1; }
inline void add_byte(ByteBits& bits, unsigned b) { bits[b >> 6] |= std::uint64_t{1} << (b & 63); }

// What every text the ops match holds, known from the ops alone, so that
// a text that lacks it need not be read: characters of the glob flavour
// count by their first byte, where it is one alone (ASCII, a byte of no
// valid sequence).
struct Needs {
  // Bytes it holds: those of a literal, or of a class of one byte, that no
  // fork or jump leaps over.
  ByteBits all{};
  // It holds one of these: the bytes of the class of fewest that no fork
  // or jump leaps over, among its first classes (none where there is no
  // such class).
  ByteBits one_of{};
  // Bytes it holds at least: a character for each op that reads one and
  // that no fork or jump leaps over.
  std::size_t shortest = 0;
};
Needs needs_of(const std::vector<Op>& ops, const std::vector<CharSet>& sets, Flavor flavor);

// Appends the ops of `text` to `ops` (targets counted from the start of
// `ops`) and its character classes to `sets` (indices counted likewise).
// Empty on success; else what is wrong with the pattern, and `ops` and
// `sets` are as they were.
std::string compile_ops(std::string_view text, Flavor flavor, std::vector<Op>& ops, std::vector<CharSet>& sets);

}  // namespace globs
