// The tables of the escape against Unicode's own data files, where they are
// installed (Debian's unicode-data: /usr/share/unicode): the generator that
// writes them from the data (scripts/unicode-tables --check) finds them up
// to date, and every sequence Unicode's files list as ordinary writing is
// shown as written. Where the data or python is missing, or the data is of
// another version, the tests say so and skip.
#include "platform/text/unicode_tables.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "platform/text/escape.hpp"
#include "platform/text/utf8.hpp"

namespace {

namespace u = text::unicode;
namespace fs = std::filesystem;

const fs::path kUcd = "/usr/share/unicode";
constexpr int kRefused = 3;  // the generator's status for missing data or data of another version

struct GeneratorRun {
  int status = -1;
  std::string output;
};

// The generator with `args`, its standard output and error together.
GeneratorRun generator(const std::string& args) {
  const std::string command =
      "python3 '" + std::string(VORLIX_SOURCE_DIR) + "/scripts/unicode-tables' " + args + " 2>&1";
  GeneratorRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

bool has_python() { return std::system("command -v python3 >/dev/null 2>&1") == 0; }

// The tables are sorted and apart: the escape searches them by halves.
template <typename Row, typename Key>
void expect_sorted(std::span<const Row> table, Key key, const char* name) {
  for (std::size_t i = 1; i < table.size(); ++i) EXPECT_LT(key(table[i - 1]), key(table[i])) << name << " " << i;
}

TEST(UnicodeTables, SortedForTheSearch) {
  const auto last = [](const auto& r) { return static_cast<std::uint64_t>(r.last); };
  const auto first = [](const auto& r) { return static_cast<std::uint64_t>(r.first); };
  for (const auto& table : {std::span<const u::Range>(u::kHidden), std::span<const u::Range>(u::kPictographic),
                            std::span<const u::Range>(u::kEmoji), std::span<const u::Range>(u::kModifiers),
                            std::span<const u::Range>(u::kIdeographs), std::span<const u::Range>(u::kSelectors),
                            std::span<const u::Range>(u::kMarks), std::span<const u::Range>(u::kQuadratControls),
                            std::span<const u::Range>(u::kJoinsNext)}) {
    expect_sorted(table, first, "range");
    for (std::size_t i = 1; i < table.size(); ++i) EXPECT_LT(table[i - 1].last, table[i].first) << i;
  }
  for (const auto& table : {std::span<const u::ScriptRange>(u::kViramas), std::span<const u::ScriptRange>(u::kScripts),
                            std::span<const u::ScriptRange>(u::kJoining)}) {
    expect_sorted(table, last, "script range");
    for (std::size_t i = 1; i < table.size(); ++i) EXPECT_LT(table[i - 1].last, table[i].first) << i;
  }
  expect_sorted(std::span<const u::Variant>(u::kVariants),
                [](const u::Variant& v) { return (static_cast<std::uint64_t>(v.base) << 21) | v.selector; }, "variants");
  expect_sorted(std::span<const u::MarkDecomposition>(u::kMarkDecompositions),
                [](const u::MarkDecomposition& d) { return d.mark; }, "mark decompositions");
  expect_sorted(std::span<const u::TrailingMarks>(u::kTrailingMarks),
                [](const u::TrailingMarks& t) { return t.base; }, "trailing marks");
}

class UnicodeData : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kUcd / "UnicodeData.txt")) {
      GTEST_SKIP() << "Unicode's data files are not installed in " << kUcd << " (Debian package unicode-data)";
    }
  }
};

// Every table as the generator writes it from the data of its version.
TEST_F(UnicodeData, TablesAreUpToDate) {
  if (!has_python()) GTEST_SKIP() << "python3 is not installed: scripts/unicode-tables cannot run";
  const GeneratorRun run = generator("--check --data '" + kUcd.string() + "'");
  if (run.status == kRefused) GTEST_SKIP() << run.output;
  EXPECT_EQ(run.status, 0) << run.output;
}

// Data of a version other than the tables' is refused before anything is
// compared or written, whatever else of it there is.
TEST(UnicodeTables, DataOfAnotherVersionIsRefused) {
  if (!has_python()) GTEST_SKIP() << "python3 is not installed: scripts/unicode-tables cannot run";
  const fs::path dir = fs::temp_directory_path() / ("vorlix-ucd-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "DerivedCoreProperties.txt") << "# DerivedCoreProperties-" << u::kVersion << ".txt\n";
  std::ofstream(dir / "PropList.txt") << "# PropList-14.0.0.txt\n";
  const GeneratorRun run = generator("--check --data '" + dir.string() + "'");
  fs::remove_all(dir);
  EXPECT_EQ(run.status, kRefused) << run.output;
  EXPECT_NE(run.output.find("PropList.txt is of Unicode 14.0.0"), std::string::npos) << run.output;
}

// The code points of a line's first field, "0023 FE0F 20E3" or a range
// "231A..231B" (each of its code points alone).
std::vector<std::string> sequences_of(const std::string& field) {
  std::vector<std::string> out;
  if (const auto dots = field.find(".."); dots != std::string::npos) {
    const auto first = std::stoul(field.substr(0, dots), nullptr, 16);
    const auto last = std::stoul(field.substr(dots + 2), nullptr, 16);
    for (auto cp = first; cp <= last; ++cp) {
      out.emplace_back();
      text::append_utf8(out.back(), static_cast<std::uint32_t>(cp));
    }
    return out;
  }
  std::string seq;
  std::stringstream codes(field);
  for (std::string hex; codes >> hex;) text::append_utf8(seq, static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16)));
  out.push_back(seq);
  return out;
}

// Every sequence of Unicode's emoji files and of its standardized variants
// is ordinary writing: shown as written, alone and among words.
TEST_F(UnicodeData, EverySequenceUnicodeListsIsShownAsWritten) {
  std::string head;
  std::getline(std::ifstream(kUcd / "StandardizedVariants.txt"), head);
  if (head != "# StandardizedVariants-" + std::string(u::kVersion) + ".txt") {
    GTEST_SKIP() << "the data installed is not of Unicode " << u::kVersion << ": " << head;
  }
  int sequences = 0;
  for (const char* name : {"StandardizedVariants.txt", "emoji/emoji-sequences.txt", "emoji/emoji-zwj-sequences.txt",
                           "emoji/emoji-variation-sequences.txt"}) {
    std::ifstream in(kUcd / name, std::ios::binary);
    ASSERT_TRUE(in.good()) << name;
    for (std::string line; std::getline(in, line);) {
      line = line.substr(0, line.find('#'));
      const auto semi = line.find(';');
      if (semi == std::string::npos) continue;
      for (const std::string& seq : sequences_of(line.substr(0, semi))) {
        EXPECT_EQ(text::escape_controls(seq), seq) << name << ": " << line;
        EXPECT_EQ(text::escape_controls("a " + seq + " b"), "a " + seq + " b") << name << ": " << line;
        ++sequences;
      }
    }
  }
  EXPECT_GT(sequences, 5000);
}

}  // namespace
