#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "cli/check/codequality.hpp"
#include "cli/check/tests/check_testing.hpp"
#include "cli/check/sarif.hpp"
#include "cli/config/tests/test_plugins.hpp"
#include "cli/pipeline/tests/temp_tree.hpp"
#include "cli/report/artifact_kinds.hpp"
#include "cli/report/configured_paths.hpp"
#include "cli/report/git_folder.hpp"
#include "graph/snapshot_json.hpp"
#include "platform/file/descriptor.hpp"
#include "viewer/render.hpp"

namespace cli::report {
namespace {

namespace fs = std::filesystem;
using cli::testing::TempTree;

graph::Snapshot kinds_snapshot() {
  return graph::Snapshot::create("vorlix report /w/p", "/w", "/w/p", {}, std::nullopt, {{"vorlix", "5.0.4"}},
                                 {{"target", "/w/p"}}, std::nullopt, {}, {});
}

std::vector<graph::Violation> kinds_violations() {
  return {graph::Violation{"python", "cycle.mutual", "CYC", "files", "{target}/a.py", 1, "m", 1.0, {}, {}}};
}

constexpr const char* kKinds[] = {"json", "html", "sarif", "codequality", "scorecard"};

// Each artifact, as its own writer makes it, is known for its kind and for
// no other; a file of the user's, another tool's report or an artifact cut
// short is none.
TEST(ArtifactKinds, KnownByWhatTheirWritersPutInThem) {
  config::testing::register_test_plugins();
  TempTree tree("kinds");
  const graph::Snapshot snapshot = kinds_snapshot();
  const std::string sarif_log = check_testing::sarif_text(kinds_violations(), {}) + "\n";
  const std::string snapshot_json = graph::write_snapshot(snapshot, jsonio::Style::Pretty) + "\n";
  const struct {
    const char* name;
    std::string text;
    const char* kind;  // nothing: none
  } cases[] = {
      {"s.json", snapshot_json, "json"},
      {"p.html", viewer::render(nullptr, &snapshot), "html"},
      {"diff.html", viewer::render(&snapshot, &snapshot), "html"},
      {"l.sarif", sarif_log, "sarif"},
      {"empty.sarif", check_testing::sarif_text({}, {}) + "\n", "sarif"},
      {"cq.json", check_testing::codequality_text(kinds_violations()) + "\n", "codequality"},
      {"card.txt", "scorecard  (python, 2 files)\n\nNo threshold breaches for the selected severity.\n", "scorecard"},
      {"worst.txt",
       "scorecard  (go, 3 files)\n\nPRESET  PRINCIPLE  WARN  TOP MODULE\n\nWORST MODULES\n  a.go\n\n→ vorlix report . "
       "--plugins go --prompt <PRINCIPLE|METRIC>   (AI fix-prompt to stdout)\n",
       "scorecard"},
      // An empty Code Quality report tells no writer, and another tool's,
      // pretty-printed the same way, carries no fingerprint of this
      // program's.
      {"none.json", check_testing::codequality_text({}) + "\n", nullptr},
      {"[]", "[]", nullptr},
      {"gl-code-quality-report.json",
       "[\n  {\n    \"check_name\": \"no-unused-vars\",\n    \"description\": \"'x' is unused\",\n"
       "    \"fingerprint\": \"7815696ecbf1c96e6894b779456d330e\",\n    \"location\": {\n      \"lines\": {\n"
       "        \"begin\": 3\n      },\n      \"path\": \"src/a.js\"\n    },\n    \"severity\": \"major\"\n  }\n]\n",
       nullptr},
      // Another tool's object with the same first and last keys, and a
      // scorecard of no language this program serves.
      {"other.json", "{\n  \"command\": \"make\",\n  \"workspace\": \"/w\"\n}\n", nullptr},
      {"other-card.txt", "scorecard  (team, 2 files)\n\nNo threshold breaches for the selected severity.\n", nullptr},
      {"pre-commit", "#!/bin/sh\nexec pre-commit run\n", nullptr},
      {".env", "SECRET=1\n", nullptr},
      {"empty", "", nullptr},
      {"config", "[core]\n\trepositoryformatversion = 0\n", nullptr},
      {"cut.json", snapshot_json.substr(0, snapshot_json.size() / 2), nullptr},
      {"other.sarif",
       "{\n  \"$schema\": \"https://docs.oasis-open.org/sarif/sarif/v2.1.0/schema.json\",\n  \"runs\": [],\n"
       "  \"version\": \"2.1.0\"\n}\n",
       nullptr},
      {"array.json", "[\n  1\n]\n", nullptr},
  };
  for (const auto& c : cases) {
    const fs::path file = tree.write(c.name, c.text);
    const fileio::Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    for (const char* kind : kKinds) {
      const bool expected = c.kind != nullptr && std::string_view(c.kind) == kind;
      EXPECT_EQ(holds_artifact(fd.get(), kind), expected) << c.name << " as " << kind;
    }
  }
  fs::create_directories(tree / "folder");
  const fileio::Descriptor folder(::open((tree / "folder").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  EXPECT_FALSE(holds_artifact(folder.get(), "json"));
  EXPECT_FALSE(holds_artifact(-1, "json"));
}

// A place lies in a git folder when a folder named `.git` is on its way, or
// when a `.git` file or link of a folder above it names the folder (a
// repository made with a separate git folder, a linked work tree) or that
// folder's common one.
TEST(GitFolder, NamedOrPointedAt) {
  TempTree tree("gitdir");
  const fs::path r = tree.root();
  fs::create_directories(r / "plain/.git/hooks");
  fs::create_directories(r / "sep/meta/hooks");
  tree.write("sep/.git", "gitdir: meta\n");
  fs::create_directories(r / "main/.git/worktrees/w");
  tree.write("main/.git/worktrees/w/commondir", "../..\n");
  fs::create_directories(r / "wt");
  tree.write("wt/.git", "gitdir: " + (r / "main/.git/worktrees/w").string() + "\n");
  fs::create_directories(r / "linked/store/hooks");
  fs::create_directories(r / "linked/tree");
  fs::create_directory_symlink(r / "linked/store", r / "linked/tree/.git");
  tree.write("odd/.git", "not a gitdir line\n");
  // Read as git reads them: whole, line ends at the end dropped, up to a NUL.
  fs::create_directories(r / "long/store/g/hooks");
  tree.write("long/.git", "gitdir: store/g" + std::string(5000, '\n'));
  fs::create_directories(r / "nul/store/g/hooks");
  tree.write("nul/.git", std::string("gitdir: store/g\0junk", 21));
  fs::create_directories(r / "lwt/main/worktrees/w");
  fs::create_directories(r / "lwt/main/hooks");
  tree.write("lwt/main/worktrees/w/commondir", "../.." + std::string(5000, '\n'));
  tree.write("lwt/wt/.git", "gitdir: ../main/worktrees/w\r\n");
  const struct {
    const char* place;
    const char* git;  // nothing: none
  } cases[] = {
      {"plain/.git/hooks/pre-commit", "plain/.git"},
      {"plain/.git", "plain/.git"},
      {"plain/sub/.git", "plain/sub/.git"},
      {"plain/out.json", nullptr},
      {"sep/meta/hooks/pre-commit", "sep/meta"},
      {"sep/meta2/x", nullptr},
      {"sep/out.json", nullptr},
      {"wt/x/meta.json", nullptr},
      {"main/.git/worktrees/w/HEAD", "main/.git"},
      {"linked/store/hooks/x", nullptr},
      {"linked/tree/x.json", nullptr},
      {"odd/x.json", nullptr},
      {"long/store/g/info/attributes", "long/store/g"},
      {"nul/store/g/config", "nul/store/g"},
      {"lwt/wt/out.json", nullptr},
  };
  for (const auto& c : cases) {
    const auto git = git_folder_holding(r / c.place);
    ASSERT_TRUE(git.ok()) << c.place << ": " << git.error().message();
    if (c.git == nullptr) {
      EXPECT_FALSE(*git) << c.place << ": " << (*git)->string();
    } else {
      ASSERT_TRUE(*git) << c.place;
      EXPECT_EQ(**git, r / c.git) << c.place;
    }
  }
  // A `.git` link that leads elsewhere makes a git folder of where it leads,
  // for the repository it stands in.
  const fs::path linked_tree[] = {r / "linked/tree"};
  const auto linked = git_folder_holding(r / "linked/store/hooks/x", linked_tree);
  ASSERT_TRUE(linked.ok());
  EXPECT_EQ(*linked, r / "linked/store");
  // So does the common folder a linked work tree's git folder names.
  const fs::path work_tree[] = {r / "lwt/wt"};
  const auto common = git_folder_holding(r / "lwt/main/hooks/pre-commit", work_tree);
  ASSERT_TRUE(common.ok());
  EXPECT_EQ(*common, r / "lwt/main");
}

// A common folder that cannot be told (a `commondir` that is a named pipe,
// or larger than this program reads: git reads it whole) may hold any
// place: the question has no answer but an error naming the file.
TEST(GitFolder, ACommonFolderThatCannotBeToldIsAnError) {
  TempTree tree("gitdir-unknown");
  const fs::path r = tree.root();
  fs::create_directories(r / "pipe/main/worktrees/w");
  ASSERT_EQ(::mkfifo((r / "pipe/main/worktrees/w/commondir").c_str(), 0600), 0);
  tree.write("pipe/wt/.git", "gitdir: ../main/worktrees/w\n");
  fs::create_directories(r / "big/main/worktrees/w");
  tree.write("big/main/worktrees/w/commondir", "../..");
  fs::resize_file(r / "big/main/worktrees/w/commondir", (std::size_t{4} << 20) + 1);
  tree.write("big/wt/.git", "gitdir: ../main/worktrees/w\n");
  for (const char* place : {"pipe/wt/out.json", "big/wt/out.json"}) {
    const auto git = git_folder_holding(r / place);
    ASSERT_FALSE(git.ok()) << place;
    const std::string folder = (r / place).parent_path().parent_path().string() + "/main/worktrees/w";
    const std::string said =
        "the common folder of the git folder " + folder + " cannot be told: reading " + folder + "/commondir: ";
    EXPECT_EQ(git.error().message().rfind(said, 0), 0u) << git.error().message();
  }
}

// The paths of the tree's own configuration (found, or a `--config` file of
// the tree) and of the built-in defaults may create a file or replace an
// artifact of their kind, never lead into the git folder; a path of the
// user's own `--config` file or typed on the command line goes where it
// says, inside its folder or the tree.
TEST(TreeArtifactPaths, CreateOrReplaceTheirOwnKindOutsideGit) {
  TempTree tree("treepaths");
  const fs::path r = tree.root();
  fs::create_directories(r / ".git/hooks");
  tree.write(".git/hooks/pre-commit", "#!/bin/sh\n");
  tree.write(".env", "SECRET=1\n");
  tree.write("old.json", graph::write_snapshot(kinds_snapshot(), jsonio::Style::Pretty) + "\n");
  fs::create_directory_symlink(r / ".git/hooks", r / "hooks");
  fs::create_symlink(r / "old.json", r / "old-link.json");
  fs::create_directory_symlink(r / ".git", r / "dotgit");
  const config::PathSource found{(r / "vorlix.toml").string(), r, true};
  const config::PathSource given{(r / "mine.toml").string(), r, false};
  // Given with `--config`, but a file of the tree.
  const config::PathSource given_of_tree{(r / "ci/vorlix.toml").string(), r / "ci", false, true};
  const config::PathSource defaults{std::string(config::kBuiltInDefaults), r, false};
  const config::PathRoots roots{r, r};
  const struct {
    const char* path;
    const char* written;
    const config::PathSource* source;
    bool names_final;
    const char* refusal;  // nothing: accepted
  } cases[] = {
      {"new/r.json", "new/r.json", &found, true, nullptr},
      {"old.json", "old.json", &found, true, nullptr},
      {".env", ".env", &found, true, "names an existing file"},
      {"old-link.json", "old-link.json", &found, true, "names a symbolic link"},
      {".git/hooks/pre-commit", ".git/hooks/pre-commit", &found, true, "inside the git folder"},
      {"hooks/x.json", "hooks/x.json", &found, true, "inside the git folder"},
      {"hooks/x.json", "hooks/{ts}.json", &defaults, false, "inside the git folder"},
      {"dotgit/hooks/y.json", "dotgit/hooks/y.json", &found, true, "inside the git folder"},
      {".env", ".env", &given, true, nullptr},
      {".git/hooks/pre-commit", ".git/hooks/pre-commit", &given, true, nullptr},
      {".env", ".env", &given_of_tree, true, "names an existing file"},
      {".git/hooks/pre-commit", ".git/hooks/pre-commit", &given_of_tree, true, "inside the git folder"},
      {"ci/r.json", "ci/r.json", &given_of_tree, true, nullptr},
      // Before the analysis a name with the time in it is not final: only
      // where it leads is judged then.
      {".env", "{ts}.json", &found, false, nullptr},
      {".env", ".env", &found, false, "names an existing file"},
  };
  for (const auto& c : cases) {
    config::PathSources sources;
    sources.output.emplace("json", *c.source);
    const ArtifactPath artifact{"json", c.path, false, c.written};
    const auto judged = place_artifacts(std::span(&artifact, 1), sources, roots, c.names_final);
    if (c.refusal == nullptr) {
      EXPECT_TRUE(judged.ok()) << c.path << ": " << judged.error().message();
      continue;
    }
    ASSERT_FALSE(judged.ok()) << c.path;
    EXPECT_NE(judged.error().message().find(c.refusal), std::string::npos) << judged.error().message();
    EXPECT_NE(judged.error().message().find(std::string("\"") + c.written + "\""), std::string::npos)
        << judged.error().message();
  }
  const ArtifactPath typed{"json", ".git/hooks/pre-commit", true, ""};
  config::PathSources sources;
  sources.output.emplace("json", found);
  EXPECT_TRUE(place_artifacts(std::span(&typed, 1), sources, roots, true).ok());
}

}  // namespace
}  // namespace cli::report
