#include "cli/report/distinct_paths.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/pipeline/tests/temp_tree.hpp"

namespace cli::report {
namespace {

namespace fs = std::filesystem;

// Paths that lead to one file however they are written, and paths that may
// repeat because they are no file of their own. A link is named, never
// where it leads.
TEST(SharedArtifactPaths, OneFileUnderAnyNameIsRefused) {
  const cli::testing::TempTree tree{"shared-paths"};
  const std::string root = tree.root().string();
  tree.write("real/r.json", "old");
  tree.write("plain.json", "old");
  fs::create_directory_symlink(tree / "real", tree / "linked");
  fs::create_symlink(tree / "real/r.json", tree / "latest.json");
  fs::create_hard_link(tree / "plain.json", tree / "hard.json");
  fs::create_directories(tree / "folder");

  const struct {
    std::vector<ArtifactPath> artifacts;
    std::string error;  // empty: accepted
  } cases[] = {
      {{{"json", root + "/same.out"}, {"html", root + "/same.out"}},
       "json and html would both be written to " + root + "/same.out; give each its own path"},
      // A folder that does not exist yet, left again by "..".
      {{{"json", root + "/same.out"}, {"html", root + "/missing/../same.out"}},
       "json and html would both be written to one file, " + root + "/same.out and " + root +
           "/missing/../same.out; give each its own path"},
      {{{"sarif", root + "/./x.sarif"}, {"codequality", root + "//x.sarif"}},
       "sarif and codequality would both be written to one file, " + root + "/./x.sarif and " + root +
           "//x.sarif; give each its own path"},
      // Through a link to a folder, a second hard link.
      {{{"json", root + "/linked/new.json"}, {"html", root + "/real/new.json"}},
       "json and html would both be written to one file, " + root + "/linked/new.json and " + root +
           "/real/new.json; give each its own path"},
      // A link to the file: the writer refuses the link, and the error says so.
      {{{"json", root + "/real/r.json"}, {"html", root + "/latest.json"}},
       "html path " + root +
           "/latest.json is a symbolic link to the file json would be written to; no artifact is written through a "
           "link: give html a path of its own"},
      {{{"sarif", root + "/latest.json"}, {"codequality", root + "/linked/r.json"}},
       "sarif path " + root +
           "/latest.json is a symbolic link to the file codequality would be written to; no artifact is written "
           "through a link: give sarif a path of its own"},
      {{{"json", root + "/plain.json"}, {"scorecard", root + "/hard.json"}},
       "json and scorecard would both be written to one file, " + root + "/plain.json and " + root +
           "/hard.json; give each its own path"},
      // The first artifact that meets an earlier one is named with it.
      {{{"json", root + "/a"}, {"html", root + "/b"}, {"sarif", root + "/a"}, {"codequality", root + "/b"}},
       "json and sarif would both be written to " + root + "/a; give each its own path"},
      // Accepted: distinct files, standard output, the null device, and
      // folders (refused as such when written).
      {{{"json", root + "/a.json"}, {"html", root + "/a.html"}, {"sarif", root + "/a.json.sarif"}}, ""},
      {{{"json", "stdout"}, {"html", "-"}, {"sarif", "stdout"}, {"scorecard", "-"}}, ""},
      {{{"json", "/dev/null"}, {"html", "/dev/null"}}, ""},
      {{{"json", root + "/folder"}, {"html", root + "/folder/"}, {"sarif", root + "/new/"}, {"codequality", "."}}, ""},
  };
  for (const auto& c : cases) {
    std::vector<ArtifactTarget> targets;
    for (const ArtifactPath& a : c.artifacts) targets.push_back(target_of(a.kind, a.path, tree.root()));
    const auto r = refuse_shared_paths(targets);
    const std::string first = c.artifacts.front().path;
    if (c.error.empty()) {
      EXPECT_TRUE(r.ok()) << first << ": " << r.error().message();
    } else {
      ASSERT_FALSE(r.ok()) << first;
      EXPECT_EQ(r.error().message(), c.error);
    }
  }
  EXPECT_FALSE(fs::exists(tree / "missing")) << "nothing is made while paths are compared";
}

}  // namespace
}  // namespace cli::report
