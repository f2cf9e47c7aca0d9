// The tables of the escape against Unicode's own data files, where they are
// installed (Debian's unicode-data: /usr/share/unicode): the generator that
// writes them from the data (scripts/unicode-tables --check) finds them up
// to date. Where the data or python is missing, or the data is of another
// version, the tests say so and skip.
#include "platform/text/unicode_tables.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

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
                            std::span<const u::Range>(u::kSpaces)}) {
    expect_sorted(table, first, "range");
    for (std::size_t i = 1; i < table.size(); ++i) EXPECT_LT(table[i - 1].last, table[i].first) << i;
  }
  for (const auto& table : {std::span<const u::ScriptRange>(u::kViramas), std::span<const u::ScriptRange>(u::kScripts),
                            std::span<const u::ScriptRange>(u::kJoining)}) {
    expect_sorted(table, last, "script range");
    for (std::size_t i = 1; i < table.size(); ++i) EXPECT_LT(table[i - 1].last, table[i].first) << i;
  }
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

}  // namespace
