#include "cli/url_credentials.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/app.hpp"

namespace cli {
namespace {

TEST(ArgumentCredentials, EveryUrlInAnArgumentLosesItsUserPart) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"https://ci:glpat-T0KEN@gitlab.example.com/team/p.git", "https://gitlab.example.com/team/p.git"},
      {"--git.origin=https://ci:T0KEN@host/p.git", "--git.origin=https://host/p.git"},
      {"plugins.x.url=http://u:p@host:8080?q=1", "plugins.x.url=http://host:8080?q=1"},
      {"ssh://git@host:2222/r.git", "ssh://host:2222/r.git"},
      {"https://a@b@host/r", "https://host/r"},                 // the last "@" of the authority ends the user part
      {"https://u:p@host", "https://host"},
      {"https://host/path@v1", "https://host/path@v1"},         // an "@" in the path is not a credential
      {"https://u:p@a/x,https://v:q@b/y", "https://a/x,https://b/y"},  // every URL of the argument
      {"[\"https://u:p@a\",\"ftp://v@b\"]", "[\"https://a\",\"ftp://b\"]"},  // quotes end an authority
      {"see https://host/ and mail me@host", "see https://host/ and mail me@host"},
      {"a b https://u:p@h c@d", "a b https://h c@d"},           // a blank ends the authority
      {"git@github.com:o/r.git", "git@github.com:o/r.git"},     // the scp-like form has no credentials
      {"://u@h/r", "://u@h/r"},                                 // no scheme
      {"=://u@h/r", "=://u@h/r"},
      {"file:///srv/r.git", "file:///srv/r.git"},
      {"src/a.c", "src/a.c"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(strip_argument_credentials(c.in), c.out) << c.in;
}

// The text that the snapshot stores and the start and closing lines log.
// The origin `--git.origin` names is written as the snapshot stores it,
// without the query and fragment that may carry a token.
TEST(ArgumentCredentials, CommandTextHoldsNone) {
  const std::vector<std::string> args = {"report", ".", "--git.origin", "https://ci:T0KEN@host/p.git",
                                         "--git.origin=https://ci:T0KEN@host/p.git"};
  EXPECT_EQ(command_text(args), "vorlix report . --git.origin https://host/p.git --git.origin=https://host/p.git");
  const std::vector<std::string> queries = {"report",
                                            "--git.origin",
                                            "https://host/p.git?private_token=T0KEN#f",
                                            "--git.origin=git@host:p.git?access_token=T0KEN",
                                            "--config",
                                            "plugins.x.url=https://host/doc?page=2",
                                            "--git.origin"};
  EXPECT_EQ(command_text(queries),
            "vorlix report --git.origin https://host/p.git --git.origin=git@host:p.git --config "
            "plugins.x.url=https://host/doc?page=2 --git.origin");
}

}  // namespace
}  // namespace cli
