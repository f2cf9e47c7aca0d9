// A configuration file chooses no place outside the folder that holds it and
// the analysed tree, and the built-in defaults none outside the current
// directory and the tree: an artifact path, a template file or the default
// .vorlix folder that leads elsewhere (links followed) ends the run before
// anything is read or written, with an error naming the key, its file and
// that the path leads outside, never where. A path typed on the command
// line goes where it says.
// The runs start in the tree, in a home folder holding the checkout, and in
// "/"; each is bounded by `timeout`; the files beside the tree show that
// nothing there was created, replaced or copied into an output.
#include <climits>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process/process.hpp"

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
     "[output.html] path \"../home/.bashrc\" from TREE/vorlix.toml leads outside the analysed tree (TREE), which holds that file; a configuration file may only name paths inside the folder that holds it "
     "or the analysed tree: give this one on the command line instead (--output.html.path PATH, or --config "
     "output.html.path=PATH)\n"},
    {"manifest metadata, json",
     {{"Cargo.toml", "[package]\nname = \"x\"\n[package.metadata.vorlix]\nversion = \"5.0\"\n"
                     "[package.metadata.vorlix.output.json]\npath = \"HOME/.bashrc\"\n"}},
     {},
     {},
     "[output.json] path \"HOME/.bashrc\" from TREE/Cargo.toml#metadata.vorlix leads outside"},
    {"sarif through a linked folder",
     {{"vorlix.toml", "version = \"5.0\"\n[output.sarif]\npath = \"out/{project-dir}.sarif\"\nenabled = true\n"}},
     {{"out", "../home"}},
     {},
     "[output.sarif] path \"out/{project-dir}.sarif\" from TREE/vorlix.toml leads outside"},
    {"codequality through --config FILE",
     {{"ci.toml", "version = \"5.0\"\n[output.codequality]\npath = \"../home/cq.json\"\n"}},
     {},
     {"--config", "ci.toml", "--output.codequality"},
     "[output.codequality] path \"../home/cq.json\" from ci.toml leads outside"},
    {"scorecard",
     {{"vorlix.toml", "version = \"5.0\"\n[output.scorecard]\npath = \"../home/score.txt\"\n"}},
     {},
     {"--output.scorecard"},
     "[output.scorecard] path \"../home/score.txt\" from TREE/vorlix.toml leads outside"},
    {"the default folder as a link",
     {},
     {{".vorlix", "../home"}},
     {},
     "\".vorlix\" in the current directory (TREE) leads outside it; the built-in defaults keep their "
     "artifacts only there: remove that link, or give the path on the command line instead (--output.json.path "
     "PATH, or --config output.json.path=PATH)\n"},
    {"a NUL character",
     {{"vorlix.toml", "version = \"5.0\"\n[output.json]\npath = \"a\\u0000b.json\"\n"}},
     {},
     {},
     "[output.json] path \"a\\x00b.json\" from TREE/vorlix.toml holds a NUL character (\\x00), which no path can "
     "hold\n"},
    {"links that loop",
     {{"vorlix.toml", "version = \"5.0\"\n[output.html]\npath = \"loop/{project-dir}.html\"\n"}},
     {{"loop", "loop"}},
     {},
     "[output.html] path \"loop/{project-dir}.html\" from TREE/vorlix.toml leads nowhere (its symbolic links loop), "
     "not inside the analysed tree (TREE), which holds that file; "},
    {"prompt template",
     {{"vorlix.toml", "version = \"5.0\"\n[templates]\nprompt = \"HOME/notes.md\"\n"}},
     {},
     {"--output.json.path", "-"},
     "[templates] prompt \"HOME/notes.md\" from TREE/vorlix.toml leads outside the analysed tree (TREE), which holds that file; a configuration file may only name paths inside the folder that holds it "
     "or the analysed tree: give this one on the command line instead (--config templates.prompt=PATH)\n"},
    {"prompt template through a link",
     {{"vorlix.toml", "version = \"5.0\"\n[templates]\nprompt = \"notes.md\"\n"}},
     {{"notes.md", "../home/notes.md"}},
     {"--output.json.path", "-"},
     "[templates] prompt \"notes.md\" from TREE/vorlix.toml leads outside"},
    {"docs template file",
     {{"vorlix.toml", "version = \"5.0\"\n[templates.languages.base]\nSRP = \"../home/notes.md\"\n"}},
     {},
     {"docs", "base", "SRP"},
     "[templates.languages.base] SRP \"../home/notes.md\" from TREE/vorlix.toml leads outside the folder that holds that file (TREE); a configuration file may only name paths inside the folder that holds "
     "it or the analysed tree: give this one on the command line instead (--config "
     "templates.languages.base.SRP=PATH)\n"},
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

