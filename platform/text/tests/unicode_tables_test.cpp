// The tables of the escape against Unicode's own data files, where they are
// installed (Debian's unicode-data: /usr/share/unicode): every table holds
// what the data says, of the version the tables name. Where the data is
// missing, or of another version, the test says so and skips.
#include "platform/text/unicode_tables.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace u = text::unicode;

const std::filesystem::path kUcd = "/usr/share/unicode";

// Code points as plain numbers: gtest prints them, never a char32_t.
using Points = std::set<std::uint32_t>;

std::string hex_of(char32_t cp) {
  std::ostringstream out;
  out << "U+" << std::hex << std::uppercase << static_cast<std::uint32_t>(cp);
  return out.str();
}

std::string ucd_text(const std::string& name) {
  std::ifstream in(kUcd / name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string trimmed(std::string s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Each data line of a UCD file: its code points and its fields after them.
struct UcdRecord {
  char32_t first;
  char32_t last;
  std::vector<std::string> fields;
};

std::vector<UcdRecord> ucd_records(const std::string& name) {
  std::vector<UcdRecord> out;
  std::stringstream in(ucd_text(name));
  for (std::string line; std::getline(in, line);) {
    line = trimmed(line.substr(0, line.find('#')));
    if (line.empty()) continue;
    std::vector<std::string> fields;
    std::stringstream parts(line);
    for (std::string f; std::getline(parts, f, ';');) fields.push_back(trimmed(f));
    const auto dots = fields[0].find("..");
    UcdRecord r{static_cast<char32_t>(std::stoul(fields[0].substr(0, dots), nullptr, 16)), 0, {}};
    r.last = dots == std::string::npos ? r.first
                                       : static_cast<char32_t>(std::stoul(fields[0].substr(dots + 2), nullptr, 16));
    r.fields.assign(fields.begin() + 1, fields.end());
    out.push_back(std::move(r));
  }
  return out;
}

Points ucd_property(const std::string& name, const std::string& value) {
  Points out;
  for (const auto& r : ucd_records(name)) {
    if (r.fields[0] != value) continue;
    for (char32_t cp = r.first; cp <= r.last; ++cp) out.insert(cp);
  }
  return out;
}

template <typename Range>
Points table_points(std::span<const Range> table) {
  Points out;
  for (const auto& r : table) {
    for (char32_t cp = r.first; cp <= r.last; ++cp) out.insert(cp);
  }
  return out;
}

// The tables are sorted and apart, and no two ranges of one table touch
// with the same script: the generator merged them.
template <typename Range>
void expect_sorted(std::span<const Range> table, const char* name) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_LE(table[i].first, table[i].last) << name << " " << i;
    if (i > 0) {
      EXPECT_LT(table[i - 1].last, table[i].first) << name << " " << i;
    }
  }
}

std::string installed_version() {
  const std::string head = ucd_text("DerivedCoreProperties.txt").substr(0, 200);
  const auto at = head.find("DerivedCoreProperties-");
  if (at == std::string::npos) return "";
  const auto start = at + std::string("DerivedCoreProperties-").size();
  return head.substr(start, head.find(".txt", start) - start);
}

class UnicodeTables : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kUcd / "DerivedCoreProperties.txt") || !std::filesystem::exists(kUcd / "emoji/emoji-data.txt")) {
      GTEST_SKIP() << "Unicode's data files are not installed in " << kUcd << " (Debian package unicode-data)";
    }
    if (const std::string v = installed_version(); v != u::kVersion) {
      GTEST_SKIP() << "the tables are of Unicode " << u::kVersion << ", the data installed of " << v;
    }
  }
};

TEST_F(UnicodeTables, PropertiesAsTheDataHasThem) {
  auto hidden = ucd_property("DerivedCoreProperties.txt", "Default_Ignorable_Code_Point");
  for (char32_t cp = 0x80; cp <= 0x9F; ++cp) hidden.insert(cp);
  for (char32_t cp : {0x2028, 0x2029, 0xFFF9, 0xFFFA, 0xFFFB}) hidden.insert(cp);
  EXPECT_EQ(table_points<u::Range>(u::kHidden), hidden);
  const auto pictographic = ucd_property("emoji/emoji-data.txt", "Extended_Pictographic");
  EXPECT_EQ(table_points<u::Range>(u::kPictographic), pictographic);
  auto emoji = ucd_property("emoji/emoji-data.txt", "Emoji");
  emoji.insert(pictographic.begin(), pictographic.end());
  EXPECT_EQ(table_points<u::Range>(u::kEmoji), emoji);
  EXPECT_EQ(table_points<u::Range>(u::kModifiers), ucd_property("emoji/emoji-data.txt", "Emoji_Modifier"));
  EXPECT_EQ(table_points<u::Range>(u::kIdeographs), ucd_property("PropList.txt", "Unified_Ideograph"));
  EXPECT_EQ(table_points<u::Range>(u::kSelectors), ucd_property("PropList.txt", "Variation_Selector"));
  EXPECT_EQ(table_points<u::Range>(u::kSpaces), ucd_property("PropList.txt", "White_Space"));
  auto viramas = ucd_property("IndicSyllabicCategory.txt", "Virama");
  const auto stackers = ucd_property("IndicSyllabicCategory.txt", "Invisible_Stacker");
  viramas.insert(stackers.begin(), stackers.end());
  EXPECT_EQ(table_points<u::ScriptRange>(u::kViramas), viramas);
  for (const auto& table : {std::span<const u::Range>(u::kHidden), std::span<const u::Range>(u::kPictographic),
                            std::span<const u::Range>(u::kEmoji), std::span<const u::Range>(u::kIdeographs)}) {
    expect_sorted(table, "range table");
  }
}

