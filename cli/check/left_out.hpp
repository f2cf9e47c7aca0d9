// What a change can take off the gate without one new violation: a file
// the baseline judged that today's run leaves out though the tree still
// holds it (a `.ignore` of its own, a source folder that moved, a folder
// the walk now skips), and a language the baseline judged that judges no
// file today though the tree holds files of it (its sources moved where
// the run does not look). Both fail the gate, each named with what left
// it out. A file the change deleted, and a file the baseline never judged
// (generated code newly ignored), pass as before.
//
// The comparison of the two snapshots is made here; what the tree holds
// today, and why the run left a file out, is asked of a `TreeLook`
// (cli/pipeline/tree_look.hpp looks at the analysed folder), and only for
// the files the baseline judged that today's run lacks: a run that keeps
// every file of the baseline costs one lookup a file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "graph/snapshot.hpp"
#include "graph/violation.hpp"

namespace cli::check {

// A file the baseline judged that no language of today's run judges.
struct UnjudgedFile {
  std::string language;  // the baseline's language of it
  std::string path;      // below the analysed folder

  friend bool operator==(const UnjudgedFile&, const UnjudgedFile&) = default;
};

// What the baseline judged and today's run does not.
struct Unjudged {
  std::vector<UnjudgedFile> files;     // by language, then by path
  std::vector<std::string> languages;  // held file nodes in the baseline, none today; by name

  bool empty() const { return files.empty() && languages.empty(); }
};

// The file nodes of the baseline's "files" levels (below its folder) that
// are file nodes of no "files" level of today's run, and the baseline's
// languages with a file node whose "files" level today holds none.
Unjudged unjudged(const graph::Snapshot& baseline, const graph::Snapshot& current);

// Files of a language the tree holds: how many, and the first by path.
struct HeldFiles {
  std::size_t count = 0;
  std::string example;

  friend bool operator==(const HeldFiles&, const HeldFiles&) = default;
};

// What the tree holds today, asked only of what the baseline judged and
// today's run lacks.
class TreeLook {
 public:
  virtual ~TreeLook() = default;
  // Whether the tree holds the file at `path` (below it) today.
  virtual bool holds(std::string_view path) = 0;
  // What left the file of `language` that the tree holds out of today's
  // run, as a clause ("a `.ignore` file leaves it out").
  virtual std::string why(std::string_view language, std::string_view path) = 0;
  // The files of `language` the tree holds today, whatever a change's own
  // ignore files say.
  virtual HeldFiles files_of(std::string_view language) = 0;
};

struct LeftOutFile {
  std::string language;
  std::string path;  // below the analysed folder
  std::string why;

  friend bool operator==(const LeftOutFile&, const LeftOutFile&) = default;
};

struct LeftOutLanguage {
  std::string language;
  HeldFiles held;   // what the tree holds of it today
  std::string why;  // why the run left out the first of them

  friend bool operator==(const LeftOutLanguage&, const LeftOutLanguage&) = default;
};

// What the gate fails on beside new violations.
struct LeftOut {
  std::vector<LeftOutLanguage> languages;
  std::vector<LeftOutFile> files;

  bool empty() const { return files.empty() && languages.empty(); }
};

// Judges what the baseline judged and today's run lacks by what the tree
// holds: a file it holds is left out; a language whose files it holds is
// left out. A deleted file, and a language the tree holds no file of, are
// no loss.
LeftOut judge_left_out(const Unjudged& unjudged, TreeLook& tree);

// How many files and languages left out the lines name one by one; the
// rest are counted in one more line.
inline constexpr std::size_t kNamedLeftOut = 20;

// One line a language, then one a file (kNamedLeftOut at most, the rest
// counted), each readable alone, with "⚠ " before it:
//   "js: the baseline judged its files, today none, though the tree holds
//    4 (lib/x.js, …): {why}"
//   "src/black/const.py (python): judged by the baseline, left out today: {why}"
std::vector<std::string> left_out_lines(const LeftOut& left_out);

// The gate's failure for them: "js judged no file today, though the tree
// holds files of it", "2 files the baseline judged left out of the gate";
// joined by "; ".
std::string left_out_failure(const LeftOut& left_out);

// The same as findings of the `github` format, whose writer names each file
// from the top of the checkout: rule "baseline.left_out", a file on its
// place ("{target}/src/a.py"), a language on none.
std::vector<graph::Violation> left_out_findings(const LeftOut& left_out);

}  // namespace cli::check