// A relative path of a configuration file is taken from the current
// directory. Run from elsewhere, a path that would stay in the file's folder
// leads out of it and is refused, and the error names the way that works:
// run from that folder (which then works), or type the path.
TEST_F(PathsE2e, ARelativePathRunFromElsewhereNamesTheFolderToRunFrom) {
  e2e::write(tree() / "prompt.md", "## intro\nthe project's own intro\n");
  e2e::write(tree() / "srp.md", "# SRP, ours\n");
  const std::string way = ", and a relative path is taken from the current directory (HOME): run vorlix from the "
                          "folder that holds the file (TREE), or give this path on the command line instead (";
  const struct {
    const char* toml;
    std::vector<std::string> args;
    std::string error;  // after "error: configuration error: "
  } cases[] = {
      {"[output.json]\npath = \"reports/{project-dir}.json\"\n",
       {"report", "../tree", "--plugins", "python"},
       "[output.json] path \"reports/{project-dir}.json\" from TREE/vorlix.toml leads outside the analysed tree (TREE), which holds that file; a configuration file may only name paths inside "
       "the folder that holds it or the analysed tree" +
           way + "--output.json.path PATH, or --config output.json.path=PATH)\n"},
      {"[templates]\nprompt = \"prompt.md\"\n",
       {"report", "../tree", "--plugins", "python", "--output.json.path", "-"},
       "[templates] prompt \"prompt.md\" from TREE/vorlix.toml leads outside the analysed tree (TREE), which holds that file; a configuration file may only name paths inside the folder that holds it or "
       "the analysed tree" +
           way + "--config templates.prompt=PATH)\n"},
      {"[templates.languages.base]\nSRP = \"srp.md\"\n",
       {"docs", "base", "SRP", "--config", "../tree/vorlix.toml"},
       "[templates.languages.base] SRP \"srp.md\" from ../tree/vorlix.toml leads outside the folder that holds that file (TREE); a configuration file may only name paths inside the folder that holds it or "
       "the analysed tree" +
           way + "--config templates.languages.base.SRP=PATH)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.toml);
    e2e::write(tree() / "vorlix.toml", std::string("version = \"5.0\"\n") + c.toml);
    const bool docs = c.args.front() == "docs";
    const auto from = [&](const fs::path& cwd, std::vector<std::string> args) {
      return e2e::vorlix_after("exec timeout 120 ", cwd, docs ? args : e2e::cat(args, e2e::kGitFacts),
                               {{"NO_COLOR", "1"}, {"TZ", "UTC0"}});
    };
    const Outcome elsewhere = from(home(), c.args);
    EXPECT_EQ(elsewhere.status, 1) << elsewhere.err;
    EXPECT_NE(elsewhere.err.find("error: configuration error: " + with_places(c.error, tree(), home())),
              std::string::npos)
        << elsewhere.err;
    EXPECT_EQ(home_entries(), kHomeAsMade);

    std::vector<std::string> here = c.args;
    std::replace(here.begin(), here.end(), std::string("../tree"), std::string("."));
    std::replace(here.begin(), here.end(), std::string("../tree/vorlix.toml"), std::string("vorlix.toml"));
    const Outcome in_folder = from(tree(), here);
    EXPECT_EQ(in_folder.status, 0) << in_folder.err;
  }
  EXPECT_TRUE(fs::is_regular_file(tree() / "reports/tree.json"));

  // A path that leads out from the file's folder too is not sent there.
  e2e::write(tree() / "vorlix.toml", "version = \"5.0\"\n[output.json]\npath = \"../home/.bashrc\"\n");
  const Outcome hostile = e2e::vorlix_after("exec timeout 120 ", home(),
                                            e2e::cat({"report", "../tree", "--plugins", "python"}, e2e::kGitFacts),
                                            {{"NO_COLOR", "1"}, {"TZ", "UTC0"}});
  EXPECT_EQ(hostile.status, 1);
  EXPECT_NE(hostile.err.find("or the analysed tree: give this one on the command line instead (--output.json.path "
                             "PATH, or --config output.json.path=PATH)\n"),
            std::string::npos)
      << hostile.err;
  EXPECT_EQ(e2e::read(home() / ".bashrc"), kBashrc);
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
                           (tree() / "vorlix.toml").string() + " leads outside"),
            std::string::npos)
      << again.err;
  EXPECT_EQ(home_entries(), kHomeAsMade);
}

