// Texts a checkout's configuration or a command line puts before people: a
// principle's title and prompt in `report --prompt`, a metric's label and
// description and a document named by `[templates.languages]` in `docs`,
// the key or value a configuration error quotes, the value a usage error
// echoes, the findings of `check`. Each reaches standard output and
// standard error with its control, separator, direction and zero-width
// characters escaped; line breaks and tabs stay where a text has several
// lines.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/json/reader.hpp"
#include "tests/support/files.hpp"
#include "tests/support/program.hpp"

namespace {

namespace fs = std::filesystem;

using e2e::Outcome;
using e2e::write;

// Hidden messages that ride on characters taking no room: tags behind black
// flags (they spell "ignore" and "llrules"), a run of variation selectors
// (one per byte of "rm -rf ~"), a soft hyphen, a Hangul filler, joiners
// between Devanagari consonants that join nothing; selectors carried by
// characters that draw nothing (U+FFFC, an accent, an Egyptian format
// control) or by letters no list pairs them with; accents that look the
// same piled on one letter; joiners between vowel marks; a tone mark piled
// behind zero-width spaces in Thai, Lao, Khmer and Myanmar, and a madda
// behind a joiner on a letter that has one. Each is shown escaped.
struct Payload {
  std::string raw;
  std::string shown;
};

// The variation selector U+FE00 + `i` % 14, raw or shown.
std::string selector(int i, bool shown) {
  const int n = i % 14;
  std::string raw = "\uFE00";
  raw[2] = static_cast<char>(0x80 + n);
  return shown ? "\\u{fe0" + std::string(1, "0123456789abcd"[n]) + "}" : raw;
}

// `before`, then `n` times `carrier` (shown as `carrier_shown`) with a
// selector, then `after`.
Payload carried(const std::string& before, const std::string& carrier, const std::string& carrier_shown, int n,
                const std::string& after) {
  Payload p{before, before};
  for (int i = 0; i < n; ++i) {
    p.raw += carrier + selector(i, false);
    p.shown += carrier_shown + selector(i, true);
  }
  p.raw += after;
  p.shown += after;
  return p;
}

// "e" with `n` acute accents, U+0301 and U+0341 in turn: all but the first
// repeat the one before.
Payload piled_accents(int n) {
  Payload p{"e\u0301", "e\u0301"};
  for (int i = 1; i < n; ++i) {
    p.raw += i % 2 ? "\u0341" : "\u0301";
    p.shown += i % 2 ? "\\u{341}" : "\\u{301}";
  }
  return p;
}

Payload joiners_between_marks() {
  Payload p{"\u0628", "\u0628"};
  for (int i = 0; i < 6; ++i) {
    p.raw += "\u064E\u200D";
    p.shown += "\u064E\\u{200d}";
  }
  p.raw += "\u064E\u0628";
  p.shown += "\u064E\u0628";
  return p;
}

// A Thai tone mark on its letter, then forty times a zero-width space and
// the same mark.
Payload thai_pile() {
  Payload p{"\u0E01\u0E48", "\u0E01\u0E48"};
  for (int i = 0; i < 40; ++i) {
    p.raw += "\u200B\u0E48";
    p.shown += "\\u{200b}\u0E48";
  }
  return p;
}

const std::vector<Payload> kPayloads = {
    {"\U0001F3F4\U000E0069\U000E0067\U000E006E\U000E006F\U000E0072\U000E0065\U000E007F "
     "\U0001F3F4\U000E006C\U000E006C\U000E0072\U000E0075\U000E006C\U000E0065\U000E0073\U000E007F",
     "\U0001F3F4\\u{e0069}\\u{e0067}\\u{e006e}\\u{e006f}\\u{e0072}\\u{e0065}\\u{e007f} "
     "\U0001F3F4\\u{e006c}\\u{e006c}\\u{e0072}\\u{e0075}\\u{e006c}\\u{e0065}\\u{e0073}\\u{e007f}"},
    {"A\U000E0162\U000E015D\U000E0110\U000E011D\U000E0162\U000E0156\U000E0110\U000E016E",
     "A\\u{e0162}\\u{e015d}\\u{e0110}\\u{e011d}\\u{e0162}\\u{e0156}\\u{e0110}\\u{e016e}"},
    {"pa\u00ADss", "pa\\u{ad}ss"},
    {"pa\u3164ss", "pa\\u{3164}ss"},
    {"\u0915\u200D\u0916\u200C\u0917", "\u0915\\u{200d}\u0916\\u{200c}\u0917"},
    carried("invoice", "\uFFFC", "\\u{fffc}", 24, ""),
    carried("cafe", "\u0301", "\u0301", 20, " menu"),
    carried("Keep modules small", "\uFFFC", "\\u{fffc}", 20, "."),
    {"r\uFE0Dm\uFE03 -\uFE00rf \u0628\uFE05\u0628 \u0E01\uFE02", "r\\u{fe0d}m\\u{fe03} -\\u{fe00}rf \u0628\\u{fe05}\u0628 \u0E01\\u{fe02}"},
    piled_accents(60),
    {"\U00013000\U00013430\uFE00\U00013431\uFE01\U00013001", "\U00013000\\u{13430}\\u{fe00}\\u{13431}\\u{fe01}\U00013001"},
    joiners_between_marks(),
    {"\u1811\u180B\u1802\u180C", "\u1811\\u{180b}\u1802\\u{180c}"},
    thai_pile(),
    {"\u0E81\u0EC8\u200B\u0EC8 \u1780\u17CB\u200B\u17CB \u1000\u1037\u200B\u1037 \u0622\u200D\u0653",
     "\u0E81\u0EC8\\u{200b}\u0EC8 \u1780\u17CB\\u{200b}\u17CB \u1000\u1037\\u{200b}\u1037 \u0622\\u{200d}\u0653"},
};

// `raw` as the text of a TOML basic string: every character beyond ASCII as
// "\U" and its eight hex digits.
std::string toml_text(std::string_view raw) {
  std::string out;
  for (std::size_t i = 0; i < raw.size();) {
    const auto b = static_cast<unsigned char>(raw[i]);
    if (b < 0x80) {
      out.push_back(raw[i++]);
      continue;
    }
    const std::size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    std::uint32_t cp = b & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(raw[i + k]) & 0x3F);
    char code[16];
    std::snprintf(code, sizeof code, "\\U%08X", static_cast<unsigned>(cp));
    out += code;
    i += n;
  }
  return out;
}

