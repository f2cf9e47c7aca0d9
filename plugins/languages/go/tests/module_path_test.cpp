#include "plugins/languages/go/module_path.hpp"

#include <gtest/gtest.h>

#include "plugins/languages/shared/tests/temp_tree.hpp"

namespace {

using plugins::go::structure::module_fault;
using plugins::go::structure::module_path;
using plugins::go::structure::read_module_path;

TEST(GoModulePath, ReadAsTheGoCommandReadsIt) {
  const struct {
    const char* manifest;
    std::optional<std::string> path;
  } cases[] = {
      {"module shop/app\n\ngo 1.19\n", "shop/app"},
      {"module  shop/app // main\n", "shop/app"},
      {"module shop/app// main\n", "shop/app"},
      {"module \"shop/app\"\n", "shop/app"},
      {"module \"shop/app\" // quoted\n", "shop/app"},
      {"module `shop/app`\n", "shop/app"},
      {"module\tshop/app\n", "shop/app"},
      {"\tmodule shop/app\n", "shop/app"},
      {"module shop/app\r\ngo 1.19\r\n", "shop/app"},
      {"module shop/app", "shop/app"},
      {"// module other\ngo 1.19\nmodule shop/app\n", "shop/app"},
      {"modules shop/app\n", std::nullopt},
      {"module\n", std::nullopt},
      {"module // nothing\n", std::nullopt},
      {"module \"shop/app\n", std::nullopt},
      {"module \"\"\n", std::nullopt},
      {"go 1.19\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(module_path(c.manifest, "module "), c.path) << c.manifest;
}

TEST(GoModulePath, AMissingOrUnreadableManifestDeclaresNothing) {
  shared_test::TempTree tree;
  tree.file("ok/go.mod", "module shop/app\n");
  tree.dir("dir/go.mod");
  EXPECT_EQ(read_module_path(tree.root() / "ok", "go.mod", "module "), "shop/app");
  EXPECT_EQ(read_module_path(tree.root() / "absent", "go.mod", "module "), std::nullopt);
  EXPECT_EQ(read_module_path(tree.root() / "dir", "go.mod", "module "), std::nullopt);
}

// Only a regular file inside the tree is read: a link that leads out of it
// is not followed, one that stays inside is.
TEST(GoModulePath, AManifestLinkedFromOutsideDeclaresNothing) {
  shared_test::TempTree tree;
  tree.file("outside/go.mod", "module secret/module\n");
  tree.file("proj/sub/go.mod", "module shop/inner\n");
  tree.dir("linked");
  std::filesystem::create_symlink(tree.root() / "outside/go.mod", tree.root() / "linked/go.mod");
  tree.dir("relative");
  std::filesystem::create_symlink("../outside/go.mod", tree.root() / "relative/go.mod");
  std::filesystem::create_symlink("sub/go.mod", tree.root() / "proj/go.mod");
  EXPECT_EQ(read_module_path(tree.root() / "linked", "go.mod", "module "), std::nullopt);
  EXPECT_EQ(read_module_path(tree.root() / "relative", "go.mod", "module "), std::nullopt);
  EXPECT_EQ(read_module_path(tree.root() / "proj", "go.mod", "module "), "shop/inner");
}

// A manifest that gives no module path says why: where a module line
// holds none, or that no line is one; none is said where there is no
// manifest, or one is read.
TEST(GoModulePath, AManifestOfNoModuleSaysWhy) {
  const struct {
    const char* manifest;
    const char* fault;
  } cases[] = {
      {"go 1.19\n", "no line declares one (\"module\" and a path)"},
      {"\x7f" "ELF\x01\x02", "no line declares one (\"module\" and a path)"},
      {"modules shop/app\n", "no line declares one (\"module\" and a path)"},
      {"// shop\n\nmodule \"shop/app\n", "line 3: its module path is empty or its quote is never closed"},
      {"module \"\"\nmodule shop/app\n", "line 1: its module path is empty or its quote is never closed"},
  };
  for (const auto& c : cases) EXPECT_EQ(module_fault(c.manifest, "module "), c.fault) << c.manifest;

  shared_test::TempTree tree;
  tree.file("ok/go.mod", "module shop/app\n");
  tree.file("none/go.mod", "go 1.19\n");
  tree.dir("dir/go.mod");
  tree.file("outside/go.mod", "module secret/module\n");
  tree.dir("linked");
  std::filesystem::create_symlink(tree.root() / "outside/go.mod", tree.root() / "linked/go.mod");
  const struct {
    const char* folder;
    const char* fault;
  } reads[] = {
      {"ok", ""},
      {"absent", ""},
      {"none", " declares no module path: no line declares one (\"module\" and a path)"},
      {"dir", " cannot be read: it is no regular file"},
      {"linked", " cannot be read: it leads outside the analysed folder, which is not read"},
  };
  for (const auto& r : reads) {
    std::string fault;
    (void)read_module_path(tree.root() / r.folder, "go.mod", "module ", &fault);
    EXPECT_EQ(fault, r.fault) << r.folder;
  }
}

}  // namespace
