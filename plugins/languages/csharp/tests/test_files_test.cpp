#include "plugins/languages/csharp/test_files.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "plugins/languages/csharp/settings.hpp"
#include "plugins/languages/shared/tests/temp_tree.hpp"

namespace {

using plugins::csharp::csharp_is_test_path;

TEST(CSharpTestFiles, MarksTestDirectoriesAndSuffixes) {
  struct Case {
    const char* relative;
    bool test;
  };
  const Case cases[] = {
      {"tests/Api.cs", true},
      {"src/test/Helpers.cs", true},
      {"src/Testing/Helpers.cs", false},
      {"src/Tests/Helpers.cs", false},  // components compare case-sensitively
      {"src/OrderServiceTests.cs", true},
      {"src/OrderTest.cs", true},
      {"Tests.cs", true},
      {"src/Latest.cs", false},  // ends with a lower-case "test.cs"
      {"src/LaTest.cs", true},
      {"src/OrderTests.cs.bak", false},
      {"a/b/tests", true},         // the file name is a component too
      {"a\\test\\B.cs", true},     // a backslash splits like "/"
      {"src/App.cs", false},
      // A test project named the ways `dotnet new` users name it: the last
      // dot-separated part of a folder's name ends with Tests or Test, or is
      // Specs.
      {"Src/Acme.Tests/Api.cs", true},
      {"Acme.Test/Deep/Api.cs", true},
      {"Src/Acme.UnitTests/Api.cs", true},
      {"Src/Acme.IntegrationTests/Api.cs", true},
      {"Src/Acme.FunctionalTests/Api.cs", true},
      {"Src/Acme.Web.UnitTest/Api.cs", true},
      {"Src/Acme.Specs/Api.cs", true},
      {"Src\\Acme.Tests\\Api.cs", true},
      {"Src/Acme.Tests.Helpers/Api.cs", false},  // only the last part counts
      {"Src/Acme.tests/Api.cs", false},
      {"Src/Acme.Latest/Api.cs", false},  // ends with a lower-case "test"
      {"Src/Acme.UnitSpecs/Api.cs", false},
      {"Src/Acme.Specs.Core/Api.cs", false},
      {"Src/AcmeTests/Api.cs", false},  // no dot: no project name
      {"Src/Specs/Api.cs", false},
      {"Src/Acme.Benchmarks/Api.cs", false},  // benchmarks and samples are production
      {"Src/Acme.Samples/Api.cs", false},
      {"Src/Acme./Api.cs", false},
      {"Src/Acme.Specs", false},  // a file name is no folder
  };
  for (const Case& c : cases) {
    EXPECT_EQ(csharp_is_test_path(std::string("/w/") + c.relative, "/w"), c.test) << c.relative;
  }
}

TEST(CSharpTestFiles, OnlyThePathBelowTheRootCounts) {
  EXPECT_FALSE(csharp_is_test_path("/tmp/tests/App.cs", "/tmp/tests"));
  EXPECT_TRUE(csharp_is_test_path("/tmp/tests/tests/App.cs", "/tmp/tests"));
  EXPECT_FALSE(csharp_is_test_path("/elsewhere/tests/App.cs", "/w"));
  EXPECT_FALSE(csharp_is_test_path("/tmp/Acme.Tests/App.cs", "/tmp/Acme.Tests"));
  EXPECT_TRUE(csharp_is_test_path("/tmp/Acme.Tests/Acme.Tests/App.cs", "/tmp/Acme.Tests"));
}

// A folder holds tests by its project file, whatever it is called, and so
// do the folders below it; a folder whose project file is named as no test
// project, or is no regular file, holds none.
TEST(CSharpTestFiles, AFolderHoldsTestsByItsProjectFile) {
  shared_test::TempTree tree;
  for (const char* file : {
           "src/UnitTests/Acme.UnitTests.csproj", "src/Samples/Acme.Samples.csproj",
           "src/Specs/Acme.Specs.csproj", "src/Checks/Acme.Tests.Helpers.csproj",
           "src/Targets/Acme.Tests.Net40.csproj", "src/Targets/Acme.Tests.csproj",
           "src/Plain/UnitTests.csproj",  // no dot: named as no test project
           "src/UnitTests/Data/Sample/Sample.csproj",
           "src/Acme/Acme.csproj", "src/Acme/Tests/Acme.Tests.csproj",
           "src/Acme/Deep/Acme.Deep.Tests.csproj.bak",
           "Root.Tests.csproj",  // the root's own project counts for nothing
       }) {
    tree.file(file);
  }
  tree.dir("src/Linked/Acme.Linked.Tests.csproj");  // a folder of that name is no project file
  const struct {
    const char* relative;
    bool test;
  } cases[] = {
      {"src/UnitTests/Api.cs", true},
      {"src/UnitTests/Helpers/Deep/Api.cs", true},
      {"src/UnitTests/Data/Sample/Api.cs", true},  // a project nested in a test project's folder
      {"src/Samples/Api.cs", false},
      {"src/Specs/Api.cs", true},
      {"src/Checks/Api.cs", false},  // only the last dot-separated part counts
      {"src/Targets/Api.cs", true},
      {"src/Plain/Api.cs", false},
      {"src/Acme/Api.cs", false},
      {"src/Acme/Tests/Api.cs", true},
      {"src/Acme/Deep/Api.cs", false},
      {"src/Linked/Api.cs", false},
      {"Api.cs", false},
      {"src/Other/Api.cs", false},
  };
  plugins::csharp::TestFiles tests(tree.root());
  for (const auto& c : cases) EXPECT_EQ(tests.contains(tree.path(c.relative)), c.test) << c.relative;
  EXPECT_FALSE(tests.contains("/elsewhere/src/UnitTests/Api.cs"));
}

// A test project's folder 2,100 folders down, past the 4,095 bytes one call
// of the system takes, holds tests as one near the top does (its folder
// was once listed by its whole path, which failed there).
TEST(CSharpTestFiles, AFolderDeepBelowHoldsTestsByItsProjectFile) {
  shared_test::TempTree tree;
  constexpr int kLevels = 2'100;
  std::vector<int> way{::open(tree.root().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)};
  for (int i = 0; i < kLevels; ++i) {
    ASSERT_EQ(::mkdirat(way.back(), "d", 0755), 0);
    way.push_back(::openat(way.back(), "d", O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_GE(way.back(), 0);
  }
  const int project = ::openat(way[kLevels - 1], "Acme.Tests.csproj", O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
  ASSERT_GE(project, 0);
  ::close(project);
  std::string above;  // the folder above the project's, below the root
  for (int i = 0; i < kLevels - 2; ++i) above += "d/";
  plugins::csharp::TestFiles tests(tree.root());
  EXPECT_FALSE(tests.contains(tree.path(above + "Api.cs")));
  EXPECT_TRUE(tests.contains(tree.path(above + "d/Api.cs")));
  EXPECT_TRUE(tests.contains(tree.path(above + "d/d/Api.cs")));
  // Taken down from the deepest folder up: the tree's own removal goes by
  // paths, too long here.
  ::unlinkat(way[kLevels - 1], "Acme.Tests.csproj", 0);
  for (size_t i = way.size() - 1; i > 0; --i) {
    ::close(way[i]);
    ::unlinkat(way[i - 1], "d", AT_REMOVEDIR);
  }
  ::close(way[0]);
}

TEST(CSharpSettings, ShippedValues) {
  const auto& s = plugins::csharp::structure::config();
  EXPECT_EQ(s.extensions, (std::vector<std::string>{"cs"}));
  EXPECT_EQ(s.skip_dirs, (std::vector<std::string>{"bin", "obj", "node_modules"}));
  EXPECT_EQ(s.test_dirs, (std::vector<std::string>{"test", "tests"}));
  EXPECT_EQ(s.test_project_suffixes, (std::vector<std::string>{"Tests", "Test"}));
  EXPECT_EQ(s.test_project_names, (std::vector<std::string>{"Specs"}));
  EXPECT_EQ(s.test_suffixes, (std::vector<std::string>{"Tests.cs", "Test.cs"}));
  EXPECT_EQ(s.project_extensions, (std::vector<std::string>{"csproj"}));
  EXPECT_EQ(s.external_prefix, "ext:");
  EXPECT_EQ(s.uses_edge, "uses");
  EXPECT_EQ(s.loc_attribute, "loc");
  EXPECT_EQ(s.external_attribute, "external");
  EXPECT_EQ(s.using_directive, "using_directive");
  EXPECT_EQ(s.file_scoped_namespace_declaration, "file_scoped_namespace_declaration");
  EXPECT_EQ(s.generic_name, "generic_name");
  EXPECT_EQ(s.static_keyword, "static");
  EXPECT_EQ(s.type_declarations,
            (std::vector<std::string>{"class_declaration", "struct_declaration", "interface_declaration",
                                      "enum_declaration", "record_declaration", "delegate_declaration"}));
  EXPECT_EQ(s.name_field, "name");
  EXPECT_EQ(s.qualifier_field, "qualifier");
}

}  // namespace
