// `vorlix docs` run by the built program: the language listing, a catalog,
// the playbook, documents, and the failures with their statuses. The
// languages are whatever plugins the program registers; the tests read them
// from the listing.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/files.hpp"
#include "tests/support/program.hpp"

namespace {

namespace fs = std::filesystem;

using e2e::Outcome;

class DocsE2e : public ::testing::Test {
 protected:
  // Inserts "docs" at the front, so callers pass only the language and subject. The vector is
  // taken by value, so the insertion never changes the caller's copy.
  Outcome docs(std::vector<std::string> args) {
    args.insert(args.begin(), "docs");
    return e2e::vorlix(dir_, std::move(args));
  }

  // The error text after the log's time stamp.
  static std::string error_of(const Outcome& outcome) {
    // When stderr holds no "error: ", the whole stream is returned. A failing comparison then
    // shows everything that was written instead of an empty string.
    const auto at = outcome.err.find("error: ");
    return at == std::string::npos ? outcome.err : outcome.err.substr(at);
  }

  // The language names of the listing.
  std::vector<std::string> registered() {
    // Runs a fresh listing on every call, so the names are those of the plugins this build
    // registers rather than a fixed list.
    const Outcome listing = docs({});
    std::vector<std::string> names;
    // The search starts at the " - base" entry, so base is never taken for a language. Each later
    // "\n - " opens one name. For example, "\n - cpp — detected in this project" gives start at
    // the 'c' and end at the following space, so the name is "cpp".
    std::size_t at = listing.out.find(" - base");
    while ((at = listing.out.find("\n - ", at + 1)) != std::string::npos) {
      const std::size_t start = at + 4;
      // A name ends at its first space, before any " — ..." text, or at the newline of a bare
      // entry such as " - c\n".
      const std::size_t end = listing.out.find_first_of(" \n", start);
      names.push_back(listing.out.substr(start, end - start));
    }
    return names;
  }

