#include "platform/text/escape.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Escape, ControlCharactersBecomeVisible) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"plain/path.py", "plain/path.py"},
      {"a\nb", "a\\nb"},
      {"a\r\nb\tc", "a\\r\\nb\\tc"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"\x1b[31mred", "\\x1b[31mred"},
      {"del\x7f", "del\\x7f"},
      {"next\xC2\x85line", "next\\u{85}line"},          // C1 NEL
      {"csi\xC2\x9b" "2J", "csi\\u{9b}2J"},              // C1 CSI
      {"\xC2\xA0nbsp \xC3\xA9", "\xC2\xA0nbsp \xC3\xA9"},  // not controls
      {"back\\slash", "back\\slash"},
      {"cut\xC2", "cut\xC2"},  // a lone lead byte is left alone
      {"raw\xff\n", "raw\xff\\n"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::escape_controls(c.in), c.out) << c.in;
    EXPECT_EQ(text::has_controls(c.in), c.in != c.out) << c.in;
  }
}

TEST(Escape, ShownPathRepairsThenEscapes) {
  EXPECT_EQ(text::shown_path(std::filesystem::path("dir/a\xff\nb.py")), "dir/a\xEF\xBF\xBD\\nb.py");
}

}  // namespace
