// The names a check rule may read, and what a rule's failure to read one
// on a file says: a value the file lacks (a count of 0 is stored as none; a
// Markdown document has no `sloc`, a C file no `headings`), a name only
// other languages write, read by a rule set for one language alone, which
// can never be judged where it stands, or a name nothing defines (a
// misspelling).
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cli/config/model.hpp"
#include "graph/snapshot.hpp"

namespace cli::check {

using NameSet = std::set<std::string, std::less<>>;

// What the project's configuration defines that check rules read, and
// where each of its rules is set.
struct ProjectNames {
  // Table name ("base" or a language) → the metrics its `metrics` table
  // defines.
  std::map<std::string, NameSet, std::less<>> metrics;
  // Language → the check rules whose `when` is set in its own table (in a
  // file, or typed for it), not by `[plugins.base]` nor typed for every
  // language.
  std::map<std::string, NameSet, std::less<>> own_checks;

  friend bool operator==(const ProjectNames&, const ProjectNames&) = default;
};

// The project's names of `config`, whatever languages a run analyses.
ProjectNames project_names(const config::Config& config);

// The names a node of each language may hold a value of as built in.
// Built once.
struct BuiltinNames {
  // What the catalogue writes, for a language no plugin is registered for
  // (a snapshot read back): its metrics, the coupling values and the cycle
  // a node is in.
  NameSet common;
  // Language → what its files hold as built in, for every registered one:
  // the attributes of its files level; the coupling values and the cycle
  // every language's graph gives; the catalogue's measured counts where
  // its table configures the measuring of code (`halstead` and `loc`: a
  // Markdown document is read by a scanner of its own, and holds no
  // `sloc` nor `cyclomatic`); and each of the catalogue's derived metrics
  // whose formula reads only what the language writes.
  std::map<std::string, NameSet, std::less<>> languages;
};
const BuiltinNames& builtin_names();

// What a name a rule reads is, where the rule is judged for a language.
enum class Unread {
  kLacked,     // a name the language knows: a file may lack its value
  kElsewhere,  // only other languages write it, and the rule is set for this one alone
  kUnknown,    // nothing defines it
};

// Tells the names the check rules of a run read. A name is known to a
// language when its configuration (built in, or the project's metrics of
// `[plugins.base]` and of its own table) defines it, its level declares it,
// or a file of it holds it; a rule of `[plugins.base]` may also read what
// any other language knows, analysed by the run or not. Asked of each name
// a rule reads, once per language the rule is judged in.
class UnboundNames {
 public:
  UnboundNames(const std::map<std::string, graph::LanguageSnapshot>& languages, const ProjectNames& project);

  Unread judge(std::string_view lang, std::string_view rule, std::string_view name);

  // The languages that know `name` but `lang`, in order: those whose
  // configuration defines it, and those a file of the run holds it in.
  std::vector<std::string> writers(std::string_view name, std::string_view lang) const;

 private:
  bool known_to(std::string_view lang, std::string_view name) const;
  bool known_elsewhere(std::string_view name) const;

  const std::map<std::string, graph::LanguageSnapshot>& languages_;
  const ProjectNames& project_;
  // Language → name → whether the language knows it; name → whether some
  // language does.
  std::map<std::string, std::map<std::string, bool, std::less<>>, std::less<>> known_;
  std::map<std::string, bool, std::less<>> known_elsewhere_;
};

}  // namespace cli::check