  e2e::Scratch scratch_;
  // Members are initialised in declaration order, so scratch_ exists before dir_ reads its path.
  // Swapping the two declarations would read a path from an unconstructed object.
  const fs::path dir_ = scratch_.path();
};

TEST_F(DocsE2e, ListingInAnEmptyDirectory) {
  const Outcome listing = docs({});
  EXPECT_EQ(listing.status, 0);
  EXPECT_EQ(listing.err, "");
  EXPECT_TRUE(listing.out.starts_with(
      "plugins (languages):\n - base — the language-agnostic catalog (shared defaults)\n - "));
  EXPECT_TRUE(listing.out.ends_with("\n\nRun:\n"
                                    "    vorlix docs <lang>            # the full subject catalog\n"
                                    "    vorlix docs <lang> <subject>  # a metric / principle / category, or `ai`\n"));
  // Nothing in an empty directory can be detected, so no entry carries the mark.
  EXPECT_EQ(listing.out.find("detected"), std::string::npos);
  const std::vector<std::string> names = registered();
  // The listing is expected in sorted order, and every name must be one the test knows. A newly
  // registered plugin fails this test until it is added to the list below.
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_NE(std::find(names.begin(), names.end(), "python"), names.end());
  for (const std::string& name : names) {
    EXPECT_TRUE(name == "c" || name == "cpp" || name == "csharp" || name == "go" || name == "js" || name == "md" ||
                name == "python" || name == "rust" || name == "ts")
        << name;
  }
}

TEST_F(DocsE2e, ListingMarksTheDetectedLanguages) {
  // A pyproject.toml alone makes python a detected language of this directory.
  std::ofstream(dir_ / "pyproject.toml") << "[project]\nname = \"x\"\n";
  const Outcome listing = docs({});
  EXPECT_EQ(listing.status, 0);
  EXPECT_NE(listing.out.find("\n - python — detected in this project\n"), std::string::npos) << listing.out;
  // A broken configuration changes nothing.
  std::ofstream(dir_ / "vorlix.toml") << "not toml [";
  EXPECT_EQ(docs({}).out, listing.out);
  // A subject given where the language belongs fails with status 1. The error suggests only the
  // detected languages, here just python.
  const Outcome wrong = docs({"KISS"});
  EXPECT_EQ(wrong.status, 1);
  EXPECT_EQ(wrong.out, "");
  EXPECT_EQ(error_of(wrong),
            "error: `KISS` is not a language — docs are per-language, so the language comes first:\n"
            "  vorlix docs <lang> KISS\n"
            "This project's languages: python (or `base` for the language-agnostic docs).\n");
}

// The .h headers of a tree written in C++ are C++'s: C is not detected by
// them; a project that gives C its extensions makes them C's again.
TEST_F(DocsE2e, HeadersOfACppTreeDetectCppAlone) {
  // Empty files are enough, since only their names are in play.
  std::ofstream(dir_ / "a.cpp") << "";
  std::ofstream(dir_ / "a.h") << "";
  const Outcome listing = docs({});
  // The c entry must carry no mark and be followed directly by the marked cpp entry.
  EXPECT_NE(listing.out.find("\n - c\n - cpp — detected in this project\n"), std::string::npos) << listing.out;
  // Gives C the h extension through a --config override, after which both languages are marked.
  const Outcome configured = docs({"--config", "plugins.c.extensions=c,h"});
  EXPECT_NE(configured.out.find("\n - c — detected in this project\n - cpp — detected in this project\n"),
            std::string::npos)
      << configured.out;
}

TEST_F(DocsE2e, UnknownLanguageListsEveryLanguage) {
  // A language that matches no plugin fails even when the subject is valid. The error lists every
  // language, with aliases in parentheses such as "python (py)".
  const Outcome wrong = docs({"cobol", "KISS"});
  EXPECT_EQ(wrong.status, 1);
  EXPECT_EQ(wrong.out, "");
  const std::string error = error_of(wrong);
  EXPECT_TRUE(error.starts_with("error: `cobol` is not a language — docs are per-language, so the language comes "
                                "first:\n  vorlix docs <lang> cobol\nAvailable languages: "))
      << error;
  EXPECT_NE(error.find("python (py)"), std::string::npos);
  EXPECT_TRUE(error.ends_with(" (or `base` for the language-agnostic docs).\n"));
}

TEST_F(DocsE2e, CatalogOfAnAlias) {
  // The alias "py" prints the catalog under the full name "python".
  const Outcome catalog = docs({"py"});
  EXPECT_EQ(catalog.status, 0);
  EXPECT_EQ(catalog.err, "");
  EXPECT_TRUE(catalog.out.starts_with(
      "vorlix docs python <subject> — print a reference doc to stdout (no analysis).\n\n  complexity — "))
      << catalog.out;
  EXPECT_NE(catalog.out.find("\n    - KISS: Keep It Simple\n"), std::string::npos);
  EXPECT_TRUE(catalog.out.ends_with("and `docs python metrics` (the full metric index).\n"));
  // A --config naming a file that does not exist leaves the catalog text unchanged.
  EXPECT_EQ(docs({"python", "--config", "missing.toml"}).out, catalog.out);
}

TEST_F(DocsE2e, PlaybookForALanguage) {
  // Each language is checked against the registered list. A build without the python or rust
  // plugin must then reject it as an unknown language rather than print a playbook.
  const std::vector<std::string> names = registered();
  for (const std::string lang : {"python", "rust"}) {
    const Outcome ai = docs({lang, "AI"});
    if (std::find(names.begin(), names.end(), lang) == names.end()) {
      EXPECT_EQ(ai.status, 1) << lang;
      EXPECT_TRUE(error_of(ai).starts_with("error: `" + lang + "` is not a language")) << ai.err;
      continue;
    }
    EXPECT_EQ(ai.status, 0) << lang;
    EXPECT_TRUE(ai.out.starts_with("# vorlix — AI agent skill\n"));
    // The playbook for a named language has every placeholder filled in, and it offers no language
    // choice.
    EXPECT_EQ(ai.out.find("<lang>"), std::string::npos);
    EXPECT_EQ(ai.out.find("Select a language"), std::string::npos);
    EXPECT_NE(ai.out.find("`vorlix docs " + lang + " ADP`"), std::string::npos);
    EXPECT_NE(ai.out.find("\n### KISS — Keep It Simple, Stupid Full doc: `vorlix docs " + lang + " KISS`\n"),
              std::string::npos);
    // "a-i" must print exactly what "AI" prints.
    EXPECT_EQ(docs({lang, "a-i"}).out, ai.out);
  }
  // The base playbook keeps the <lang> placeholder in its commands but names base in the KISS
  // pointer.
  const Outcome base = docs({"base", "ai"});
  EXPECT_EQ(base.status, 0);
  EXPECT_NE(base.out.find("vorlix docs <lang> ADP"), std::string::npos);
  EXPECT_NE(base.out.find("Full doc: `vorlix docs base KISS`"), std::string::npos);
}

TEST_F(DocsE2e, DocumentsOfSubjects) {
  // Subjects are matched across case and separator: "hk", "fan-in" (titled fan_in), "kiss",
  // "Principles" and "METRICS" all resolve.
  const Outcome hk = docs({"base", "hk"});
  EXPECT_EQ(hk.status, 0);
  EXPECT_TRUE(hk.out.starts_with("# hk: God-object risk (HK)\n")) << hk.out;
  // A metric's output is its own text, then "\n---\n", then the document composed for it.
  EXPECT_NE(hk.out.find("\n---\n\n# HK — Henry–Kafura\n"), std::string::npos);
  EXPECT_NE(hk.out.find("vorlix docs <lang> hk"), std::string::npos);
  const Outcome py = docs({"py", "fan-in"});
  EXPECT_EQ(py.status, 0);
  EXPECT_TRUE(py.out.starts_with("# fan_in: Incoming dependencies")) << py.out;
  EXPECT_NE(py.out.find("\n---\n\n# Fan-in — Afferent Coupling\n"), std::string::npos);
  const Outcome kiss = docs({"python", "kiss"});
  EXPECT_TRUE(kiss.out.starts_with("# KISS — Keep It Simple, Stupid (in Python)\n")) << kiss.out;
  const Outcome loc = docs({"python", "loc"});
  EXPECT_TRUE(loc.out.starts_with("Lines of Code\nphysical line counts\n\n")) << loc.out;
  const Outcome principles = docs({"python", "Principles"});
  EXPECT_TRUE(principles.out.starts_with("Principles — print one with `vorlix docs python <ID>`:\n\n  - CPX: "));
  const Outcome metrics = docs({"base", "METRICS"});
  EXPECT_TRUE(metrics.out.starts_with("Metrics — print one with `vorlix docs <lang> <metric>`:\n\n  complexity"));
}

// A metric's text says what the language counts: its own decision points,
// its own count of lines; `docs base metrics` lists every metric a limit can
// name, `loc` included.
TEST_F(DocsE2e, MetricTextsSayWhatTheLanguageCounts) {
  // Each case pairs the docs arguments with substrings the metric text must contain and substrings
  // it must not contain.
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> has;
    std::vector<std::string> lacks;
  } cases[] = {
      {{"python", "cyclomatic"},
       {"\nA function starts at 1 and gains 1 per decision point: each `if` and `elif`", "each `with`",
        "each `assert`", "the `else` of a `for` or `while` loop", "A `match` and its `case` arms add nothing"},
       {"<br>", "`switch`"}},
      {{"py", "branches"}, {"each `except`, each `with`, each `assert`"}, {"`switch`"}},
      {{"js", "cyclomatic"}, {"each `case` of a `switch` (not `default`)", "each `catch`"}, {"`match`", "`with`"}},
      {{"csharp", "branches"}, {"each `case` and `default` label of a `switch` statement", "`foreach`"}, {}},
      {{"rust", "cyclomatic"}, {"each arm of a `match` (`_` too; a guard adds nothing), each `?`"}, {"`switch`"}},
      {{"md", "cyclomatic"}, {"no decision points"}, {"`if`"}},
      {{"base", "cyclomatic"}, {"`vorlix docs <language> cyclomatic` names one language's"}, {"`elif`"}},
      {{"base", "metrics"}, {"\n  loc — physical line counts\n    - blank: Blank lines\n", "\n    - loc: Total lines\n"}, {}},
      {{"python", "loc"},
       {"\n  - loc: Total lines — Total lines of the file, blank and comment lines included (unlike `sloc`), counted "
        "as its line feeds plus one",
        "a 500-line file has 501", "the lines of a docstring (a string standing as a statement of its own), which "
        "count as comment lines"},
       {"raw file line count", "non-whitespace"}},
      {{"go", "loc"}, {"counted as its line feeds plus one"}, {"raw file line count"}},
      {{"rust", "loc"}, {"\n  - loc: Total lines — Total lines of the file as written"}, {"line feeds plus one"}},
      {{"c", "loc"}, {"Total lines of the file as written"}, {"line feeds plus one"}},
  };
  for (const auto& c : cases) {
    const Outcome run = docs(c.args);
    const std::string what = c.args[0] + " " + c.args[1];
    EXPECT_EQ(run.status, 0) << what << "\n" << run.err;
    // The metric's own text, without the document printed after it.
    const std::string text = run.out.substr(0, run.out.find("\n---\n"));
    for (const std::string& part : c.has) EXPECT_NE(text.find(part), std::string::npos) << what << ": " << part;
    for (const std::string& part : c.lacks) EXPECT_EQ(text.find(part), std::string::npos) << what << ": " << part;
  }
}