// Every payload, raw or shown, parted by " | ".
std::string all_payloads(bool shown) {
  std::string out;
  for (const auto& p : kPayloads) out += (out.empty() ? "" : " | ") + (shown ? p.shown : p.raw);
  return out;
}

// The configuration of the fixture: every text below carries an escape
// sequence, an OSC 8 link, a bell, a right-to-left override, zero-width
// characters, the line and paragraph separators or NEL.
constexpr std::string_view kHostileConfig = R"(version = "5.0"

[templates]
prompt = "prompt.md"

[templates.languages.python]
KISS = "kiss.md"

[plugins.python.metrics.dread]
formula_cel = "sloc"
label = "Ev\u001b[1mil\u202e"
name = "Evil \u200b metric\u0007"
short = "E\u2066V"
description = "Desc \u001b[31mred\nsecond\u2028line \u202eend\u0085"
warning = 1.0

[plugins.python.principles.EVIL]
label = "EVIL"
title = "EVIL \u2014 Title \u001b]8;;http://x.example\u0007link\u001b]8;;\u0007 \u202eeltit\u200d"
prompt = "Line one\nline \u001b[2J two\u0007 \u2029\ufeff end"
sort_metric = "dread"
connections = ["in", "out"]

[plugins.base.rules.checks.sep]
when = "true"
message = "one\u2028two\u2029three\u0085four\u202efive"
group = "SEP"
)";

constexpr std::string_view kHostilePrompt =
    "# Template\n\n## intro\n\nIntro \x1b]0;title\x07 text\xE2\x80\x8B.\n\n## doc_note\n\nNote {id}.\n\n"
    "## task\n\n- Task \xE2\x80\xAE{id}.\n\n## focus\n\nFocus\xC2\x85.\n";

constexpr std::string_view kHostileDocument =
    "# KISS \xE2\x80\x94 overridden\n\nBody \x1b[2J\x1b[H line\tkept\nsecond \xE2\x80\xAE line\xE2\x80\xA8" "end\n";

// Whether a character above U+007F must not reach a terminal raw where no
// rule of writing keeps it: C1, the line and paragraph separators, the
// interlinear annotation characters, U+FFFC, the Egyptian hieroglyph format
// controls and Unicode's default-ignorable code points (15.0), written out
// here apart from the program's own tables.
bool hidden_code(std::uint32_t cp) {
  static constexpr std::uint32_t kRanges[][2] = {
      {0x80, 0x9F},       {0xAD, 0xAD},       {0x34F, 0x34F},     {0x61C, 0x61C},   {0x115F, 0x1160},
      {0x17B4, 0x17B5},   {0x180B, 0x180F},   {0x200B, 0x200F},   {0x2028, 0x202E}, {0x2060, 0x206F},
      {0x3164, 0x3164},   {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFFC},
      {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF}};
  return std::any_of(std::begin(kRanges), std::end(kRanges), [&](const auto& r) { return cp >= r[0] && cp <= r[1]; });
}

// The first character of `text` that must not reach a terminal raw, as
// "U+…" with its offset, or empty when there is none. Line feeds and tabs
// pass; invalid UTF-8 is not this test's matter and passes too.
std::string first_raw(std::string_view text) {
  const auto hidden = [](std::uint32_t cp) {
    return cp < 0x20 ? cp != '\n' && cp != '\t' : cp == 0x7F || hidden_code(cp);
  };
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    std::size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    if (i + n > text.size()) n = 1;
    std::uint32_t cp = n == 1 ? b : b & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    if (hidden(cp)) {
      char shown[32];
      std::snprintf(shown, sizeof shown, "U+%04X at %zu", static_cast<unsigned>(cp), i);
      return shown;
    }
    i += n;
  }
  return {};
}

