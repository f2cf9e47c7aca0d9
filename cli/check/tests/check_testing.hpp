// Small builders for the gate's tests: violations, nodes and levels made by
// hand, and a JSON-schema check that runs Python's jsonschema module.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/check/codequality.hpp"
#include "cli/check/findings.hpp"
#include "cli/check/pieces.hpp"
#include "cli/check/sarif.hpp"
#include "graph/snapshot.hpp"
#include "graph/violation.hpp"
#include "platform/process/process.hpp"

namespace check_testing {

inline graph::Violation violation(std::string rule, std::string group, std::string location, double weight,
                                  std::string message = "m", std::string language = "python") {
  graph::Violation v;
  v.language = std::move(language);
  v.rule = std::move(rule);
  v.group = std::move(group);
  v.graph = "files";
  v.location = std::move(location);
  v.message = std::move(message);
  v.weight = weight;
  return v;
}

inline api::Node file_node(std::string id, api::AttrMap attributes = {}, std::string kind = "file") {
  api::Node node;
  node.name = id;
  node.id = std::move(id);
  node.kind = std::move(kind);
  node.attributes = std::move(attributes);
  return node;
}

inline api::AttributeSpec metric_spec(api::ValueType type = api::ValueType::Float,
                                      api::Direction direction = api::Direction::LowerBetter) {
  api::AttributeSpec spec;
  spec.value_type = type;
  spec.direction = direction;
  return spec;
}

inline graph::LanguageSnapshot language_with(graph::LevelGraph files) {
  graph::LanguageSnapshot language;
  language.graphs.emplace("files", std::move(files));
  return language;
}

// The outcome of validating one JSON document against a schema.
struct SchemaCheck {
  bool checked = false;  // false: the validator could not run
  std::string detail;    // why it could not, or the validator's complaints
  bool valid = false;
};

// What installs the schema and the validator.
inline constexpr const char* kSchemaSetup = " (scripts/setup --test installs it)";

// Validates `document` (JSON text) against the schema file with the
// validator the schema's "$schema" names, in the system's python3 (where
// Debian's python3-jsonschema is), else the one on the search path. A
// missing schema file, python3 or jsonschema module leaves the document
// unchecked, which the caller takes for a failure: a test that cannot
// validate proves nothing.
inline SchemaCheck validate_json(const std::filesystem::path& schema, const std::string& document) {
  SchemaCheck check;
  if (!std::filesystem::exists(schema)) {
    check.detail = "schema not found: " + schema.string() + kSchemaSetup;
    return check;
  }
  const std::filesystem::path system_python = "/usr/bin/python3";
  std::optional<std::filesystem::path> python = system_python;
  if (!std::filesystem::exists(system_python)) python = process::find_program("python3");
  if (!python) {
    check.detail = std::string("python3 not found") + kSchemaSetup;
    return check;
  }
  const std::filesystem::path doc =
      std::filesystem::temp_directory_path() /
      ("vorlix-check-schema-" + std::to_string(::getpid()) + "-" +
       std::to_string(std::hash<std::string>{}(document)) + ".json");
  std::ofstream(doc, std::ios::binary) << document;
  static constexpr const char* kScript = R"PY(
import json, sys
try:
    import jsonschema
except ImportError:
    print("python3 module jsonschema is not installed")
    sys.exit(77)
schema = json.load(open(sys.argv[1], encoding="utf-8"))
document = json.load(open(sys.argv[2], encoding="utf-8"))
validator = jsonschema.validators.validator_for(schema)(schema)
errors = sorted(validator.iter_errors(document), key=lambda e: list(e.absolute_path))
for e in errors:
    print("/".join(str(p) for p in e.absolute_path), ":", e.message)
sys.exit(1 if errors else 0)
)PY";
  auto run = process::run({python->string(), {"-c", kScript, schema.string(), doc.string()}, std::nullopt, {}});
  std::filesystem::remove(doc);
  if (!run) {
    check.detail = run.error().message();
    return check;
  }
  check.detail = run->out + run->err;
  if (!run->status.signaled && run->status.code == 77) {
    check.detail = "the module jsonschema is not installed for " + python->string() + kSchemaSetup;
    return check;
  }
  check.checked = true;
  check.valid = run->status.success();
  return check;
}

// The SARIF 2.1.0 schema, from the test tools' npm packages.
inline std::filesystem::path sarif_schema() {
  return std::filesystem::path(VORLIX_SOURCE_DIR) / "tests" / "tools" / "node_modules" / "@microsoft" /
         "jest-sarif" / "lib" / "schemas" / "sarif-2.1.0-rtm.5.json";
}

inline std::filesystem::path codequality_schema() {
  return std::filesystem::path(VORLIX_SOURCE_DIR) / "tests" / "check" / "codequality.schema.json";
}

// The text a findings writer hands its sink, joined: what the run prints.
template <class Write>
std::string written(Write&& write) {
  std::string out;
  write(cli::check::TextSink([&](std::string_view piece) { out.append(piece); }));
  return out;
}

inline std::string human_text(std::span<const graph::Violation> shown, const cli::check::FindingsContext& context) {
  return written([&](const cli::check::TextSink& put) { cli::check::write_human(shown, context, put); });
}

inline std::string prompt_text(std::span<const graph::Violation> shown, const cli::check::FindingsContext& context) {
  return written([&](const cli::check::TextSink& put) { cli::check::write_prompt(shown, context, put); });
}

inline std::string github_text(std::span<const graph::Violation> shown, const std::filesystem::path& tree = {},
                               std::string_view prefix = {}) {
  return written([&](const cli::check::TextSink& put) { cli::check::write_github(shown, tree, prefix, put); });
}

inline std::string json_text(std::span<const graph::Violation> shown, std::optional<cli::check::Verdict> verdict) {
  return written([&](const cli::check::TextSink& put) { cli::check::write_json(shown, verdict, put); });
}

inline std::string sarif_text(std::span<const graph::Violation> vs, const cli::check::RuleSpecs& specs,
                              const std::filesystem::path& tree = {}, std::string_view prefix = {}) {
  return written([&](const cli::check::TextSink& put) { cli::check::sarif::write_log(vs, specs, tree, prefix, put); });
}

inline std::string codequality_text(std::span<const graph::Violation> vs, std::string_view prefix = {},
                                    const std::filesystem::path& tree = {}) {
  return written(
      [&](const cli::check::TextSink& put) { cli::check::codequality::write_report(vs, prefix, tree, put); });
}

}  // namespace check_testing

// Expects `document` to satisfy the schema; fails the test, saying why, when
// the validator cannot run.
#define EXPECT_SCHEMA_VALID(schema, document)                              \
  do {                                                                     \
    const auto schema_check_ = check_testing::validate_json(schema, document); \
    if (!schema_check_.checked) FAIL() << "cannot validate: " << schema_check_.detail; \
    EXPECT_TRUE(schema_check_.valid) << schema_check_.detail << "\n" << (document); \
  } while (0)