// A refusal of a path the tree names says the path as written and that it
// leads outside, never where a link on its way leads: not the program's own
// path behind /proc/self/exe, not a folder of the user's behind a link of
// the tree. Run from the tree, from another folder and from "/".
TEST_F(PathsE2e, ARefusalNamesNoPlaceALinkLeadsTo) {
  const fs::path secret = home() / "secret-place-7f3a";
  fs::create_directories(secret);
  e2e::write(tree() / "kept-inside-9c1.json", "{}\n");
  const std::string program = fs::canonical(e2e::binary()).string();
  const struct {
    const char* name;
    std::string toml;                            // after the version line
    std::map<std::string, fs::path> links;       // in the tree -> target
    std::vector<std::string> args;               // after "report TREE --plugins python"
    const char* said;                            // in the error
  } cases[] = {
      {"the program behind /proc/self/exe", "[output.json]\npath = \"/proc/self/exe\"\n", {}, {},
       "[output.json] path \"/proc/self/exe\" from "},
      {"a folder of the user's behind a link",
       "[output.sarif]\npath = \"" + (tree() / "out/r.sarif").string() + "\"\nenabled = true\n",
       {{"out", secret}}, {}, "/out/r.sarif\" from "},
      {"the default folder as a link", "", {{".vorlix", secret}}, {}, "\".vorlix\" in the current directory"},
      {"a link to a file inside", "[output.json]\npath = \"" + (tree() / "latest.json").string() + "\"\n",
       {{"latest.json", tree() / "kept-inside-9c1.json"}}, {}, "names a symbolic link"},
      {"two artifacts, one a link", "",
       {{"latest.json", tree() / "kept-inside-9c1.json"}},
       {"--output.json.path", (tree() / "kept-inside-9c1.json").string(), "--output.html.path",
        (tree() / "latest.json").string()},
       "is a symbolic link to the file json would be written to"},
  };
  for (const fs::path& cwd : {tree(), home(), fs::path("/")}) {
    for (const auto& c : cases) {
      e2e::write(tree() / "vorlix.toml", "version = \"5.0\"\n" + c.toml);
      for (const auto& [link, target] : c.links) fs::create_symlink(target, tree() / link);
      std::vector<std::string> args = {"report", tree().string(), "--plugins", "python"};
      args.insert(args.end(), c.args.begin(), c.args.end());
      // From elsewhere than the tree, the defaults would write there.
      if (cwd != tree() && c.toml.find("[output.json]") == std::string::npos && c.args.empty()) {
        args.insert(args.end(), {"--output.json.path", "/dev/null", "--output.html.path", "/dev/null"});
      }
      const Outcome run = e2e::vorlix_after("exec timeout 120 ", cwd, e2e::cat(args, e2e::kGitFacts),
                                            {{"NO_COLOR", "1"}, {"TZ", "UTC0"}});
      const bool applies = cwd == tree() || c.links.find(".vorlix") == c.links.end();
      for (const auto& [link, target] : c.links) fs::remove(tree() / link);
      if (!applies) continue;  // the defaults keep their folder in the current directory
      EXPECT_EQ(run.status, 1) << c.name << " from " << cwd << "\n" << run.err;
      EXPECT_NE(run.err.find(c.said), std::string::npos) << c.name << " from " << cwd << "\n" << run.err;
      EXPECT_EQ(run.err.find(program), std::string::npos) << c.name << " from " << cwd << "\n" << run.err;
      EXPECT_EQ(run.err.find("secret-place"), std::string::npos) << c.name << " from " << cwd << "\n" << run.err;
      EXPECT_EQ(run.err.find("kept-inside-9c1"), run.err.find(" path " + (tree() / "kept-inside-9c1").string()))
          << c.name << " from " << cwd << "\n" << run.err;
      EXPECT_TRUE(fs::is_empty(secret)) << c.name;
    }
  }
}