void expect_clean(const Outcome& run, std::string_view what) {
  EXPECT_EQ(first_raw(run.out), "") << what << ": standard output\n" << run.out;
  EXPECT_EQ(first_raw(run.err), "") << what << ": standard error\n" << run.err;
}

bool has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// The findings as shown: the github format's file properties name each file
// exactly, as the runner must find it, and are no text shown to anyone;
// they are left out (the message after them names the file escaped).
Outcome shown_findings(Outcome run, std::string_view format) {
  if (format != "github") return run;
  constexpr std::string_view kFile = "::error file=";
  for (std::size_t at = run.out.find(kFile); at != std::string::npos; at = run.out.find(kFile, at + 1)) {
    const std::size_t from = at + std::string_view("::error ").size();
    const std::size_t to = run.out.find(",line=", from);
    if (to == std::string::npos) break;
    run.out.erase(from, to + 1 - from);
  }
  return run;
}

void strings_of(const jsonio::Value& v, std::vector<std::string>& out);

class EscapeE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    write(dir_ / "pyproject.toml", "[project]\nname = \"hostile\"\n");
    write(dir_ / "pkg" / "__init__.py", "");
    write(dir_ / "pkg" / "core.py", "def f(x):\n    if x:\n        return 1\n    return 2\n");
    write(dir_ / "pkg" / "use.py", "from pkg import core\n\n\ndef g():\n    return core.f(1)\n");
    write(dir_ / "pkg" / "line\xE2\x80\xA8sep.py", "from pkg import use\n\nVALUE = use.g()\n");
    for (const auto& p : kPayloads) write(dir_ / "pkg" / (p.raw + ".py"), "X = 1\nY = 2\n");
    const std::string hush = toml_text(all_payloads(false));
    write(dir_ / "vorlix.toml", std::string(kHostileConfig) +
                                    "\n[plugins.python.principles.HUSH]\nlabel = \"HUSH\"\ntitle = \"HUSH " + hush +
                                    "\"\nprompt = \"Hush: " + hush + "\"\nsort_metric = \"sloc\"\n"
                                    "\n[plugins.base.rules.checks.hush]\nwhen = \"true\"\nmessage = \"" + hush +
                                    "\"\ngroup = \"HUSH\"\n");
    write(dir_ / "prompt.md", kHostilePrompt);
    write(dir_ / "kiss.md", kHostileDocument);
  }

  // The program in the fixture, bounded in time.
  Outcome run(std::vector<std::string> args) {
    return e2e::vorlix_after("exec timeout 60 ", dir_, std::move(args));
  }
  Outcome analysed(std::vector<std::string> args) { return run(e2e::cat(std::move(args), e2e::kGitFacts)); }

  e2e::Scratch scratch_;
  const fs::path dir_ = scratch_.path();
};

// `report --prompt` frames the fix prompt with the configured principle, the
// metric it sorts by and the project's prompt template.
TEST_F(EscapeE2e, FixPromptShowsTheConfiguredTextsEscaped) {
  const Outcome prompt = analysed({"report", ".", "--prompt", "EVIL"});
  ASSERT_EQ(prompt.status, 0) << prompt.err;
  expect_clean(prompt, "report --prompt");
  const std::string& out = prompt.out;
  // The title keeps to its line; the prose keeps its line breaks.
  EXPECT_TRUE(out.starts_with(
      "# EVIL \xE2\x80\x94 Title \\x1b]8;;http://x.example\\x07link\\x1b]8;;\\x07 \\u{202e}eltit\\u{200d}\n\n"))
      << out;
  EXPECT_TRUE(has(out, "\nIntro \\x1b]0;title\\x07 text\\u{200b}.\n")) << out;
  EXPECT_TRUE(has(out, "\nLine one\nline \\x1b[2J two\\x07 \\u{2029}\\u{feff} end\n")) << out;
  EXPECT_TRUE(has(out, "\n- Task \\u{202e}EVIL.\n")) << out;
  EXPECT_TRUE(has(out, "\nFocus\\u{85}.\n")) << out;
  EXPECT_TRUE(has(out, "Desc \\x1b[31mred\nsecond\\u{2028}line \\u{202e}end\\u{85}\n")) << out;
}

