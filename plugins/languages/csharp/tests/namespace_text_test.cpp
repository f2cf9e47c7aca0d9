#include "plugins/languages/csharp/namespace_text.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using plugins::csharp::structure::CSharpReach;
using plugins::csharp::structure::CSharpUsing;
using plugins::csharp::structure::plain_declarations;
using plugins::csharp::structure::SegmentSet;
using plugins::csharp::structure::WantedSegments;

TEST(CSharpNamespaceText, WantedSegmentsOfUsings) {
  // The segments view the targets' texts.
  const std::vector<CSharpUsing> usings = {
      {"Acme.Tests.Benchmarks", 1, 0, false, CSharpReach::namespace_only},
      {"System", 2, 0, false, CSharpReach::namespace_only},
      {"Acme.Tests.XAssert", 3, 0, false, CSharpReach::namespace_or_type},
  };
  WantedSegments wanted;
  for (const CSharpUsing& one : usings) wanted.add(one);
  EXPECT_EQ(wanted.last, (SegmentSet{"Benchmarks", "System"}));
  EXPECT_EQ(wanted.any, (SegmentSet{"Acme", "Tests", "XAssert"}));
}

// The names of a file's declarations when all are written plainly; nothing
// when one may be written in a way a look at the text does not read.
TEST(CSharpNamespaceText, PlainDeclarations) {
  using Names = std::optional<std::vector<std::string_view>>;
  const struct {
    std::string source;
    Names names;
  } cases[] = {
      {"namespace Acme.Tests.Benchmarks { }", Names{{"Acme.Tests.Benchmarks"}}},
      {"namespace Acme.Tests.Benchmarks;", Names{{"Acme.Tests.Benchmarks"}}},
      {"namespace Acme { namespace Benchmarks { } }", Names{{"Acme", "Benchmarks"}}},
      {"namespace\n  Acme.Tests\n{\n}", Names{{"Acme.Tests"}}},
      {"namespace Linq{}", Names{{"Linq"}}},
      {"using Acme.Benchmarks;\nclass NamespaceHelper { }", Names{std::vector<std::string_view>{}}},
      {"", Names{std::vector<std::string_view>{}}},
      {"namespace Ünï.Cödé { }", Names{{"Ünï.Cödé"}}},
      // Written another way, or the word where no name follows.
      {"namespace Acme./*c*/Benchmarks { }", std::nullopt},
      {"namespace Acme . Benchmarks { }", std::nullopt},
      {"namespace @Benchmarks { }", std::nullopt},
      {"namespace Acme.Tests // the tests\n{ }", std::nullopt},
      {"// the namespace of the tests\nnamespace Acme.Tests;", std::nullopt},
      {"var s = \"namespace\";", std::nullopt},
      {"namespace", std::nullopt},
      {"namespace Acme.", std::nullopt},
      {"namespace Acme.\\u0042enchmarks { }", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(plain_declarations(c.source), c.names) << c.source;
}

}  // namespace
