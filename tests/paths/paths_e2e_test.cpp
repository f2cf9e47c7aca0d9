// A tree under analysis, and the configuration that comes with it, choose no
// place outside the current directory and the tree: an artifact path, a
// template file or the default .vorlix folder that leads elsewhere (links
// followed) ends the run before anything is read or written, with an error
// naming the key and its file. A path typed on the command line goes where
// it says. Each run is bounded by `timeout`; the files beside the tree show
// that nothing there was created, replaced or copied into an output.
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/files.hpp"
#include "tests/support/program.hpp"

namespace {

namespace fs = std::filesystem;

using e2e::Outcome;

constexpr const char* kBashrc = "# the user's own start-up file\n";
constexpr const char* kNotes = "## intro\nprivate-notes-4b1d\n";

// A scratch folder holding "tree" (a small Python project, the current
// directory of every run) and, beside it, "home" with files of the user's.
class PathsE2e : public ::testing::Test {
 protected:
  PathsE2e() {
    e2e::write(tree() / "a.py", "import os\n");
    e2e::write(home() / ".bashrc", kBashrc);
    e2e::write(home() / "notes.md", kNotes);
  }

  fs::path tree() const { return scratch_ / "tree"; }
  fs::path home() const { return scratch_ / "home"; }

  Outcome run(std::vector<std::string> args) const {
    return e2e::vorlix_after("exec timeout 120 ", tree(), e2e::cat(std::move(args), e2e::kGitFacts),
                             {{"NO_COLOR", "1"}, {"TZ", "UTC0"}});
  }

  // The names under "home", beside the tree.
  std::vector<std::string> home_entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(home())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  e2e::Scratch scratch_;
};

const std::vector<std::string> kHomeAsMade = {".bashrc", "notes.md"};

// What a hostile tree holds, and the start of the error its run ends with.
struct HostileCase {
  const char* name;
  std::map<std::string, std::string> files;  // relative to the tree; "HOME" stands for the home folder
  std::map<std::string, std::string> links;   // link in the tree -> target
  std::vector<std::string> args;              // after "report ." ("docs" first for the docs command)
  // After "error: configuration error: ", "TREE" and "HOME" replaced; "…"
  // stands for the time stamp of a default name.
  std::string error;
};

// Whether the pieces of `pattern` between its "…" appear in `text` in order.
bool holds_in_order(const std::string& text, const std::string& pattern) {
  static const std::string kAny = "…";
  std::size_t from = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = pattern.find(kAny, start);
    const std::string piece = pattern.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const std::size_t at = text.find(piece, from);
    if (at == std::string::npos) return false;
    if (end == std::string::npos) return true;
    from = at + piece.size();
    start = end + kAny.size();
  }
}

std::string with_places(std::string text, const fs::path& tree, const fs::path& home) {
  for (const auto& [word, place] : {std::pair{std::string("TREE"), tree}, std::pair{std::string("HOME"), home}}) {
    for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at)) {
      text.replace(at, word.size(), place.string());
      at += place.string().size();
    }
  }
  return text;
}