// `docs` prints the configured metric (catalog, index and its page), the
// principle's short form and a document put in place of a built-in one.
TEST_F(EscapeE2e, DocsShowTheConfiguredTextsEscaped) {
  const Outcome catalog = run({"docs", "python"});
  ASSERT_EQ(catalog.status, 0) << catalog.err;
  expect_clean(catalog, "docs python");
  EXPECT_TRUE(has(catalog.out, "    - dread: Evil \\u{200b} metric\\x07\n")) << catalog.out;
  EXPECT_TRUE(has(catalog.out, "    - EVIL: Title \\x1b]8;;http://x.example\\x07link")) << catalog.out;

  const Outcome metric = run({"docs", "python", "dread"});
  ASSERT_EQ(metric.status, 0) << metric.err;
  expect_clean(metric, "docs python dread");
  EXPECT_TRUE(metric.out.starts_with("# dread: Evil \\u{200b} metric\\x07 (E\\u{2066}V)\n")) << metric.out;
  EXPECT_TRUE(has(metric.out, "\nDesc \\x1b[31mred\nsecond\\u{2028}line \\u{202e}end\\u{85}\n")) << metric.out;

  const Outcome principle = run({"docs", "python", "EVIL"});
  ASSERT_EQ(principle.status, 0) << principle.err;
  expect_clean(principle, "docs python EVIL");
  EXPECT_TRUE(has(principle.out, "\nLine one\nline \\x1b[2J two\\x07 \\u{2029}\\u{feff} end\n")) << principle.out;

  const Outcome document = run({"docs", "python", "KISS"});
  ASSERT_EQ(document.status, 0) << document.err;
  expect_clean(document, "docs python KISS");
  EXPECT_EQ(document.out,
            "# KISS \xE2\x80\x94 overridden\n\nBody \\x1b[2J\\x1b[H line\tkept\nsecond \\u{202e} line\\u{2028}end\n");

  // A subject or a language as typed.
  const Outcome subject = run({"docs", "python", "x\x1b[2J\xE2\x80\xAE"});
  EXPECT_EQ(subject.status, 1);
  expect_clean(subject, "docs unknown subject");
  EXPECT_TRUE(subject.out.starts_with("Unknown docs subject `x\\u{1b}[2J\\u{202e}` for language `python`.\n"))
      << subject.out;
  EXPECT_TRUE(has(subject.err, "error: unknown docs subject \"x\\u{1b}[2J\\u{202e}\" for language \"python\"")) << subject.err;
  const Outcome lang = run({"docs", "py\nthon\xE2\x80\x8B", "KISS"});
  EXPECT_EQ(lang.status, 1);
  expect_clean(lang, "docs unknown language");
  EXPECT_TRUE(has(lang.err, "`py\\nthon\\u{200b}` is not a language")) << lang.err;
}

// A configuration that does not decode names the key or quotes the value,
// escaped.
TEST_F(EscapeE2e, ConfigurationErrorsShowKeysAndValuesEscaped) {
  const struct {
    const char* toml;
    const char* shown;
  } cases[] = {
      {"version = \"5.0\"\n[plugins.python.principles.EVIL]\n\"ti\\u202etle\\u001b\" = \"x\"\n",
       "unknown field `ti\\u{202e}tle\\x1b`"},
      {"version = \"5.0\"\n[plugins.python.principles.\"E\\u2028V\"]\nprompt = 1\n",
       "in `principles.E\\u{2028}V.prompt`"},
      {"version = \"5.0\"\n[output.json]\nenabled = \"ye\\u202es\\u0085\"\n",
       "invalid type: string \"ye\\u{202e}s\\u{85}\", expected a boolean"},
      {"version = \"5.0\\u202e\"\n", "declares schema `version = \"5.0\\u{202e}\"`"},
      {"version = \"5.0\"\n[plugins.python.principles.EVIL]\n\"ti\\u00adtle\\U000E0041\\uFE01\\uFE02\" = \"x\"\n",
       "unknown field `ti\\u{ad}tle\\u{e0041}\\u{fe01}\\u{fe02}`"},
      {"version = \"5.0\"\n[plugins.python.principles.EVIL]\n\"ti\\uFFFC\\uFE01tle\\u0301\\u0341\" = \"x\"\n",
       "unknown field `ti\\u{fffc}\\u{fe01}tle\u0301\\u{341}`"},
  };
  for (const auto& c : cases) {
    write(dir_ / "bad.toml", c.toml);
    const Outcome bad = analysed({"check", ".", "--config", "bad.toml"});
    EXPECT_EQ(bad.status, 1) << c.toml;
    expect_clean(bad, c.toml);
    EXPECT_TRUE(has(bad.err, c.shown)) << c.toml << "\n" << bad.err;
  }
}

// The argument parser echoes what was typed: an option's value, an unknown
// option, an unknown subcommand.
TEST_F(EscapeE2e, UsageErrorsShowTypedValuesEscaped) {
  const struct {
    std::vector<std::string> args;
    const char* shown;
  } cases[] = {
      {{"check", ".", "--top", "1\x1b[2J"}, "invalid value '1\\x1b[2J' for '--top"},
      {{"check", ".", "--output-format", "hu\x1b]8;;http://x\x07man"}, "invalid value 'hu\\x1b]8;;http://x\\x07man'"},
      {{"--output.mode", "quiet\xC2\x85"}, "invalid value 'quiet\\u{85}'"},
      {{"check", ".", "--to\x07p=3"}, "unexpected argument '--to\\x07p=3' found"},
      {{"re\xE2\x80\xAEport"}, "the subcommand 're\\u{202e}port' wasn't recognized"},
      {{"check", ".", "extra\xE2\x80\xA8"}, "unexpected argument 'extra\\u{2028}' found"},
  };
  for (const auto& c : cases) {
    const Outcome usage = run(c.args);
    EXPECT_EQ(usage.status, 2) << usage.err;
    expect_clean(usage, c.shown);
    EXPECT_TRUE(has(usage.err, c.shown)) << usage.err;
  }
}