// A name as long as the file system takes (255 bytes) is written, from the
// tree's configuration and from the command line alike: the temporary file
// has a short name of its own. A name or a path the system cannot take is
// refused before anything is analysed, and nothing is made for it.
TEST_F(PathsE2e, NamesAsLongAsTheSystemTakesAndNoLonger) {
  const std::string fits = std::string(250, 'n') + ".json";
  const std::string page = std::string(250, 'p') + ".html";
  e2e::write(tree() / "vorlix.toml", "version = \"5.0\"\n[output.json]\npath = \"" + fits + "\"\n");
  const Outcome written = run({"report", ".", "--plugins", "python", "--output.html.path", page});
  ASSERT_EQ(written.status, 0) << written.err;
  EXPECT_TRUE(e2e::read(tree() / fits).starts_with("{\n  \"command\": \"vorlix report")) << written.err;
  EXPECT_TRUE(e2e::read(tree() / page).starts_with("<!DOCTYPE html>"));

  const std::string deep = [] {
    std::string path;
    while (path.size() < PATH_MAX) path += "d/";
    return path + "r.json";
  }();
  const struct {
    const char* name;
    const char* toml_path;  // the configuration's json path; nothing: the defaults'
    std::vector<std::string> args;
    std::string error;  // after "error: "
  } cases[] = {
      {"a long name of the configuration's", "n256", {},
       "writing json to " + std::string(256, 'n') +
           ": File name too long (a name of 256 bytes, where the file system takes at most 255)"},
      {"a long name typed", nullptr, {"--output.html.path", std::string(256, 'p')},
       "writing html to " + std::string(256, 'p') + ": File name too long (a name of 256 bytes"},
      {"a long folder still to make", nullptr, {"--output.html.path", std::string(256, 'f') + "/r.html"},
       "writing html to " + std::string(256, 'f') + "/r.html: File name too long (a name of 256 bytes"},
      {"the page's name against a baseline", nullptr,
       {"--baseline", "snap.json", "--output.html.path", std::string(250, 'b') + ".html"},
       "writing html to " + std::string(250, 'b') + "-diff.html: File name too long (a name of 260 bytes"},
      {"a path longer than the system takes", nullptr, {"--output.json.path", deep},
       "writing json to " + deep + ": File name too long (a path of " + std::to_string(deep.size()) +
           " bytes, where the system takes at most " +
           std::to_string(PATH_MAX - 1) + ")"},
  };
  ASSERT_EQ(run({"report", ".", "--plugins", "python", "--output.json.path", "snap.json", "--output.html.path",
                 "/dev/null"})
                .status,
            0);
  for (const auto& c : cases) {
    e2e::write(tree() / "vorlix.toml",
               c.toml_path ? "version = \"5.0\"\n[output.json]\npath = \"" + std::string(256, 'n') + "\"\n"
                           : "version = \"5.0\"\n");
    std::vector<std::string> names_before;
    for (const auto& entry : fs::directory_iterator(tree())) names_before.push_back(entry.path().filename().string());
    std::vector<std::string> args = {"report", ".", "--plugins", "python", "--output.mode", "verbose"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome refused = run(args);
    EXPECT_EQ(refused.status, 1) << c.name << "\n" << refused.err;
    EXPECT_NE(refused.err.find("] error: " + c.error), std::string::npos) << c.name << "\n" << refused.err;
    EXPECT_EQ(refused.err.find("] analysed: "), std::string::npos) << c.name << "\n" << refused.err;
    std::vector<std::string> names_after;
    for (const auto& entry : fs::directory_iterator(tree())) names_after.push_back(entry.path().filename().string());
    std::sort(names_before.begin(), names_before.end());
    std::sort(names_after.begin(), names_after.end());
    EXPECT_EQ(names_after, names_before) << c.name;
  }
}

// Every file below `top` with its text and time of last change.
std::map<std::string, std::pair<std::string, fs::file_time_type>> files_below(const fs::path& top) {
  std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
  for (const auto& entry : fs::recursive_directory_iterator(top)) {
    if (!entry.is_regular_file()) continue;
    files[fs::relative(entry.path(), top).string()] = {e2e::read(entry.path()), fs::last_write_time(entry.path())};
  }
  return files;
}

// A checkout's configuration that names a place in a home folder, run as a
// reviewer runs it: from that home folder (`cd ~ && vorlix report
// reviews/pr`), and from "/" on the checkout by its absolute path.
struct OutsideCase {
  const char* name;
  // Relative to the checkout; "@PR@", "@HOME@" and "@UP@" as below.
  std::map<std::string, std::string> files;
  std::map<std::string, std::string> links;  // link in the checkout -> target
  std::vector<std::string> args;             // after the checkout's path
  std::string error;                         // after "error: configuration error: "; "@PR@", "@HOME@" replaced
};

std::string with_home(std::string text, const fs::path& home, const fs::path& pr, const std::string& up) {
  for (const auto& [word, place] :
       {std::pair{std::string("@PR@"), pr.string()}, std::pair{std::string("@HOME@"), home.string()},
        std::pair{std::string("@UP@"), up}}) {
    for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at)) {
      text.replace(at, word.size(), place);
      at += place.size();
    }
  }
  return text;
}