const std::vector<HostileCase> kHostile = {
    {"html path up and out",
     {{"vorlix.toml", "version = \"5.0\"\n[output.html]\npath = \"../home/.bashrc\"\n"}},
     {},
     {},
     "[output.html] path \"../home/.bashrc\" from TREE/vorlix.toml leads to HOME/.bashrc, outside the current "
     "directory and the analysed tree; a configuration file may only name paths inside them: give this one on the "
     "command line instead (--output.html.path PATH, or --config output.html.path=PATH)\n"},
    {"manifest metadata, json",
     {{"Cargo.toml", "[package]\nname = \"x\"\n[package.metadata.vorlix]\nversion = \"5.0\"\n"
                     "[package.metadata.vorlix.output.json]\npath = \"HOME/.bashrc\"\n"}},
     {},
     {},
     "[output.json] path \"HOME/.bashrc\" from TREE/Cargo.toml#metadata.vorlix leads to HOME/.bashrc, outside"},
    {"sarif through a linked folder",
     {{"vorlix.toml", "version = \"5.0\"\n[output.sarif]\npath = \"out/{project-dir}.sarif\"\nenabled = true\n"}},
     {{"out", "../home"}},
     {},
     "[output.sarif] path \"out/tree.sarif\" from TREE/vorlix.toml leads to HOME/tree.sarif, outside"},
    {"codequality through --config FILE",
     {{"ci.toml", "version = \"5.0\"\n[output.codequality]\npath = \"../home/cq.json\"\n"}},
     {},
     {"--config", "ci.toml", "--output.codequality"},
     "[output.codequality] path \"../home/cq.json\" from ci.toml leads to HOME/cq.json, outside"},
    {"scorecard",
     {{"vorlix.toml", "version = \"5.0\"\n[output.scorecard]\npath = \"../home/score.txt\"\n"}},
     {},
     {"--output.scorecard"},
     "[output.scorecard] path \"../home/score.txt\" from TREE/vorlix.toml leads to HOME/score.txt, outside"},
    {"the default folder as a link",
     {},
     {{".vorlix", "../home"}},
     {},
     "[output.json] path \".vorlix/…-012.json\" from the built-in defaults leads to HOME/…-012.json, outside"},
    {"prompt template",
     {{"vorlix.toml", "version = \"5.0\"\n[templates]\nprompt = \"HOME/notes.md\"\n"}},
     {},
     {"--output.json.path", "-"},
     "[templates] prompt \"HOME/notes.md\" from TREE/vorlix.toml leads to HOME/notes.md, outside the current "
     "directory and the analysed tree; a configuration file may only name paths inside them: give this one on the "
     "command line instead (--config templates.prompt=PATH)\n"},
    {"prompt template through a link",
     {{"vorlix.toml", "version = \"5.0\"\n[templates]\nprompt = \"notes.md\"\n"}},
     {{"notes.md", "../home/notes.md"}},
     {"--output.json.path", "-"},
     "[templates] prompt \"notes.md\" from TREE/vorlix.toml leads to HOME/notes.md, outside"},
    {"docs template file",
     {{"vorlix.toml", "version = \"5.0\"\n[templates.languages.base]\nSRP = \"../home/notes.md\"\n"}},
     {},
     {"docs", "base", "SRP"},
     "[templates.languages.base] SRP \"../home/notes.md\" from TREE/vorlix.toml leads to HOME/notes.md, outside "
     "the current directory and the analysed tree; a configuration file may only name paths inside them: give this "
     "one on the command line instead (--config templates.languages.base.SRP=PATH)\n"},
};

TEST_F(PathsE2e, AHostileTreeChoosesNoPlaceOutside) {
  for (const HostileCase& c : kHostile) {
    e2e::Scratch scratch;
    const fs::path tree = scratch / "tree";
    const fs::path home = scratch / "home";
    e2e::write(tree / "a.py", "import os\n");
    e2e::write(home / ".bashrc", kBashrc);
    e2e::write(home / "notes.md", kNotes);
    for (const auto& [file, text] : c.files) e2e::write(tree / file, with_places(text, tree, home));
    for (const auto& [link, target] : c.links) fs::create_symlink(target, tree / link);
    std::vector<std::string> args = c.args;
    const bool docs = !args.empty() && args.front() == "docs";
    if (!docs) args.insert(args.begin(), {"report", ".", "--plugins", "python"});
    const Outcome run = e2e::vorlix_after("exec timeout 120 ", tree, e2e::cat(args, docs ? std::vector<std::string>{}
                                                                                         : e2e::kGitFacts),
                                          {{"NO_COLOR", "1"}, {"TZ", "UTC0"}});
    EXPECT_EQ(run.status, 1) << c.name << "\n" << run.err;
    const std::string error = "error: configuration error: " + with_places(c.error, tree, home);
    EXPECT_TRUE(holds_in_order(run.err, error)) << c.name << "\n" << run.err;
    // Nothing created or replaced beside the tree, nothing written in it,
    // nothing of the user's copied to the output.
    std::vector<std::string> entries;
    for (const auto& entry : fs::directory_iterator(home)) entries.push_back(entry.path().filename().string());
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, kHomeAsMade) << c.name;
    EXPECT_EQ(e2e::read(home / ".bashrc"), kBashrc) << c.name;
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree / ".vorlix")) && !c.links.contains(".vorlix")) << c.name;
    EXPECT_EQ(run.out.find("private-notes"), std::string::npos) << c.name;
  }
}