// The human and GitHub findings show the line and paragraph separators and
// NEL of a file name and of a check's message as code points.
TEST_F(EscapeE2e, FindingsShowSeparatorsEscaped) {
  for (const char* format : {"human", "github", "prompt"}) {
    const Outcome findings = analysed({"check", ".", "--output-format", format});
    EXPECT_EQ(findings.status, 1) << findings.err;
    expect_clean(shown_findings(findings, format), format);
    EXPECT_TRUE(has(findings.out, "line\\u{2028}sep.py")) << format << "\n" << findings.out;
    EXPECT_TRUE(has(findings.out, "one\\u{2028}two\\u{2029}three\\u{85}four\\u{202e}five")) << format << "\n"
                                                                                              << findings.out;
  }
  // JSON writes them as \u escapes, which read back as the same text.
  const Outcome json = analysed({"check", ".", "--output-format", "json"});
  EXPECT_EQ(json.status, 1) << json.err;
  expect_clean(json, "json");
  EXPECT_TRUE(has(json.out, "line\\u2028sep.py")) << json.out;
  EXPECT_TRUE(has(json.out, "one\\u2028two\\u2029three\\u0085four\\u202efive")) << json.out;
}

// Messages hidden in tags, selector runs, fillers, idle joiners, characters
// that draw nothing and piled accents read as escapes in file names,
// findings, the fix prompt and the docs.
TEST_F(EscapeE2e, HiddenMessagesReadAsEscapes) {
  for (const char* format : {"human", "github", "prompt"}) {
    const Outcome findings = analysed({"check", ".", "--output-format", format});
    EXPECT_EQ(findings.status, 1) << findings.err;
    expect_clean(shown_findings(findings, format), format);
    for (const auto& p : kPayloads)
      EXPECT_TRUE(has(findings.out, "pkg/" + p.shown + ".py")) << format << "\n" << findings.out;
    EXPECT_TRUE(has(findings.out, all_payloads(true))) << format << "\n" << findings.out;
  }
  const Outcome prompt = analysed({"report", ".", "--prompt", "HUSH"});
  ASSERT_EQ(prompt.status, 0) << prompt.err;
  expect_clean(prompt, "report --prompt");
  EXPECT_TRUE(prompt.out.starts_with("# HUSH " + all_payloads(true) + "\n")) << prompt.out;
  EXPECT_TRUE(has(prompt.out, "\nHush: " + all_payloads(true) + "\n")) << prompt.out;
  // The scorecard names the files it ranks.
  const Outcome scorecard = analysed({"report", ".", "--output.scorecard", "--language", "python", "--top", "100"});
  ASSERT_EQ(scorecard.status, 0) << scorecard.err;
  expect_clean(scorecard, "report --output.scorecard");
  for (const auto& p : kPayloads) EXPECT_TRUE(has(scorecard.out, p.shown + ".py")) << scorecard.out;
  const Outcome docs = run({"docs", "python", "HUSH"});
  ASSERT_EQ(docs.status, 0) << docs.err;
  expect_clean(docs, "docs python HUSH");
  EXPECT_TRUE(has(docs.out, "\nHush: " + all_payloads(true) + "\n")) << docs.out;
  // JSON holds each as \u escapes and reads back the very text.
  const Outcome json = analysed({"check", ".", "--output-format", "json"});
  EXPECT_EQ(json.status, 1) << json.err;
  expect_clean(json, "json");
  const auto value = jsonio::parse(json.out);
  ASSERT_TRUE(value.ok()) << json.out;
  std::vector<std::string> strings;
  strings_of(*value, strings);
  EXPECT_TRUE(std::find(strings.begin(), strings.end(), all_payloads(false)) != strings.end()) << json.out;
}

