// The library's expected shape: every path, and the title and section
// headings of each base document, for the document tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cli::docs::testing {

// One expected base document; entries are in byte order of their IDs, so "CPX" comes before "CoI"
// because 'P' sorts before 'o', the same order as the library's paths.
struct BaseShape {
  // Spelled exactly as between "base/" and ".md" in the library path, case included.
  std::string_view id;
  // Most titles contain a non-ASCII dash, so they must be compared as exact UTF-8 bytes.
  std::string_view title;
  // Section headings in document order, the names a doc:base include line can select; the CPX
  // entry lists none.
  std::vector<std::string_view> sections;
};

// Built once on first call as a function-local static, so every caller shares one vector; its 19
// entries follow the base list of library_ids in the same order, leaving out only "metrics".
inline const std::vector<BaseShape>& base_shapes() {
  static const std::vector<BaseShape> kShapes = {
      {"ADP", "ADP — Acyclic Dependencies Principle",
       {"Canonical sources", "The principle", "Why it matters", "Module-level cycles", "Common cycle shapes",
        "Violations and remedies", "Cycles in import vs cycles in calls", "ADP at the package level",
        "How vorlix detects ADP violations", "Suggested recommendation template", "ADP and incremental builds",
        "Related principles", "References"}},
      {"AI", "vorlix — AI agent skill",
       {"Commands", "Read the tool's output — don't parse its files, don't truncate it", "Select a language",
        "The two that matter most", "The fix loop", "Principles & metrics"}},
      {"CPX", "CPX — Reduce Complexity", {}},
      {"CoI", "Composition Over Inheritance",
       {"Canonical sources", "The principle", "Why it matters", "Composition mechanisms", "Violations and remedies",
        "The wrapper-type pattern", "How vorlix detects composition issues", "Suggested recommendation template",
        "Related principles", "References"}},
      {"Cognitive", "Cognitive — Cognitive Complexity",
       {"What it measures", "Why it matters", "What high complexity looks like", "Reducing it", "A workflow",
        "Related principles", "References"}},
      {"Cyclomatic", "Cyclomatic — McCabe Complexity",
       {"What it measures", "Why it matters", "What high complexity looks like", "Reducing it",
        "The cycle trap (read this before you split)", "A workflow: bringing one file under the budget",
        "Related principles", "References"}},
      {"DIP", "DIP — Dependency Inversion Principle",
       {"Canonical sources", "The principle", "Why it matters", "Applying it", "Violations and remedies",
        "Dispatch choices: static vs dynamic", "How vorlix detects DIP violations",
        "Suggested recommendation template", "DIP and dependency injection frameworks", "Related principles",
        "References"}},
      {"DRY", "DRY — Don't Repeat Yourself",
       {"Canonical sources", "The principle", "Why it matters", "Mechanisms and temptations",
        "Violations and remedies", "DRY at the package level", "How vorlix detects DRY violations",
        "Suggested recommendation template", "Related principles", "References"}},
      {"Fan-in", "Fan-in — Afferent Coupling",
       {"What it measures", "Why it matters", "What high fan-in looks like", "Reducing it (or stabilising it)",
        "How vorlix surfaces it", "Related principles", "References"}},
      {"Fan-out", "Fan-out — Efferent Coupling",
       {"What it measures", "Why it matters", "What high fan-out looks like", "Reducing it",
        "How vorlix surfaces it", "Related principles", "References"}},
      {"HK", "HK — Henry–Kafura",
       {"What it measures", "Why it matters", "What high HK looks like", "Reducing it",
        "When a hub is legitimate (accept, don't game)", "How vorlix surfaces it",
        "A workflow: dissecting and splitting a high-HK file", "Related principles", "References"}},
      {"ISP", "ISP — Interface Segregation Principle",
       {"Canonical sources", "The principle", "Why it matters", "In practice", "Violations and remedies",
        "ISP at the package level", "How vorlix detects ISP violations", "Suggested recommendation template",
        "Related principles", "References"}},
      {"KISS", "KISS — Keep It Simple, Stupid",
       {"Canonical sources", "The principle", "Why it matters", "In practice", "Violations and remedies",
        "KISS at the package level", "How vorlix detects KISS violations", "Suggested recommendation template",
        "Related principles", "References"}},
      {"LSP", "LSP — Liskov Substitution Principle",
       {"Canonical sources", "The principle", "Why it matters", "Applying the principle", "Violations and remedies",
        "LSP across module boundaries", "How vorlix detects LSP violations", "Suggested recommendation template",
        "Related principles", "References"}},
      {"LoD", "Law of Demeter — Principle of Least Knowledge",
       {"Canonical sources", "The principle", "Why it matters", "Applying the principle", "Violations and remedies",
        "Fluent transformation chains are not LoD violations", "LoD at the module level",
        "How vorlix detects LoD violations", "Suggested recommendation template", "Related principles",
        "References"}},
      {"MISU", "Make Invalid States Unrepresentable",
       {"Canonical sources", "The principle", "Why it matters", "Techniques", "Violations and remedies",
        "When NOT to use this principle", "How vorlix detects representable-invalid-state risk",
        "Suggested recommendation template", "Related principles", "References"}},
      {"OCP", "OCP — Open/Closed Principle",
       {"Canonical sources", "The principle", "Why it matters", "Techniques", "Violations and remedies",
        "OCP at the package level", "How vorlix detects OCP violations", "Suggested recommendation template",
        "Related principles", "References"}},
      {"SRP", "SRP — Single Responsibility Principle",
       {"Canonical sources", "The principle", "Why it matters", "Granularities", "Violations and remedies",
        "SRP at the package level", "How vorlix detects SRP violations", "Suggested recommendation template",
        "Related principles", "References"}},
      {"YAGNI", "YAGNI — You Aren't Gonna Need It",
       {"Canonical sources", "The principle", "Why it matters", "Techniques", "Violations and remedies",
        "YAGNI for libraries vs applications", "How vorlix detects YAGNI violations",
        "Suggested recommendation template", "Related principles", "References"}},
  };
  return kShapes;
}