// "@PR@" stands for the checkout, "@HOME@" for the home folder and "@UP@"
// for the way from the current directory to the home folder:
// "" from the home folder itself, the home folder without its leading "/"
// and with a "/" after it from "/".
const std::vector<OutsideCase> kFromOutside = {
    {"json path into the home folder",
     {{"vorlix.toml", "version = \"5.0\"\n[output.json]\npath = \"@UP@.bashrc\"\n"}},
     {},
     {},
     "[output.json] path \"@UP@.bashrc\" from @PR@/vorlix.toml leads outside the analysed tree (@PR@), which holds that file; "},
    {"prompt template from the home folder",
     {{"vorlix.toml", "version = \"5.0\"\n[templates]\nprompt = \"@UP@notes.md\"\n"}},
     {},
     {},
     "[templates] prompt \"@UP@notes.md\" from @PR@/vorlix.toml leads outside the analysed tree (@PR@), which holds that file; "},
    {"manifest metadata",
     {{"Cargo.toml",
       "[package]\nname = \"pr\"\n[package.metadata.vorlix]\nversion = \"5.0\"\n"
       "[package.metadata.vorlix.output.html]\npath = \"@UP@{project-dir}.html\"\n"}},
     {},
     {},
     "[output.html] path \"@UP@{project-dir}.html\" from @PR@/Cargo.toml#metadata.vorlix leads outside"},
    {"the file handed over with --config",
     {{"ci/ci.toml", "version = \"5.0\"\n[output.sarif]\npath = \"@UP@scan.sarif\"\n"}},
     {},
     {"--config", "@PR@/ci/ci.toml", "--output.sarif"},
     "[output.sarif] path \"@UP@scan.sarif\" from @PR@/ci/ci.toml leads outside the folder that holds that file (@PR@/ci) and the analysed tree (@PR@); "},
    // The checkout's file is a link to one in the home folder: it is not
    // read, and the refusal names the link alone.
    {"a linked configuration file",
     {{"../mine.toml", "version = \"5.0\"\n[output.json]\npath = \"@UP@report.json\"\n"}},
     {{"vorlix.toml", "../mine.toml"}},
     {},
     "@PR@/vorlix.toml leads outside the analysed tree or to a file the system makes (under /proc, /dev or /sys); a "
     "configuration file of the tree is read only where it leads to a file inside it\n"},
};

class FromOutside : public ::testing::Test {
 protected:
  // The home folder "home" with the user's files and the checkout
  // "home/reviews/pr", a small Python project.
  FromOutside() {
    e2e::write(home() / ".bashrc", kBashrc);
    e2e::write(home() / "notes.md", kNotes);
    e2e::write(pr() / "a.py", "import os\n");
  }
  fs::path home() const { return scratch_ / "home"; }
  fs::path pr() const { return scratch_ / "home/reviews/pr"; }