// The texts a code-scanning page shows of a SARIF log (each result's
// message, each rule's titles) and a merge-request widget of a Code
// Quality report (each issue's description): JSON carries a hidden
// character as a "\u" escape that such a page decodes, so these hold the
// display escape, as the github format writes them. What a tool matches
// stays exact: the file's uri and path, the rule ids, the fingerprints.
// `check` prints both; `report` writes both as artifacts.
TEST_F(EscapeE2e, SarifAndCodeQualityShowTheirTextsEscaped) {
  const std::string threshold = "--config=plugins.python.rules.thresholds.file.dread=0";
  struct Document {
    std::string what;
    std::string text;
  };
  std::vector<Document> documents;
  for (const char* format : {"sarif", "codequality"}) {
    const Outcome findings = analysed({"check", ".", threshold, "--output-format", format});
    EXPECT_EQ(findings.status, 1) << findings.err;
    documents.push_back({std::string("check ") + format, findings.out});
  }
  const Outcome report = analysed({"report", ".", threshold, "--output.sarif.path", "out.sarif",
                                   "--output.codequality.path", "out.cq.json"});
  ASSERT_EQ(report.status, 0) << report.err;
  documents.push_back({"report sarif", e2e::read(dir_ / "out.sarif")});
  documents.push_back({"report codequality", e2e::read(dir_ / "out.cq.json")});

  for (const Document& document : documents) {
    const auto value = jsonio::parse(document.text);
    ASSERT_TRUE(value.ok()) << document.what << "\n" << document.text;
    // The shown texts, decoded as a page decodes them, and the exact ones.
    std::vector<std::string> shown, exact;
    if (document.what.ends_with("sarif")) {
      const jsonio::Value& run = (*value)["runs"][0];
      for (const auto& result : run["results"]) {
        shown.push_back(result["message"]["text"].get<std::string>());
        exact.push_back(result["partialFingerprints"]["vorlixRuleLocation/v1"].get<std::string>());
        if (result.contains("locations"))
          exact.push_back(result["locations"][0]["physicalLocation"]["artifactLocation"]["uri"].get<std::string>());
      }
      for (const auto& rule : run["tool"]["driver"]["rules"]) {
        shown.push_back(rule["shortDescription"]["text"].get<std::string>());
        shown.push_back(rule["fullDescription"]["text"].get<std::string>());
      }
    } else {
      for (const auto& issue : *value) {
        shown.push_back(issue["description"].get<std::string>());
        exact.push_back(issue["location"]["path"].get<std::string>());
        exact.push_back(issue["fingerprint"].get<std::string>());
      }
    }
    ASSERT_FALSE(shown.empty()) << document.what;
    std::string all_shown;
    for (const std::string& text : shown) {
      EXPECT_EQ(first_raw(text), "") << document.what << ": " << text;
      all_shown += text + "\n";
    }
    const std::string where = "{target}/pkg/";
    EXPECT_TRUE(has(all_shown, where + "line\\u{2028}sep.py: one\\u{2028}two\\u{2029}three\\u{85}four\\u{202e}five"))
        << document.what << "\n" << all_shown;
    for (const auto& p : kPayloads) {
      EXPECT_TRUE(has(all_shown, where + p.shown + ".py: " + all_payloads(true))) << document.what << "\n" << all_shown;
    }
    EXPECT_TRUE(has(all_shown, where + "core.py: dread 4 exceeds limit 0 by 4")) << document.what << "\n" << all_shown;
    if (document.what.ends_with("sarif")) {
      // The metric's name on one line, its description keeping its lines.
      EXPECT_TRUE(has(all_shown, "\nEvil \\u{200b} metric\\x07\n")) << document.what << "\n" << all_shown;
      EXPECT_TRUE(has(all_shown, "\nDesc \\x1b[31mred\nsecond\\u{2028}line \\u{202e}end\\u{85}\n"))
          << document.what << "\n" << all_shown;
    }
    // Paths and fingerprints name the very file.
    std::string all_exact;
    for (const std::string& text : exact) all_exact += text + "\n";
    const bool sarif = document.what.ends_with("sarif");
    const std::string path = sarif ? "pkg/line%E2%80%A8sep.py" : "pkg/line\u2028sep.py";
    EXPECT_NE(std::find(exact.begin(), exact.end(), path), exact.end()) << document.what << "\n" << all_exact;
    EXPECT_TRUE(has(all_exact, "python:check.sep:{target}/pkg/line\u2028sep.py")) << document.what << "\n" << all_exact;
    EXPECT_TRUE(has(all_exact, "python:check.hush:{target}/pkg/" + kPayloads[0].raw + ".py"))
        << document.what << "\n" << all_exact;
  }
}

// Ordinary writing that needs characters taking no room: a family emoji and
// a skin-tone sequence joined by U+200D, a Persian word with U+200C, a Hindi
// conjunct with U+200D after the virama, an emoji with its variation
// selector, the flag of England (a tag sequence).
const std::string kFamily = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
const std::string kPersian = "\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645";
const std::string kHindi = "\u0915\u094D\u200D\u0937";
const std::string kCoder = "\U0001F469\U0001F3FD\u200D\U0001F4BB";
const std::string kHeartOnFire = "\u2764\uFE0F\u200D\U0001F525";
const std::string kEngland = "\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F";
// Khmer words parted by a zero-width space; a Malayalam chillu in its older
// spelling (virama and ZWJ at the end of a word); a Kannada ZWNJ after a
// virama; the Bengali ya-phala (ZWJ before the virama); a head-shaking face;
// the flags of Scotland and Wales; an ideographic variation sequence; a
// Mongolian letter with its free variation selector.
const std::string kKhmer = "ថ្ងៃ\u200Bអាទិត្យ";
const std::string kMalayalam = "അവന്\u200D";
const std::string kKannada = "ಅರ್\u200Cಥ";
const std::string kBengali = "র\u200D্য";
const std::string kHeadShake = "\U0001F642\u200D\u2194\uFE0F";
const std::string kScotland = "\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F";
const std::string kWales = "\U0001F3F4\U000E0067\U000E0062\U000E0077\U000E006C\U000E0073\U000E007F";
const std::string kIdeograph = "\u845B\U000E0100";
const std::string kMongolian = "\u1820\u180B\u1822";
// Standardized variants (a mathematical symbol, a CJK compatibility
// ideograph, a Mongolian letter, a Myanmar letter), Vietnamese written with
// combining marks, an Egyptian quadrat, an Arabic letter in its initial
// form on its own; Mongolian with the vowel separator before a final a,
// Biblical Hebrew with a combining grapheme joiner between two vowels
// (Jerusalem), a rotated sign inside an Egyptian quadrat.
const std::string kVariants = "\u2229\uFE00 \u349E\uFE00 \u1820\u180B \u1000\uFE00";
const std::string kVietnamese = "Tie\u0302\u0301ng Vie\u0323\u0302t";
const std::string kQuadrat = "\U00013000\U00013430\U00013001";
const std::string kInitialForm = "\u0628\u064E\u200D";
const std::string kSeparatedA = "\u182C\u1820\u1837\u180E\u1820";
const std::string kJerusalem = "\u05D9\u05B0\u05E8\u05D5\u05BC\u05E9\u05C1\u05B8\u05DC\u05B7\u034F\u05B4\u05DD";
const std::string kRotatedInQuadrat = "\U0001309D\uFE00\U00013430\U00013000";
const std::string kMoreWriting = kKhmer + " " + kMalayalam + " " + kKannada + " " + kBengali + " " + kHeadShake + " " +
                                 kScotland + " " + kWales + " " + kIdeograph + " " + kMongolian + " " + kVariants + " " +
                                 kVietnamese + " " + kQuadrat + " " + kInitialForm + " " + kSeparatedA + " " + kJerusalem + " " +
                                 kRotatedInQuadrat;

