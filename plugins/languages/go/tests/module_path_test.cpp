/*
 * Checks how the Go plugin finds the module path a manifest declares. declared_module reads
 * manifest text for the line the given keyword opens, and returns both the path (nullopt where
 * none is declared) and a fault telling why. read_module_path reads the manifest file of a folder
 * and can write that fault to a string. The tables pair manifests with the path or fault they must
 * give, and a temporary tree covers missing files, a folder in the file's place and symbolic
 * links.
 */
#include "plugins/languages/go/module_path.hpp"

#include <gtest/gtest.h>

#include "plugins/languages/shared/tests/temp_tree.hpp"

namespace {

using plugins::go::structure::declared_module;
using plugins::go::structure::read_module_path;

// Each case pairs a manifest with the path it must declare, or nullopt where the text declares
// none or breaks a rule of the go command.
TEST(GoModulePath, ReadAsTheGoCommandReadsIt) {
  const struct {
    std::string manifest;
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
      // A block of module statements, an escape in a quoted path.
      {"module (\n\tshop/app\n)\n", "shop/app"},
      {"module \"shop\\x2fapp\"\n", "shop/app"},
      // What prints nothing is read in a comment or a string alone.
      {"module shop/app\n// a\x01b\nrequire \"a\x01b\" v1.0.0\n", "shop/app"},
      {"module shop/app\nrequire (\n\tx v1.0.0\n) // end\n", "shop/app"},
      // What the go command refuses declares none: a path it refuses,
      // more than the path, a module line in a block of another word, a
      // second module line, a syntax fault anywhere.
      {std::string("module \0\377", 9) + "\n\nrequire (\n\tfoo v1.0.0\n", std::nullopt},
      {"module shop/app\nrequire (\n\tx v1.0.0\n", std::nullopt},
      {"module shop/app v2\n", std::nullopt},
      {"require (\nmodule shop/app\n)\n", std::nullopt},
      {"module shop/app\nmodule shop/web\n", std::nullopt},
      {"module shop/app\ngo 1.22\f\n", std::nullopt},
  };
  // Only the path is compared here, and the fault texts are checked in AManifestOfNoModuleSaysWhy.
  for (const auto& c : cases) EXPECT_EQ(declared_module(c.manifest, "module ").path, c.path) << c.manifest;
}

TEST(GoModulePath, AMissingOrUnreadableManifestDeclaresNothing) {
  shared_test::TempTree tree;
  tree.file("ok/go.mod", "module shop/app\n");
  // A folder named go.mod takes the manifest's place, so no regular file is found there.
  tree.dir("dir/go.mod");
  // read_module_path takes the folder, the manifest's file name and the keyword of the module
  // line, and returns the path or nullopt.
  EXPECT_EQ(read_module_path(tree.root() / "ok", "go.mod", "module "), "shop/app");
  // A folder with no go.mod at all gives nullopt as well, not a failure.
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
  // An absolute link out of the folder passed to read_module_path, though its target still lies
  // inside the temporary tree.
  std::filesystem::create_symlink(tree.root() / "outside/go.mod", tree.root() / "linked/go.mod");
  tree.dir("relative");
  // A relative link that climbs out through ".." is refused the same way.
  std::filesystem::create_symlink("../outside/go.mod", tree.root() / "relative/go.mod");
  // proj/go.mod leads to proj/sub/go.mod, which stays under the folder read, so it is followed and
  // gives shop/inner.
  std::filesystem::create_symlink("sub/go.mod", tree.root() / "proj/go.mod");
  EXPECT_EQ(read_module_path(tree.root() / "linked", "go.mod", "module "), std::nullopt);
  EXPECT_EQ(read_module_path(tree.root() / "relative", "go.mod", "module "), std::nullopt);
  EXPECT_EQ(read_module_path(tree.root() / "proj", "go.mod", "module "), "shop/inner");
}

// A manifest that gives no module path says why: where a module line
// holds none, or that no line is one; none is said where there is no
// manifest, or one is read.
TEST(GoModulePath, AManifestOfNoModuleSaysWhy) {
  // The two prefixes separate two kinds of manifest: one that is read but names no path, and one
  // whose syntax fault stops the whole read, such as an unclosed block or a second module
  // statement.
  const std::string none = " declares no module path: ";
  const std::string unread = " cannot be read: ";
  const struct {
    std::string manifest;
    std::string fault;
  } cases[] = {
      {"go 1.19\n", none + "no line declares one (\"module\" and a path)"},
      {"\x7f" "ELF\x01\x02", none + "no line declares one (\"module\" and a path)"},
      {"modules shop/app\n", none + "no line declares one (\"module\" and a path)"},
      {"\xef\xbb\xbfmodule shop/app\n", none + "no line declares one (\"module\" and a path)"},
      {"// shop\n\nmodule \"shop/app\n", none + "line 3: its module path is empty or its quote is never closed"},
      {"module \"\"\nmodule shop/app\n", none + "line 1: its module path is empty or its quote is never closed"},
      {"module shop/app\n", ""},
      // A module path the go command refuses.
      {std::string("module \0\377", 9) + "\n\nrequire (\n\tfoo v1.0.0\n",
       none + "line 1: its module path holds U+0000, which Go refuses"},
      {"module shop/\xff\n", none + "line 1: its module path holds a byte that is no UTF-8, which Go refuses"},
      {"module \"shop app\"\n", none + "line 1: its module path holds U+0020, which Go refuses"},
      {"module \"sh\\u00e9\"\n", none + "line 1: its module path holds U+00E9, which Go refuses"},
      {"module shop:app\n", none + "line 1: its module path holds \":\", which Go refuses"},
      {"module -shop\n", none + "line 1: its module path \"-shop\" begins with \"-\", which Go refuses"},
      {"module \"shop/app/\"\n", none + "line 1: its module path \"shop/app/\" has an empty element, which Go refuses"},
      {"module shop/../app\n",
       none + "line 1: its module path \"shop/../app\" has the element \"..\", which Go refuses"},
      {"module shop./app\n",
       none + "line 1: its module path \"shop./app\" has an element that ends with \".\", which Go refuses"},
      {"module shop/app~2\n",
       none + "line 1: its module path \"shop/app~2\" has an element that ends with \"~\" and digits, which Go "
              "refuses"},
      {"module shop/Com1.d\n", none + "line 1: its module path \"shop/Com1.d\" has the element \"Com1.d\", a device's "
                                      "name on Windows, which Go refuses"},
      {"module \"sh\\qop\"\n", none + "line 1: its module path is a quoted text whose escapes Go does not read"},
      {"module shop/app v2\n", none + "line 1: its module line names more than its path, which Go refuses"},
      {"module [shop]\n", none + "line 1: its module line holds \"[\" where the path goes, which Go refuses"},
      // A syntax fault anywhere, or a second module line.
      {"module shop/app\n\nrequire (\n\tfoo v1.0.0\n",
       unread + "line 3: the block \"require (\" is never closed, which Go refuses"},
      {"module shop/app\nmodule shop/web\n", unread + "line 2: a second module statement, which Go refuses"},
      {"module shop/app\n)\n", unread + "line 2: a \")\" that closes no block, which Go refuses"},
      {"module shop/app\nrequire (\n\tx v1.0.0\n) x\n",
       unread + "line 4: more after the \")\" that closes a block, which Go refuses"},
      {"module shop/app\ngo 1.22\v\n",
       unread + "line 2: it holds U+000B outside any string or comment, which Go refuses"},
      {"module shop/app\n\xe2\x80\x8b\n",
       unread + "line 2: it holds U+200B outside any string or comment, which Go refuses"},
      {"module shop/app\n\xd8\x80\n",
       unread + "line 2: it holds U+0600 outside any string or comment, which Go refuses"},
      // Letters and marks that take no room print, as does U+FFFC.
      {"module shop/app\n// \xe1\x85\x9f\n\xef\xbf\xbc \xcd\x8f \xef\xb8\x8f\n", ""},
      {"module shop/app\nrequire \"x v1.0.0\n",
       unread + "line 2: a string that does not end on its line, which Go refuses"},
  };
  // An empty fault goes with a declared path, and every other case gives exactly the sentence it
  // lists.
  for (const auto& c : cases) EXPECT_EQ(declared_module(c.manifest, "module ").fault, c.fault) << c.manifest;

  // The same faults through read_module_path: a readable manifest, one without a module line, a
  // folder in the manifest's place, and a link out of its folder.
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
    // fault starts empty and stays so for ok and absent, because a missing manifest is no fault,
    // while a folder in its place or an outside link is reported as unreadable.
    std::string fault;
    (void)read_module_path(tree.root() / r.folder, "go.mod", "module ", &fault);
    EXPECT_EQ(fault, r.fault) << r.folder;
  }
}

}  // namespace