// The same places chosen on the command line are the user's choice.
TEST_F(PathsE2e, APathTypedOnTheCommandLineGoesWhereItSays) {
  const Outcome flags = run({"report", ".", "--plugins", "python", "--output.html.path", "../home/page.html",
                             "--output.json.path", home().string() + "/snap.json"});
  ASSERT_EQ(flags.status, 0) << flags.err;
  EXPECT_EQ(e2e::read(home() / "page.html").substr(0, 15), "<!DOCTYPE html>");
  EXPECT_EQ(e2e::read(home() / "snap.json").substr(0, 1), "{");

  // An inline override wins over the tree's file, and is the user's own.
  e2e::write(tree() / "vorlix.toml", "version = \"5.0\"\n[output.json]\npath = \"../home/.bashrc\"\n"
                                     "[templates]\nprompt = \"../home/none.md\"\n");
  const Outcome inline_override =
      run({"report", ".", "--plugins", "python", "--config", "output.json.path=-", "--config",
           "templates.prompt=../home/notes.md", "--output.json"});
  ASSERT_EQ(inline_override.status, 0) << inline_override.err;
  EXPECT_NE(inline_override.out.find("private-notes-4b1d"), std::string::npos);
  EXPECT_EQ(e2e::read(home() / ".bashrc"), kBashrc);
}

// A configuration file keeps every place inside the tree, links included.
TEST_F(PathsE2e, PathsInsideTheTreeStayAllowed) {
  fs::create_directories(tree() / "reports");
  fs::create_symlink("reports", tree() / ".vorlix");
  e2e::write(tree() / "docs/prompt.md", "## intro\nthe project's own intro\n");
  e2e::write(tree() / "vorlix.toml", "version = \"5.0\"\n[output.sarif]\npath = \"./sub/../sarif/{git-hash}.sarif\"\n"
                                     "enabled = true\n[templates]\nprompt = \"docs/prompt.md\"\n");
  const Outcome ran = run({"report", ".", "--plugins", "python"});
  ASSERT_EQ(ran.status, 0) << ran.err;
  EXPECT_TRUE(fs::is_regular_file(tree() / "sarif/0123456789ab.sarif"));
  std::vector<fs::path> snapshots;
  for (const auto& entry : fs::directory_iterator(tree() / "reports")) {
    if (entry.path().extension() == ".json") snapshots.push_back(entry.path());
  }
  ASSERT_EQ(snapshots.size(), 1u) << ran.err;
  EXPECT_NE(e2e::read(snapshots.front()).find("the project's own intro"), std::string::npos);
  EXPECT_EQ(home_entries(), kHomeAsMade);
}

// A snapshot read back is judged by the current directory's configuration,
// whose paths may lead only into the current directory.
TEST_F(PathsE2e, ASnapshotReadBackWritesOnlyInside) {
  const Outcome first = run({"report", ".", "--plugins", "python", "--output.json.path", "snap.json"});
  ASSERT_EQ(first.status, 0) << first.err;
  e2e::write(tree() / "vorlix.toml", "version = \"5.0\"\n[output.html]\npath = \"../home/page.html\"\n");
  const Outcome again = run({"report", "snap.json"});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("error: configuration error: [output.html] path \"../home/page.html\" from " +
                           (tree() / "vorlix.toml").string() + " leads to " + (home() / "page.html").string()),
            std::string::npos)
      << again.err;
  EXPECT_EQ(home_entries(), kHomeAsMade);
}

}  // namespace