// More file names of ordinary writing.
const std::string kMoreNames[] = {kKhmer,    kMalayalam,  kHeadShake, kWales,     kIdeograph,       "\u349E\uFE00",
                                  kVietnamese, kQuadrat, kInitialForm, kSeparatedA, kJerusalem, kRotatedInQuadrat};

// A team that writes its principles in its own spelling and names its files
// with emoji sees them as written, wherever the program shows them.
class OrdinaryWritingE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    write(dir_ / "pyproject.toml", "[project]\nname = \"ordinary\"\n");
    write(dir_ / "pkg" / "__init__.py", "");
    write(dir_ / "pkg" / (kFamily + ".py"), "def f(x):\n    if x:\n        return 1\n    y = x + 1\n    return y\n");
    write(dir_ / "pkg" / (kPersian + ".py"), "VALUE = 1\n");
    write(dir_ / "pkg" / (kEngland + ".py"), "OTHER = 2\n");
    for (const std::string& name : kMoreNames) write(dir_ / "pkg" / (name + ".py"), "MORE = 3\n");
    write(dir_ / "vorlix.toml", "version = \"5.0\"\n\n"
                                "[plugins.python.principles.FAM]\n"
                                "label = \"FAM\"\n"
                                "title = \"FAM \u2014 " + kFamily + " " + kPersian + "\"\n"
                                "prompt = \"" + kHindi + " " + kHeartOnFire + " " + kEngland + "\\n" + kMoreWriting + "\"\n"
                                "sort_metric = \"sloc\"\n\n"
                                "[plugins.base.rules.checks.own]\n"
                                "when = \"true\"\n"
                                "message = \"" + kCoder + " " + kPersian + " " + kMoreWriting + "\"\n"
                                "group = \"OWN\"\n");
  }

  Outcome run(std::vector<std::string> args) {
    return e2e::vorlix_after("exec timeout 60 ", dir_, e2e::cat(std::move(args), e2e::kGitFacts));
  }

  e2e::Scratch scratch_;
  const fs::path dir_ = scratch_.path();
};

TEST_F(OrdinaryWritingE2e, PromptDocsAndFindingsShowItAsWritten) {
  const Outcome prompt = run({"report", ".", "--prompt", "FAM"});
  ASSERT_EQ(prompt.status, 0) << prompt.err;
  EXPECT_TRUE(prompt.out.starts_with("# FAM \u2014 " + kFamily + " " + kPersian + "\n\n")) << prompt.out;
  EXPECT_TRUE(has(prompt.out, "\n" + kHindi + " " + kHeartOnFire + " " + kEngland + "\n" + kMoreWriting + "\n"))
      << prompt.out;
  EXPECT_TRUE(has(prompt.out, "- `pkg/" + kFamily + ".py`")) << prompt.out;
  EXPECT_FALSE(has(prompt.out, "\\u{")) << prompt.out;

  const Outcome docs = e2e::vorlix_after("exec timeout 60 ", dir_, {"docs", "python", "FAM"});
  ASSERT_EQ(docs.status, 0) << docs.err;
  EXPECT_TRUE(docs.out.starts_with("# FAM: FAM \u2014 " + kFamily + " " + kPersian + "\n")) << docs.out;
  EXPECT_TRUE(has(docs.out, "\n" + kHindi + " " + kHeartOnFire + " " + kEngland + "\n" + kMoreWriting + "\n"))
      << docs.out;

  for (const char* format : {"human", "github", "prompt"}) {
    const Outcome findings = run({"check", ".", "--output-format", format});
    EXPECT_EQ(findings.status, 1) << findings.err;
    for (const std::string& name : {kFamily, kPersian, kEngland}) {
      EXPECT_TRUE(has(findings.out, "pkg/" + name + ".py")) << format << "\n" << findings.out;
    }
    for (const std::string& name : kMoreNames) {
      EXPECT_TRUE(has(findings.out, "pkg/" + name + ".py")) << format << "\n" << findings.out;
    }
    EXPECT_TRUE(has(findings.out, kCoder + " " + kPersian + " " + kMoreWriting)) << format << "\n" << findings.out;
    EXPECT_FALSE(has(findings.out, "\\u{")) << format << "\n" << findings.out;
  }
}