TEST_F(UnicodeTables, ScriptsAndJoiningTypesAsTheDataHasThem) {
  std::map<std::uint32_t, std::string> script;
  for (const auto& r : ucd_records("Scripts.txt")) {
    for (char32_t cp = r.first; cp <= r.last; ++cp) script[cp] = r.fields[0];
  }
  std::map<std::uint32_t, std::string> joining_type;
  for (const auto& r : ucd_records("extracted/DerivedJoiningType.txt")) {
    for (char32_t cp = r.first; cp <= r.last; ++cp) joining_type[cp] = r.fields[0];
  }
  const auto hidden = table_points<u::Range>(u::kHidden);
  // Each virama under its own script; each script range whole, less the
  // hidden characters; every joining letter or mark of its script.
  for (const auto& r : u::kViramas) EXPECT_EQ(script[r.first], r.script) << hex_of(r.first);
  std::set<std::string_view> scripts;
  for (const auto& r : u::kScripts) scripts.insert(r.script);
  for (const auto* name : {"Khmer", "Lao", "Myanmar", "Thai", "Mongolian", "Devanagari", "Bengali", "Malayalam", "Kannada"}) {
    EXPECT_TRUE(scripts.count(name)) << name;
  }
  Points want;
  for (const auto& [cp, s] : script) {
    if (scripts.count(s) && !hidden.count(cp)) want.insert(cp);
  }
  EXPECT_EQ(table_points<u::ScriptRange>(u::kScripts), want);
  for (const auto& r : u::kScripts) {
    for (char32_t cp = r.first; cp <= r.last; ++cp) ASSERT_EQ(script[cp], r.script) << hex_of(cp);
  }
  std::set<std::string_view> joining_scripts;
  for (const auto& r : u::kJoining) {
    joining_scripts.insert(r.script);
    for (char32_t cp = r.first; cp <= r.last; ++cp) {
      ASSERT_NE(std::string("DRLCT").find(joining_type[cp]), std::string::npos) << hex_of(cp);
      ASSERT_FALSE(hidden.count(cp)) << hex_of(cp);
      ASSERT_TRUE(script[cp] == r.script || script[cp] == "Common" || script[cp] == "Inherited") << hex_of(cp);
    }
  }
  for (const auto* name : {"Arabic", "Syriac", "Mongolian", "Nko", "Adlam", "Hanifi_Rohingya"}) EXPECT_TRUE(joining_scripts.count(name)) << name;
  const auto joining = table_points<u::ScriptRange>(u::kJoining);
  for (const auto& [cp, type] : joining_type) {
    if (type != "U" && joining_scripts.count(script[cp]) && !hidden.count(cp)) {
      EXPECT_TRUE(joining.count(cp)) << hex_of(cp);
    }
  }
  expect_sorted(std::span<const u::ScriptRange>(u::kScripts), "scripts");
  expect_sorted(std::span<const u::ScriptRange>(u::kJoining), "joining");
}

TEST_F(UnicodeTables, FlagsAreTheRecommendedTagSequences) {
  std::set<std::vector<std::uint32_t>> want;
  std::stringstream in(ucd_text("emoji/emoji-sequences.txt"));
  for (std::string line; std::getline(in, line);) {
    line = line.substr(0, line.find('#'));
    const auto semi = line.find(';');
    if (semi == std::string::npos || line.find("RGI_Emoji_Tag_Sequence", semi) == std::string::npos) continue;
    std::vector<std::uint32_t> seq;
    std::stringstream codes(line.substr(0, semi));
    for (std::string hex; codes >> hex;) seq.push_back(static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16)));
    want.insert(seq);
  }
  std::set<std::vector<std::uint32_t>> have;
  for (const auto& flag : u::kFlags) have.insert(std::vector<std::uint32_t>(std::begin(flag), std::end(flag)));
  EXPECT_EQ(have, want);
  EXPECT_EQ(want.size(), 3u);
}

}  // namespace
