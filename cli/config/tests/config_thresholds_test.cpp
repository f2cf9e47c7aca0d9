/*
 * Checks quote_suffixed_thresholds, a line rewrite of TOML text that puts double quotes round a
 * number with a letter suffix, such as 1.5M or 1_000G. Only a plain key = value line under a
 * header whose name holds thresholds is rewritten. Dotted or quoted keys, inline tables, malformed
 * numbers and other sections are copied as they are. So are lines inside multi-line strings,
 * arrays or inline tables.
 */
#include "cli/config/thresholds.hpp"

#include <gtest/gtest.h>

namespace cli::config {
namespace {

TEST(QuoteSuffixedThresholds, RewritesOnlyPlainLinesUnderThresholdsHeaders) {
  struct Row {
    const char* text;
    const char* expected;
  };
  // Output lines end in \n even where the input used \r\n or lacked a last newline, as z=2m shows.
  // An empty input stays empty, and a quote inside a comment opens no string.
  const Row rows[] = {
      {"[plugins.base.rules.thresholds.file]\nhk = 1.5M  # x\n",
       "[plugins.base.rules.thresholds.file]\nhk = \"1.5M\"  # x\n"},
      {"[plugins.base.rules.thresholds.file]\nsloc = 800\nhk = \"2K\"\n",
       "[plugins.base.rules.thresholds.file]\nsloc = 800\nhk = \"2K\"\n"},
      {"[plugins.base.rules]\nfile.sloc = 5K\n", "[plugins.base.rules]\nfile.sloc = 5K\n"},
      {"[plugins.rust.rules.thresholds.file]\na = 5k\n[plugins.rust.levels]\nb = 5k\n",
       "[plugins.rust.rules.thresholds.file]\na = \"5k\"\n[plugins.rust.levels]\nb = 5k\n"},
      {"  [[x.thresholds]]\n\tsloc-max\t=\t1_000G\t#c\r\n", "  [[x.thresholds]]\n\tsloc-max\t=\t\"1_000G\"\t#c\n"},
      {"[t.thresholds]\nfile.hk = 5K\n\"q\" = 5K\nv = { a = 5K }\nw = 5.5.5K\nx = K\ny = 5KB\nz=2m", 
       "[t.thresholds]\nfile.hk = 5K\n\"q\" = 5K\nv = { a = 5K }\nw = 5.5.5K\nx = K\ny = 5KB\nz=\"2m\"\n"},
      {"sloc = 5K\n", "sloc = 5K\n"},
      {"[thresholds\nk = 1k\n", "[thresholds\nk = \"1k\"\n"},
      {"", ""},
      {"a\n\n", "a\n\n"},
      // Lines inside strings, arrays and inline tables are neither headers
      // nor values, whatever they read.
      {"[p]\nprompt = \"\"\"\n[a.thresholds]\nsloc = 5K\n\"\"\"\nsloc = 5K\n",
       "[p]\nprompt = \"\"\"\n[a.thresholds]\nsloc = 5K\n\"\"\"\nsloc = 5K\n"},
      {"[t.thresholds]\nx = \"\"\"\n[other]\nhk = 2K\n\"\"\"\r\ny = '''\r\nsloc = 5K'''\nsloc = 5K\n",
       "[t.thresholds]\nx = \"\"\"\n[other]\nhk = 2K\n\"\"\"\ny = '''\nsloc = 5K'''\nsloc = \"5K\"\n"},
      {"[t.thresholds]\nx = [\n  [1],\n]\ny = {\n  z = 5K,\n}\nsloc = 5K\n",
       "[t.thresholds]\nx = [\n  [1],\n]\ny = {\n  z = 5K,\n}\nsloc = \"5K\"\n"},
      {"[t.thresholds] # \"\nhk = 1k # '\ns = \"[x]\"\nsloc = 5K\n",
       "[t.thresholds] # \"\nhk = \"1k\" # '\ns = \"[x]\"\nsloc = \"5K\"\n"},
  };
  for (const Row& row : rows) EXPECT_EQ(quote_suffixed_thresholds(row.text), row.expected) << row.text;
}

}  // namespace
}  // namespace cli::config