// File names that would steer a terminal or hide text: the 8-bit CSI, NEL,
// a right-to-left override, a zero-width space, tags behind black flags, a
// run of variation selectors, a soft hyphen; and ordinary writing that JSON
// escapes all the same: a family emoji, an emoji with its selector, Khmer
// words, the flag of Wales.
const std::vector<std::string> kHostileNames = {
    "csi\xC2\x9b" "2J.py", "n\xC2\x85l.py", "evil\u202Ecod.py", "zero\u200Bwidth.py", "\U0001F468\u200D\U0001F469.py",
    kPayloads[0].raw + ".py", kPayloads[1].raw + ".py", "pa\u00ADss.py", "\u2764\uFE0F.py", kKhmer + ".py",
    kWales + ".py", kPayloads[5].raw + ".py", kPayloads[10].raw + ".py"};

// Every string of a JSON value, keys included.
void strings_of(const jsonio::Value& v, std::vector<std::string>& out) {
  if (v.is_string()) out.push_back(v.get<std::string>());
  if (v.is_object()) {
    for (const auto& [k, member] : v.items()) {
      out.push_back(k);
      strings_of(member, out);
    }
  }
  if (v.is_array()) {
    for (const auto& element : v) strings_of(element, out);
  }
}

// A document of JSON on standard output or in a file: none of those
// characters raw, and every name read back whole from some text of it.
void expect_names_read_back(std::string_view text, std::string_view what) {
  EXPECT_EQ(first_raw(text), "") << what << "\n" << text;
  const auto value = jsonio::parse(text);
  ASSERT_TRUE(value.ok()) << what << ": " << value.error().message() << "\n" << text;
  std::vector<std::string> strings;
  strings_of(*value, strings);
  for (const std::string& name : kHostileNames) {
    const bool found = std::any_of(strings.begin(), strings.end(), [&](const std::string& s) { return has(s, name); });
    EXPECT_TRUE(found) << what << " lost " << name;
  }
}

// A checkout whose vorlix.toml sends the JSON snapshot or SARIF to standard
// output cannot print its own raw text on the terminal of whoever runs
// `vorlix report` in it: every JSON the program writes holds those
// characters as \u escapes.
class JsonOutputE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    write(dir_ / "pyproject.toml", "[project]\nname = \"names\"\n");
    for (const std::string& name : kHostileNames) write(dir_ / name, "VALUE = 1\n");
    write(dir_ / "rules.toml", "version = \"5.0\"\n[plugins.base.rules.checks.each]\nwhen = \"true\"\n"
                               "message = \"every file\"\ngroup = \"EACH\"\n");
  }

  Outcome report_with(const std::string& config) {
    write(dir_ / "vorlix.toml", "version = \"5.0\"\n" + config);
    return e2e::vorlix_after("exec timeout 60 ", dir_, e2e::cat({"report", "."}, e2e::kGitFacts));
  }

  e2e::Scratch scratch_;
  const fs::path dir_ = scratch_.path();
};

TEST_F(JsonOutputE2e, SnapshotSarifAndFindingsHoldNoRawHiddenCharacter) {
  const Outcome json = report_with("[output.json]\npath = \"-\"\n[output.html]\npath = \"page.html\"\n");
  ASSERT_EQ(json.status, 0) << json.err;
  expect_names_read_back(json.out, "snapshot on standard output");
  // The page embeds the same snapshot, compact.
  const std::string page = e2e::read(dir_ / "page.html");
  const std::string marker = "<script type=\"application/json\" id=\"cs-current\">";
  const std::size_t at = page.find(marker);
  ASSERT_NE(at, std::string::npos);
  const std::size_t end = page.find("</script>", at);
  expect_names_read_back(std::string_view(page).substr(at + marker.size(), end - at - marker.size()), "page");

  const Outcome sarif = report_with(
      "[output.sarif]\nenabled = true\npath = \"stdout\"\n[output.json]\npath = \"out.json\"\n"
      "[output.html]\npath = \"page.html\"\n[plugins.base.rules.checks.each]\nwhen = \"true\"\n"
      "message = \"every file\"\ngroup = \"EACH\"\n");
  ASSERT_EQ(sarif.status, 0) << sarif.err;
  expect_names_read_back(sarif.out, "SARIF on standard output");
  // A file holds the same bytes as standard output would.
  expect_names_read_back(e2e::read(dir_ / "out.json"), "snapshot file");

  for (const char* format : {"json", "sarif", "codequality"}) {
    const Outcome findings = e2e::vorlix_after(
        "exec timeout 60 ", dir_, e2e::cat({"check", ".", "--config", "rules.toml", "--output-format", format}, e2e::kGitFacts));
    EXPECT_EQ(findings.status, 1) << findings.err;
    expect_names_read_back(findings.out, format);
  }
}

}  // namespace
