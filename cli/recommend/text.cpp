/*
 * Fits text into scorecard columns by counting UTF-8 characters: every byte that is not a
 * continuation byte counts as one. left and right add blanks before or after the text up to a
 * width counted in characters.
 */
#include "cli/recommend/text.hpp"

#include <algorithm>

namespace cli::recommend {

namespace {

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::string blanks(std::string_view text, std::size_t width) {
  const std::size_t n = characters(text);
  // Text already as wide as the width or wider gets no blanks and is never shortened.
  return std::string(width > n ? width - n : 0, ' ');
}

}  // namespace

std::size_t characters(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return !continuation(c); }));
}

std::string left(std::string_view text, std::size_t width) { return std::string(text) + blanks(text, width); }

std::string right(std::string_view text, std::size_t width) { return blanks(text, width) + std::string(text); }

}  // namespace cli::recommend
