// The cases of escape_cases.txt, which the report page's escape is tested
// against as well: the program's escape gives the same results.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/text/escape.hpp"
#include "platform/text/utf8.hpp"

namespace {

struct CaseLine {
  std::vector<std::string> fields;
  int line = 0;
};

std::vector<CaseLine> case_lines() {
  std::ifstream in(std::string(VORLIX_SOURCE_DIR) + "/platform/text/tests/escape_cases.txt", std::ios::binary);
  EXPECT_TRUE(in.good()) << "escape_cases.txt not found";
  std::vector<CaseLine> lines;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    CaseLine c;
    c.line = number;
    std::stringstream fields(line);
    for (std::string f; std::getline(fields, f, '\t');) c.fields.push_back(f);
    lines.push_back(std::move(c));
  }
  return lines;
}

// The text of a case: every <HEX> becomes the character U+HEX.
std::string case_text(const std::string& notation) {
  std::string out;
  std::size_t i = 0;
  while (i < notation.size()) {
    const std::size_t close = notation[i] == '<' ? notation.find('>', i) : std::string::npos;
    if (close == std::string::npos) {
      out.push_back(notation[i++]);
      continue;
    }
    text::append_utf8(out, static_cast<std::uint32_t>(std::stoul(notation.substr(i + 1, close - i - 1), nullptr, 16)));
    i = close + 1;
  }
  return out;
}

TEST(EscapeCases, KeptAndEscapedAsListed) {
  int cases = 0;
  for (const auto& c : case_lines()) {
    const auto& f = c.fields;
    if (f[0] != "keep" && f[0] != "escape") continue;
    ASSERT_EQ(f.size(), f[0] == "keep" ? 3u : 4u) << "line " << c.line;
    const std::string in = case_text(f[2]);
    const std::string want = f[0] == "keep" ? in : case_text(f[3]);
    EXPECT_EQ(text::escape_controls(in), want) << f[1] << " (line " << c.line << ")";
    EXPECT_EQ(text::has_controls(in), f[0] == "escape") << f[1];
    // The same in the quoted form and in the multi-line form, and inside a
    // longer text: what stands around a text changes nothing in it.
    EXPECT_EQ(text::quoted(in), "\"" + want + "\"") << f[1];
    if (in.find('\n') == std::string::npos) {
      EXPECT_EQ(text::escape_controls("x " + in + " y", text::kMultiLine), "x " + want + " y") << f[1];
    }
    // Escaping twice changes nothing more.
    EXPECT_EQ(text::escape_controls(want), want) << f[1];
    ++cases;
  }
  EXPECT_GT(cases, 100);
}

}  // namespace