// What `mi` ranges over and what the coupling counts hold: `fan_out`
// counts the project's files alone, the libraries are `fan_out_external`,
// and `hk`, which reads `fan_out`, says so wherever it is composed.
TEST_F(DocsE2e, MaintainabilityAndCouplingTextsSayWhatTheyCount) {
  // These cases search the whole output, document included, because the hk table rows are expected
  // in the document that follows the metric text.
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> has;
    std::vector<std::string> lacks;
  } cases[] = {
      {{"base", "mi"},
       {"171 at most, lower for larger and more complex code, and below 0 for the largest files",
        "Formula: 171 − 5.2·ln(volume)"},
       {"0–100"}},
      {{"base", "fan_out"},
       {"`fan_out` counts the distinct other files of the project its edges point to",
        "a library from outside the project does not count there", "`fan_out` 4 and `fan_out_external` 3"},
       {"project files and external libraries alike"}},
      {{"base", "hk"}, {"| `fan_out` | distinct project modules the file depends on (external libraries count apart"}, {}},
      {{"rust", "hk"}, {"| `fan_out` | distinct project modules the file depends on (external libraries count apart"}, {}},
  };
  for (const auto& c : cases) {
    const Outcome run = docs(c.args);
    const std::string what = c.args[0] + " " + c.args[1];
    EXPECT_EQ(run.status, 0) << what << "\n" << run.err;
    for (const std::string& part : c.has) EXPECT_NE(run.out.find(part), std::string::npos) << what << ": " << part;
    for (const std::string& part : c.lacks) EXPECT_EQ(run.out.find(part), std::string::npos) << what << ": " << part;
  }
}

