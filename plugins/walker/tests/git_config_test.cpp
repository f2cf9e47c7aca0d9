/*
 * Checks how git's `core.excludesFile` setting is read from config text and where the global
 * excludes file is looked for. `setting_of` reads a string with an empty `UserDirs` and reports
 * the last value set, or nullopt when none. The table test covers several cases: case of section
 * and key, quoting, comments, escapes, continued lines, the last value winning and malformed
 * lines. The include and lookup-order tests write files into a temporary tree step by step, so
 * each expectation depends on the files written before it.
 */
#include "plugins/walker/git_config.hpp"

#include "plugins/walker/tests/temp_tree.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using plugins::walker::global_excludes_file;
using plugins::walker::read_excludes_setting;
using plugins::walker::UserDirs;

std::optional<std::string> setting_of(const std::string& text) {
  std::optional<std::string> value;
  read_excludes_setting(text, "/nowhere", UserDirs{}, value);
  return value;
}

TEST(GitConfig, FindsExcludesFileSetting) {
  struct Case {
    const char* text;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"[core]\n\texcludesFile = ~/.gitignore_global\n", "~/.gitignore_global"},
      {"[CORE]\nEXCLUDESFILE=/x\n", "/x"},
      {"[core] excludesfile = /same/line\n", "/same/line"},
      {"[core]\n excludesfile = \"/with space/x\" # comment\n", "/with space/x"},
      {"[core]\n excludesfile = /a ; comment\n", "/a"},
      {"[core]\n excludesfile = /a\\\\b\\\"c\n", "/a\\b\"c"},
      {"[core]\n excludesfile = /con\\\ntinued\n", "/continued"},
      {"[core]\n excludesfile = /first\n excludesfile = /second\n", "/second"},
      {"[core]\n excludesfile =\n", ""},
      {"[core \"sub\"]\n excludesfile = /x\n", std::nullopt},
      {"[core.sub]\n excludesfile = /x\n", std::nullopt},
      {"[user]\n excludesfile = /x\n", std::nullopt},
      {"[core]\n excludesfile\n", std::nullopt},  // a bare key is a boolean
      {"# [core]\n; excludesfile = /x\n", std::nullopt},
      {"[core]\n excludesfile = /kept\n[broken\n excludesfile = /lost\n", "/kept"},
      {"[core]\n excludesfile = \"/unterminated\n", std::nullopt},
  };
  // Streaming the config text names the failing case in the test output.
  for (const Case& c : cases) EXPECT_EQ(setting_of(c.text), c.expected) << c.text;
}

TEST(GitConfig, ReadsIncludedFilesInPlace) {
  walker_test::TempTree tree;
  tree.file("home/extra.inc", "[core]\n excludesfile = /from/include\n");
  tree.file("home/self.inc", "[include]\n path = self.inc\n");
  std::optional<std::string> value;
  const UserDirs dirs{(tree / "home").string(), ""};
  // The `~/` include resolves against the home folder in `dirs`, so the base folder `/elsewhere`
  // plays no part.
  read_excludes_setting("[include]\n path = ~/extra.inc\n", "/elsewhere", dirs, value);
  EXPECT_EQ(value, "/from/include");
  // `value` is not reset, so `/after` only appears if the later `[core]` line overrides the
  // included value, read in place and in order.
  read_excludes_setting("[include]\n path = extra.inc\n[core]\n excludesfile = /after\n", tree / "home", dirs, value);
  EXPECT_EQ(value, "/after");
  // Clearing `value` keeps the earlier `/after` from satisfying the next expectation.
  value.reset();
  // `self.inc` includes itself; the call returns instead of recursing forever, and nothing gets
  // set.
  read_excludes_setting("[include]\n path = self.inc\n", tree / "home", dirs, value);  // ends
  EXPECT_EQ(value, std::nullopt);
}

TEST(GitConfig, GlobalExcludesFileLookupOrder) {
  walker_test::TempTree tree;
  const std::string home = (tree / "home").string();
  const std::string xdg = (tree / "xdg").string();
  const std::filesystem::path work = "/work/tree";

  // Nothing configured: git/ignore under XDG_CONFIG_HOME, else under ~/.config.
  EXPECT_EQ(global_excludes_file({home, xdg}, work), tree / "xdg/git/ignore");
  EXPECT_EQ(global_excludes_file({home, ""}, work), tree / "home/.config/git/ignore");
  // Without a home or an XDG folder there is no default location at all.
  EXPECT_EQ(global_excludes_file({"", ""}, work), std::nullopt);

  // ~/.config/git/config counts only without XDG_CONFIG_HOME.
  tree.file("home/.config/git/config", "[core]\n excludesfile = ~/from-dot-config\n");
  EXPECT_EQ(global_excludes_file({home, ""}, work), tree / "home/from-dot-config");
  // With XDG_CONFIG_HOME set, `~/.config/git/config` is skipped, so the default under xdg stands.
  EXPECT_EQ(global_excludes_file({home, xdg}, work), tree / "xdg/git/ignore");

  tree.file("xdg/git/config", "[core]\n excludesfile = relative/ignore\n");
  // A relative value resolves against the work tree, not the config file's folder.
  EXPECT_EQ(global_excludes_file({home, xdg}, work), work / "relative/ignore");

  // ~/.gitconfig is read last and wins.
  tree.file("home/.gitconfig", "[core]\n excludesFile = /abs/ignore\n");
  EXPECT_EQ(global_excludes_file({home, xdg}, work), std::filesystem::path("/abs/ignore"));

  // An empty setting names no file at all.
  tree.file("home/.gitconfig", "[core]\n excludesFile =\n");
  // An empty value overrides the earlier ones and gives no file, not the default.
  EXPECT_EQ(global_excludes_file({home, xdg}, work), std::nullopt);
}

}  // namespace
