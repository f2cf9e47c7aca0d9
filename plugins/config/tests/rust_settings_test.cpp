// The Rust lookups read the shipped Rust layer over the common base.
#include <gtest/gtest.h>

#include "platform/toml/document.hpp"
#include "plugins/config/rust_settings.hpp"

namespace plugins::config::rust {
namespace {

using V = std::vector<std::string>;

// Each case names a table and key of the shipped Rust layer together with the string that key must
// hold.
TEST(RustSettings, ShippedStrings) {
  struct Case {
    std::string_view table, key, value;
  };
  // Most shipped values equal their keys, as with visibility.public = "public". The [ids] prefixes
  // end with a colon instead, so "crate" maps to "crate:".
  const std::vector<Case> cases{
      {"ids", "crate", "crate:"},           {"ids", "module", "mod:"},
      {"ids", "external", "ext:"},          {"visibility", "public", "public"},
      {"visibility", "crate", "crate"},     {"visibility", "super", "super"},
      {"visibility", "private", "private"}, {"fields", "return_type", "return_type"},
      {"attribute_idents", "test", "test"}, {"attribute_idents", "bench", "bench"},
      {"attribute_idents", "cfg", "cfg"},   {"attribute_idents", "derive", "derive"},
      {"attribute_idents", "path", "path"}, {"path_keywords", "crate", "crate"},
      {"path_keywords", "self", "self"},    {"path_keywords", "super", "super"},
  };
  // The streamed table.key names the broken case, since every case runs inside one test.
  for (const Case& c : cases) EXPECT_EQ(table_str(c.table, c.key), c.value) << c.table << "." << c.key;
  // id_prefix and visibility give the same strings as table_str on [ids] and [visibility].
  EXPECT_EQ(id_prefix("crate"), "crate:");
  EXPECT_EQ(visibility("public"), "public");
  // top_str reads a key at the top level of the layer rather than in a sub-table.
  EXPECT_EQ(top_str("source_ext"), "rs");
  EXPECT_EQ(top_str("dir_module_file"), "mod.rs");
  EXPECT_EQ(crate_root_file(), "lib.rs");
}

TEST(RustSettings, ShippedLists) {
  EXPECT_EQ(std_crates(), (V{"std", "core", "alloc", "proc_macro", "test"}));
  EXPECT_EQ(module_roots(), (V{"lib", "main", "mod"}));
  EXPECT_EQ(supported_targets(), (V{"lib", "rlib", "dylib", "cdylib", "proc-macro", "bin"}));
  EXPECT_EQ(importable_targets(), (V{"lib", "rlib", "dylib", "cdylib", "proc-macro"}));
  // Two calls return the same object, so the list is built once and handed out by reference.
  EXPECT_EQ(&std_crates(), &std_crates());
}

TEST(RustSettings, ListsSkipWhatIsNotAString) {
  // Array a mixes strings with a number and a nested array, b is a plain string, and c is an empty
  // array.
  const auto table = tomlio::parse("a = [\"x\", 1, \"y\", [\"z\"]]\nb = \"x\"\nc = []");
  ASSERT_TRUE(table);
  // Only the string elements survive, in their order. A non-array, an empty array and an absent
  // key all give an empty list.
  EXPECT_EQ(string_list(*table, "a"), (V{"x", "y"}));
  EXPECT_TRUE(string_list(*table, "b").empty());
  EXPECT_TRUE(string_list(*table, "c").empty());
  EXPECT_TRUE(string_list(*table, "absent").empty());
}

TEST(RustSettingsDeathTest, AMissingStringStopsTheProgram) {
  EXPECT_DEATH(top_str("no_such_key"), "rust/config.toml `no_such_key` is missing");
  // A key that is present but of the wrong type stops the program with the same message as an
  // absent key.
  EXPECT_DEATH(top_str("std_crates"), "rust/config.toml `std_crates` is missing");  // not a string
  // Keys are matched exactly: "self" is shipped but "Self" is not. The brackets are escaped
  // because EXPECT_DEATH reads the message as a regular expression.
  EXPECT_DEATH(table_str("path_keywords", "Self"), "rust/config.toml \\[path_keywords\\] is missing `Self`");
  EXPECT_DEATH(id_prefix("package"), "rust/config.toml \\[ids\\] is missing `package`");
  EXPECT_DEATH(visibility("protected"), "rust/config.toml \\[visibility\\] is missing `protected`");
}

}  // namespace
}  // namespace plugins::config::rust
