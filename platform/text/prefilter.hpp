// Quick looks that keep most characters from a search of a Unicode table:
// which bytes start the UTF-8 form of a table's characters, which blocks of
// 256 code points hold one, which code points of the Basic Multilingual
// Plane are one. The escape of texts shown to people
// (platform/text) and the JSON writer (platform/json/writer.cpp) decode and
// search only the characters that pass them.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/text/unicode_tables.hpp"

namespace text {

// The first byte of the UTF-8 form of `cp`, a code point above U+007F.
constexpr unsigned lead_byte(char32_t cp) {
  if (cp < 0x800) return 0xC0 | (cp >> 6);
  if (cp < 0x10000) return 0xE0 | (cp >> 12);
  return 0xF0 | (cp >> 18);
}

using LeadBytes = std::array<bool, 256>;

// The bytes that start the UTF-8 form of some character of `ranges` (each
// above U+007F).
constexpr LeadBytes lead_bytes(std::span<const unicode::Range> ranges) {
  LeadBytes t{};
  for (const auto& r : ranges) {
    for (unsigned b = lead_byte(r.first); b <= lead_byte(r.last); ++b) t[b] = true;
  }
  return t;
}

// The bytes that may start a hidden character (is_hidden, escape.hpp).
inline constexpr LeadBytes kHiddenLeadBytes = lead_bytes(unicode::kHidden);

// One bit per block of 256 code points.
using BlockBits = std::array<std::uint64_t, 0x110000 / 256 / 64>;

// The blocks that hold some character of `ranges`.
constexpr BlockBits blocks_of(std::span<const unicode::Range> ranges) {
  BlockBits bits{};
  for (const auto& r : ranges) {
    for (char32_t block = r.first >> 8; block <= r.last >> 8; ++block) bits[block / 64] |= std::uint64_t{1} << (block % 64);
  }
  return bits;
}

// Whether the block of `cp` (at most U+10FFFF) is one of `blocks`.
constexpr bool in_blocks(const BlockBits& blocks, char32_t cp) { return (blocks[(cp >> 8) / 64] >> ((cp >> 8) % 64) & 1) != 0; }

// One bit per code point of the Basic Multilingual Plane: where characters
// of a table are common (marks in Arabic or Devanagari text), a look that
// needs no search.
using BmpBits = std::array<std::uint64_t, 0x10000 / 64>;

// The code points of `ranges` below U+10000.
constexpr BmpBits bmp_bits_of(std::span<const unicode::Range> ranges) {
  BmpBits bits{};
  for (const auto& r : ranges) {
    for (char32_t cp = r.first; cp <= r.last && cp < 0x10000; ++cp) bits[cp / 64] |= std::uint64_t{1} << (cp % 64);
  }
  return bits;
}

// Whether `cp`, below U+10000, is one of `bits`.
constexpr bool in_bmp_bits(const BmpBits& bits, char32_t cp) { return (bits[cp / 64] >> (cp % 64) & 1) != 0; }

}  // namespace text
