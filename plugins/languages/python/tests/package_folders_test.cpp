#include "plugins/languages/python/package_folders.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "plugin-api/walk_context.hpp"
#include "plugins/languages/shared/tests/temp_tree.hpp"

namespace {

using NamedFolders = std::vector<std::string>;

// The folders a pyproject.toml's text names inside its own; none where its
// settings cannot be read.
NamedFolders inside_folders(std::string_view pyproject) {
  const auto read = plugins::python::structure::read_build_folders(pyproject);
  return read.ok() ? read->inside : NamedFolders{};
}

// Each build tool's way of naming the folder that holds the packages, as
// users' pyproject.toml files write it, and what names no folder.
TEST(PackageFolders, EachBuildToolsSettingNamesItsFolder) {
  const struct {
    const char* pyproject;
    NamedFolders folders;
  } cases[] = {
      {"[tool.maturin]\npython-source = \"python\"\nmodule-name = \"core._core\"\n", {"python"}},
      {"[tool.setuptools]\npackage-dir = {\"\" = \"src/py\"}\n", {"src/py"}},
      {"[tool.setuptools.package-dir]\n\"\" = \"lib\"\n", {"lib"}},
      // Only the root package's folder: another maps one package.
      {"[tool.setuptools]\npackage-dir = {\"pkg\" = \"lib/pkg\"}\n", {}},
      {"[tool.setuptools.packages.find]\nwhere = [\"lib\", \"plugins\"]\ninclude = [\"pkg*\"]\n", {"lib", "plugins"}},
      {"[tool.hatch.build.targets.wheel]\npackages = [\"src/foo\", \"lib/bar\", \"top\"]\n", {"lib", "src"}},
      {"[tool.hatch.build.targets.wheel]\nsources = [\"lib\"]\n", {"lib"}},
      {"[tool.hatch.build.targets.wheel.sources]\n\"lib\" = \"\"\n\"other\" = \"renamed\"\n", {"lib"}},
      {"[tool.hatch.build]\npackages = [\"py/foo\"]\n", {"py"}},
      {"[tool.pdm.build]\npackage-dir = \"lib\"\n", {"lib"}},
      {"[tool.pdm]\npackage-dir = \"lib\"\n", {"lib"}},
      {"[tool.poetry]\nname = \"x\"\npackages = [{ include = \"foo\", from = \"lib\" }, { include = \"bar\" }]\n",
       {"lib"}},
      {"[[tool.poetry.packages]]\ninclude = \"foo\"\nfrom = \"lib\"\n[[tool.poetry.packages]]\ninclude = \"bar\"\n",
       {"lib"}},
      // Several tools, each folder once, in byte order.
      {"[tool.maturin]\npython-source = \"python\"\n[tool.setuptools.packages.find]\nwhere = [\"python\", \"a\"]\n",
       {"a", "python"}},
      // Written with "./", a closing "/" or doubled ones.
      {"[tool.maturin]\npython-source = \"./py//src/\"\n", {"py/src"}},
      // The distribution's own folder is no further one.
      {"[tool.setuptools.packages.find]\nwhere = [\".\"]\n", {}},
      {"[tool.setuptools]\npackage-dir = {\"\" = \"\"}\n", {}},
      // Outside the distribution's folder, or not a text where one is read.
      {"[tool.maturin]\npython-source = \"../python\"\n", {}},
      {"[tool.maturin]\npython-source = \"/usr/lib/python3\"\n", {}},
      {"[tool.maturin]\npython-source = \"a/../../b\"\n", {}},
      {"[tool.maturin]\npython-source = \"py/../lib/\"\n", {"lib"}},
      {"[tool.maturin]\npython-source = [\"python\"]\n", {}},
      {"[tool.setuptools.packages.find]\nwhere = \"lib\"\n", {}},
      {"[tool.poetry]\npackages = [\"lib\"]\n", {}},
      {"tool = 3\n", {}},
      // Other tables and keys name nothing.
      {"[project]\nname = \"x\"\n[tool.ruff]\nsrc = [\"lib\"]\n", {}},
      {"", {}},
      // A text that is no TOML names nothing; what is never read is not
      // judged.
      {"[tool.maturin]\npython-source = \"python\n", {}},
      {"[tool.maturin]\npython-source = python\n", {}},
      {"[project]\nname = \"a\"\nname = \"b\"\n[tool.maturin]\npython-source = \"python\"\n", {"python"}},
  };
  for (const auto& c : cases) EXPECT_EQ(inside_folders(c.pyproject), c.folders) << c.pyproject;
}

// The pyproject.toml of a folder of the tree: its folders joined onto that
// folder; read only where it is a regular file inside the tree (not through
// a link to outside it).
TEST(PackageFolders, AFoldersPyprojectIsReadInsideTheTreeAlone) {
  const shared_test::TempTree tree;
  tree.file("pyproject.toml", "[tool.setuptools.packages.find]\nwhere = [\"lib\"]\n");
  tree.file("core/pyproject.toml", "[tool.maturin]\npython-source = \"python\"\n");
  tree.dir("dir/pyproject.toml");
  tree.dir("fifo");
  ASSERT_EQ(::mkfifo((tree.root() / "fifo/pyproject.toml").c_str(), 0600), 0);
  tree.file("broken/pyproject.toml", "[tool.maturin\n");
  const shared_test::TempTree outside;
  outside.file("pyproject.toml", "[tool.maturin]\npython-source = \"python\"\n");
  std::filesystem::create_directories(tree.root() / "linked");
  std::filesystem::create_symlink(outside.root() / "pyproject.toml", tree.root() / "linked/pyproject.toml");

  const fileio::TreeRoot root(std::filesystem::canonical(tree.root()));
  EXPECT_EQ(plugins::python::structure::package_folders_of(root, ""), NamedFolders{"lib"});
  EXPECT_EQ(plugins::python::structure::package_folders_of(root, "core"), NamedFolders{"core/python"});
  // A named pipe is never opened to wait on a writer.
  for (const char* folder : {"dir", "fifo", "broken", "linked", "gone"}) {
    EXPECT_EQ(plugins::python::structure::package_folders_of(root, folder), NamedFolders{}) << folder;
  }
}

// With a place to note them, what a distribution's pyproject.toml cannot
// give is noted once by its path: the file itself where it is no regular
// file of the tree or leads out of it (a named pipe never opened), and,
// in one note, the folders its build settings name outside its folder (by
// an absolute path, by "..", or as a link out of the tree), which are
// dropped; a few are named, the rest counted.
TEST(PackageFolders, WhatAPyprojectCannotGiveIsNoted) {
  const shared_test::TempTree tree;
  const shared_test::TempTree outside;
  outside.dir("lib");
  outside.file("pyproject.toml", "[tool.maturin]\npython-source = \"python\"\n");
  tree.file("pyproject.toml",
            "[tool.setuptools.packages.find]\nwhere = [\"..\", \"/etc\", \"lib\", \"ok\", \"kept/..\"]\n");
  std::filesystem::create_symlink(outside.root() / "lib", tree.root() / "lib");
  tree.dir("ok");
  tree.file("core/pyproject.toml", "[tool.maturin]\npython-source = \"../shared\"\n");
  tree.file("many/pyproject.toml",
            "[tool.setuptools.packages.find]\nwhere = [\"../a\", \"../b\", \"../c\", \"../d\", \"e\"]\n");
  tree.dir("fifo");
  ASSERT_EQ(::mkfifo((tree.root() / "fifo/pyproject.toml").c_str(), 0600), 0);
  tree.dir("folder/pyproject.toml");
  tree.dir("linked");
  std::filesystem::create_symlink(outside.root() / "pyproject.toml", tree.root() / "linked/pyproject.toml");

  const fileio::TreeRoot root(std::filesystem::canonical(tree.root()));
  api::UnreadManifests notes;
  const std::string folders_unread = "; the package folders its build settings name do not apply";
  const struct {
    const char* folder;
    NamedFolders folders;
    const char* manifest;
    std::string noted;
  } cases[] = {
      {"", {"ok"}, "pyproject.toml",
       ": its build settings name \"..\", \"/etc\" and \"lib\", outside the analysed folder, which is not read; "
       "those package folders do not apply"},
      {"core", {}, "core/pyproject.toml",
       ": its build settings name \"../shared\", outside the folder of its distribution; that package folder does "
       "not apply"},
      {"many", {"many/e"}, "many/pyproject.toml",
       ": its build settings name \"../a\", \"../b\", \"../c\" and 1 more, outside the folder of its distribution; "
       "those package folders do not apply"},
      {"fifo", {}, "fifo/pyproject.toml", " cannot be read: it is no regular file" + folders_unread},
      {"folder", {}, "folder/pyproject.toml", " cannot be read: it is no regular file" + folders_unread},
      {"linked", {}, "linked/pyproject.toml",
       " cannot be read: it leads outside the analysed folder, which is not read" + folders_unread},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plugins::python::structure::package_folders_of(root, c.folder, &notes), c.folders) << c.folder;
    const auto noted = notes.entries().find((root.path() / c.manifest).native());
    ASSERT_NE(noted, notes.entries().end()) << c.manifest;
    EXPECT_EQ(noted->second, c.noted) << c.manifest;
  }
  EXPECT_EQ(notes.entries().size(), std::size(cases));
}

}  // namespace