  // The cases from `cwd` ("HOME" or "/"); the checkout is passed as
  // "reviews/pr" from the home folder, by its absolute path from "/".
  void run_cases(const fs::path& cwd, const std::string& up, const std::string& input) {
    for (const OutsideCase& c : kFromOutside) {
      fs::remove_all(pr());
      e2e::write(pr() / "a.py", "import os\n");
      for (const auto& [file, text] : c.files) e2e::write(pr() / file, with_home(text, home(), pr(), up));
      for (const auto& [link, target] : c.links) fs::create_symlink(target, pr() / link);
      const auto before = files_below(home());
      std::vector<std::string> args = {"report", input, "--plugins", "python"};
      for (const std::string& arg : c.args) args.push_back(with_home(arg, home(), pr(), up));
      // The snapshot and the page go nowhere unless the case judges their
      // paths: never into "/.vorlix".
      for (const char* kind : {"json", "html"}) {
        const bool judged = std::any_of(c.files.begin(), c.files.end(), [&](const auto& file) {
          return file.second.find(std::string("output.") + kind + "]") != std::string::npos;
        });
        if (!judged) args.insert(args.end(), {std::string("--output.") + kind + ".path", "/dev/null"});
      }
      const Outcome run = e2e::vorlix_after("exec timeout 120 ", cwd, e2e::cat(args, e2e::kGitFacts),
                                            {{"NO_COLOR", "1"}, {"TZ", "UTC0"}, {"HOME", home().string()}});
      EXPECT_EQ(run.status, 1) << c.name << " from " << cwd << "\n" << run.err;
      const std::string error = "error: configuration error: " + with_home(c.error, home(), pr(), up);
      EXPECT_NE(run.err.find(error), std::string::npos) << c.name << " from " << cwd << "\n" << run.err;
      EXPECT_EQ(files_below(home()), before) << c.name << " from " << cwd;
      EXPECT_FALSE(fs::exists(home() / ".vorlix")) << c.name;
      EXPECT_EQ(run.out.find("private-notes"), std::string::npos) << c.name;
    }
  }

  e2e::Scratch scratch_;
};

TEST_F(FromOutside, ACheckoutsConfigurationNamesNothingInTheHomeFolderRunFromThere) {
  run_cases(home(), "", "reviews/pr");
}

TEST_F(FromOutside, ACheckoutsConfigurationNamesNothingOutsideItRunFromTheRoot) {
  run_cases("/", home().relative_path().string() + "/", pr().string());
  EXPECT_FALSE(fs::exists("/.bashrc"));
}

// The user's own configuration beside the current directory keeps its
// places there, and the checkout's own names places inside the checkout.
TEST_F(FromOutside, PlacesOfTheirOwnStayAllowed) {
  e2e::write(home() / "vorlix.toml", "version = \"5.0\"\n[output.json]\npath = \"reports/{project-dir}.json\"\n"
                                     "[output.html]\npath = \"reports/{project-dir}.html\"\n");
  const process::Command::Env env = {{"NO_COLOR", "1"}, {"TZ", "UTC0"}, {"HOME", home().string()}};
  const Outcome mine = e2e::vorlix_after(
      "exec timeout 120 ", home(), e2e::cat({"report", "reviews/pr", "--plugins", "python"}, e2e::kGitFacts), env);
  ASSERT_EQ(mine.status, 0) << mine.err;
  EXPECT_EQ(e2e::read(home() / "reports/pr.json").substr(0, 1), "{");
  EXPECT_TRUE(fs::is_regular_file(home() / "reports/pr.html"));
  fs::remove(home() / "vorlix.toml");

  // From "/", the checkout's file names places in the checkout by their
  // absolute paths; the prompt template too.
  e2e::write(pr() / "docs/intro.md", "## intro\nthe checkout's own intro\n");
  e2e::write(pr() / "vorlix.toml", "version = \"5.0\"\n[output.json]\npath = \"" + pr().string() +
                                       "/out/{git-hash}.json\"\n[output.html]\npath = \"" + pr().string() +
                                       "/out/page.html\"\n[templates]\nprompt = \"" + pr().string() +
                                       "/docs/intro.md\"\n");
  const auto before = files_below(home());
  const Outcome own = e2e::vorlix_after(
      "exec timeout 120 ", "/", e2e::cat({"report", pr().string(), "--plugins", "python"}, e2e::kGitFacts), env);
  ASSERT_EQ(own.status, 0) << own.err;
  EXPECT_NE(e2e::read(pr() / "out/0123456789ab.json").find("the checkout's own intro"), std::string::npos);
  EXPECT_TRUE(fs::is_regular_file(pr() / "out/page.html"));
  EXPECT_EQ(e2e::read(home() / ".bashrc"), kBashrc);
  EXPECT_EQ(files_below(home()).at(".bashrc"), before.at(".bashrc"));
}

}  // namespace
