/*
 * Checks that the test table holds each test-data file byte for byte as it is on disk, that its
 * keys are sorted, and that unknown or empty keys miss.
 */
#include "platform/embed/embed.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace embed_test {
const embed::Table& table();
}

namespace {

// Reads a file under the source root in binary mode, so its bytes compare exactly with the
// embedded ones.
std::string read(const std::string& rel) {
  std::ifstream in(std::string(VORLIX_SOURCE_DIR) + "/" + rel, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Embed, HoldsEveryFileByteForByte) {
  for (const char* rel : {"platform/embed/testdata/a.txt", "platform/embed/testdata/binary.bin"}) {
    auto data = embed_test::table().find(rel);
    ASSERT_TRUE(data.has_value()) << rel;
    EXPECT_EQ(std::string(*data), read(rel)) << rel;
  }
}

TEST(Embed, KeysAreSortedAndUnknownKeysMiss) {
  const auto entries = embed_test::table().entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_LT(entries[0].key, entries[1].key);
  EXPECT_FALSE(embed_test::table().find("platform/embed/testdata/missing").has_value());
  EXPECT_FALSE(embed_test::table().find("").has_value());
}

}  // namespace