TEST_F(DocsE2e, UnknownSubjectPrintsTheCatalogAndFails) {
  // An unknown subject prints the header and the catalog on stdout, sends the error to stderr, and
  // exits with status 1.
  const Outcome unknown = docs({"python", "xyz"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_TRUE(unknown.out.starts_with("Unknown docs subject `xyz` for language `python`.\n\nvorlix docs python "));
  EXPECT_EQ(error_of(unknown), "error: unknown docs subject \"xyz\" for language \"python\" — see the list above\n");
  // After the header and its blank line, stdout is exactly what `docs python` prints alone.
  EXPECT_EQ(docs({"python"}).out, unknown.out.substr(unknown.out.find("vorlix docs python")));
  // Both streams into one pipe, standard output held until it is flushed:
  // the list comes first, so the error's "above" is so.
  const Outcome both = e2e::vorlix_after("exec 2>&1; exec ", dir_, {"docs", "python", "xyz"});
  EXPECT_EQ(both.status, 1);
  // The merged stream must begin with the complete stdout text, which proves stdout was written
  // out before the error.
  ASSERT_TRUE(both.out.starts_with(unknown.out)) << both.out;
  // The rest of the merged output is wrapped as the stderr of an Outcome so error_of can be
  // reused. Its error text must equal that of the separate run.
  EXPECT_EQ(error_of(Outcome{1, "", both.out.substr(unknown.out.size())}), error_of(unknown));
}

// An unknown subject is echoed on standard output with its control
// characters escaped, as the error line writes them: an escape sequence in
// an argument never reaches the terminal.
TEST_F(DocsE2e, UnknownSubjectIsEchoedWithoutItsControlCharacters) {
  // The argument mixes ESC, BEL, a newline, DEL and a two-byte sequence.
  const Outcome unknown = docs({"python", "\x1b[2J\x1b]0;title\x07red\nline\x7f\xc2\x9b"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_TRUE(unknown.out.starts_with(
      "Unknown docs subject `\\u{1b}[2J\\u{1b}]0;title\\u{7}red\\nline\\u{7f}\\u{9b}` for language `python`.\n\n"))
      << unknown.out;
  EXPECT_EQ(unknown.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(error_of(unknown).find('\x1b'), std::string::npos) << unknown.err;
  EXPECT_NE(error_of(unknown).find("\"\\u{1b}[2J\\u{1b}]0;title\\u{7}red\\nline\\u{7f}"), std::string::npos)
      << unknown.err;
}

// Many editors save a file with a byte-order mark before its first line.
// The texts a configuration names (a document of [templates.languages.<lang>],
// a base document a language document is composed over, the prompt
// template) are read without it: their title or first heading stays one.
TEST_F(DocsE2e, TextsSavedWithAByteOrderMarkKeepTheirFirstLine) {
  // The UTF-8 byte-order mark is written before every text that the configuration names.
  const std::string bom = "\xEF\xBB\xBF";
  std::string hk = bom + "# HK \xE2\x80\x94 ours\n\nOur intro.\n";
  // The HK document is given a title, an intro and these section headings, each followed by a line
  // of text.
  for (const char* section : {"What it measures", "Why it matters", "Reducing it", "How vorlix surfaces it",
                              "A workflow: dissecting and splitting a high-HK file", "Related principles",
                              "References"}) {
    hk += std::string("\n## ") + section + "\n\nText.\n";
  }
  e2e::write(dir_ / "kiss.md", bom + "# KISS \xE2\x80\x94 ours\n\nBody.\n");
  e2e::write(dir_ / "hk.md", hk);
  e2e::write(dir_ / "prompt.md", bom + "## intro\nOur intro.\n## task\n- Our task.\n");
  // The configuration points the prompt template, python's KISS document and base's HK document at
  // the files written above.
  e2e::write(dir_ / "vorlix.toml",
             "version = \"5.0\"\n[templates]\nprompt = \"prompt.md\"\n"
             "[templates.languages.python]\nKISS = \"kiss.md\"\n[templates.languages.base]\nHK = \"hk.md\"\n");
  // An empty pyproject.toml and a.py give the report case a python project to analyse.
  e2e::write(dir_ / "pyproject.toml", "");
  e2e::write(dir_ / "a.py", "def f(a):\n    return a\n");

  const struct {
    std::vector<std::string> args;
    std::string line;  // a whole line of the output
  } cases[] = {
      {{"docs", "python", "KISS"}, "# KISS \xE2\x80\x94 ours"},
      // rust/HK.md takes its title from the base document it includes.
      {{"docs", "rust", "HK"}, "# HK \xE2\x80\x94 ours (in Rust)"},
      {e2e::cat({"report", ".", "--prompt", "SRP"}, e2e::kGitFacts), "Our intro."},
  };
  for (const auto& c : cases) {
    // Every case has at least three arguments; the report case has more, because kGitFacts is
    // appended to it.
    SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args[2]);
    const Outcome run = e2e::vorlix(dir_, c.args);
    EXPECT_EQ(run.status, 0) << run.err;
    // Prefixing "\n" lets a match on the first output line count as a whole line, as every other
    // line does.
    EXPECT_TRUE(("\n" + run.out).find("\n" + c.line + "\n") != std::string::npos) << run.out;
    // The mark must be gone both as raw bytes and as a "feff" escape.
    EXPECT_EQ(run.out.find("feff"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find(bom), std::string::npos) << run.out;
  }
}

}  // namespace