// The document IDs of each folder, in path order.
struct FolderIds {
  // The folder name without its trailing slash, as the first part of a library path.
  std::string_view folder;
  // IDs without ".md", in byte order, so paths built from them keep the library's path order.
  std::vector<std::string_view> ids;
};

// Folders are in byte order (base, python, rust, ts), so concatenating their paths gives the
// library's full path order. Base holds 20 IDs, rust 19, python and ts 14 each; only base has
// "AI", and python and ts lack the Cognitive, Cyclomatic, Fan-in, Fan-out and HK documents that
// rust has.
inline const std::vector<FolderIds>& library_ids() {
  static const std::vector<FolderIds> kIds = {
      {"base",
       {"ADP", "AI", "CPX", "CoI", "Cognitive", "Cyclomatic", "DIP", "DRY", "Fan-in", "Fan-out", "HK", "ISP", "KISS",
        "LSP", "LoD", "MISU", "OCP", "SRP", "YAGNI", "metrics"}},
      {"python", {"ADP", "CPX", "CoI", "DIP", "DRY", "ISP", "KISS", "LSP", "LoD", "MISU", "OCP", "SRP", "YAGNI",
                  "metrics"}},
      {"rust",
       {"ADP", "CPX", "CoI", "Cognitive", "Cyclomatic", "DIP", "DRY", "Fan-in", "Fan-out", "HK", "ISP", "KISS",
        "LSP", "LoD", "MISU", "OCP", "SRP", "YAGNI", "metrics"}},
      {"ts", {"ADP", "CPX", "CoI", "DIP", "DRY", "ISP", "KISS", "LSP", "LoD", "MISU", "OCP", "SRP", "YAGNI",
              "metrics"}},
  };
  return kIds;
}

// The language documents not embedded yet (each would fall back to its base
// document). Every document is written, so none is missing.
inline const std::vector<std::string_view>& missing_paths() {
  // Empty, so no path that all_library_paths yields is listed here.
  static const std::vector<std::string_view> kMissing = {
  };
  return kMissing;
}

// Every path of the library as it will be complete, in table order.
inline std::vector<std::string> all_library_paths() {
  // Each path is folder, "/", ID and ".md", the key form of the embedded library: 20 + 14 + 19 +
  // 14 = 67 paths, for example "rust/HK.md".
  std::vector<std::string> paths;
  // Folder order outside and ID order inside keep the result in byte order of the paths.
  for (const FolderIds& folder : library_ids()) {
    for (std::string_view id : folder.ids) paths.push_back(std::string(folder.folder) + "/" + std::string(id) + ".md");
  }
  return paths;
}

}  // namespace cli::docs::testing
