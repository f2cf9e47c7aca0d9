// Runs the public CEL conformance cases (converted to JSON, kept in
// tests/conformance/ beside this file) against this interpreter and prints
//   cel conformance: P passed, F failed, S skipped
// with every failure. Cases that need protobuf messages or only type-check
// are skipped, and so are the cases listed in kSkipped below, each with its
// reason. The run fails when a case outside kKnownFailures fails, and also
// when a known failure starts passing, so that the list only ever shrinks.
// It fails as well when the data is not all there: a missing folder, a
// missing or unreadable file, a file without a case, or the system's time
// zone database would otherwise pass with the cases it should have run.
//
// Usage: cel_conformance_runner DATA_DIR [-v]
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/cel/cel.hpp"

namespace {

using nlohmann::json;

// Cases not attempted, by "file/section/name", with the reason.
const std::map<std::string, std::string> kSkipped = {
};

// Cases attempted that are known to fail, by "file/section/name", with the
// reason. Keep this list exact: a case that starts passing must leave it.
const std::map<std::string, std::string> kKnownFailures = {
};

// Cases that name time zones of the system's zone database; where the
// database is not installed they are not run and the run fails, naming the
// package that holds it (tzdata), as for any data that is not there.
const std::set<std::string> kNeedZoneDatabase = {
    "timestamps/timestamp_selectors_tz/getDate",
    "timestamps/timestamp_selectors_tz/getDayOfMonth_name_pos",
    "timestamps/timestamp_selectors_tz/getDayOfMonth_name_neg",
    "timestamps/timestamp_selectors_tz/getDayOfYear",
    "timestamps/timestamp_selectors_tz/getMinutes",
};

const char* kFiles[] = {"basic",     "comparisons", "conversions", "dynamic",     "fields",
                        "fp_math",   "integer_math", "lists",      "logic",       "macros",
                        "macros2",   "namespace",   "parse",       "plumbing",    "string",
                        "timestamps", "type_deduction"};

std::string decode_base64(const std::string& in) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string out;
  int bits = 0, buffer = 0;
  for (char c : in) {
    int v = value(c);
    if (v < 0) continue;
    buffer = (buffer << 6) | v;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  return out;
}

// A JSON VALUE as a CEL value; false when it has no CEL form here.
bool to_value(const json& j, cel::Value& out) {
  if (!j.is_object() || j.size() != 1) return false;
  auto entry = j.begin();
  const std::string& key = entry.key();
  const json& v = entry.value();
  if (key == "int") {
    out = cel::Value::from_int(std::stoll(v.get<std::string>()));
  } else if (key == "uint") {
    out = cel::Value::from_uint(std::stoull(v.get<std::string>()));
  } else if (key == "double") {
    if (v.is_string()) {
      std::string s = v.get<std::string>();
      double d = s == "NaN" ? std::nan("") : s == "Infinity" ? INFINITY : s == "-Infinity" ? -INFINITY : -0.0;
      out = cel::Value::from_double(d);
    } else {
      out = cel::Value::from_double(v.get<double>());
    }
  } else if (key == "string") {
    out = cel::Value::from_string(v.get<std::string>());
  } else if (key == "bytes_b64") {
    out = cel::Value::from_bytes(decode_base64(v.get<std::string>()));
  } else if (key == "bool") {
    out = cel::Value::from_bool(v.get<bool>());
  } else if (key == "null") {
    out = cel::Value::null();
  } else if (key == "list") {
    std::vector<cel::Value> items;
    for (const auto& e : v) {
      cel::Value item;
      if (!to_value(e, item)) return false;
      items.push_back(item);
    }
    out = cel::Value::from_list(std::move(items));
  } else if (key == "map") {
    std::vector<std::pair<cel::Value, cel::Value>> entries;
    for (const auto& e : v) {
      cel::Value k, val;
      if (!to_value(e[0], k) || !to_value(e[1], val)) return false;
      entries.emplace_back(k, val);
    }
    out = cel::Value::from_map(std::move(entries));
  } else if (key == "type") {
    static const std::map<std::string, cel::TypeId> kTypes = {
        {"null_type", cel::TypeId::kNullType}, {"bool", cel::TypeId::kBool},
        {"int", cel::TypeId::kInt},            {"uint", cel::TypeId::kUint},
        {"double", cel::TypeId::kDouble},      {"string", cel::TypeId::kString},
        {"bytes", cel::TypeId::kBytes},        {"list", cel::TypeId::kList},
        {"map", cel::TypeId::kMap},            {"type", cel::TypeId::kType},
        {"google.protobuf.Duration", cel::TypeId::kDuration},
        {"google.protobuf.Timestamp", cel::TypeId::kTimestamp}};
    auto it = kTypes.find(v.get<std::string>());
    if (it == kTypes.end()) return false;
    out = cel::Value::from_type(it->second);
  } else {
    return false;
  }
  return true;
}

// Exact equality for checking results: same kinds, NaN matches NaN, -0.0 is
// not 0.0, map entry order does not matter.
bool same(const cel::Value& a, const cel::Value& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case cel::Kind::kDouble: {
      double x = a.as_double(), y = b.as_double();
      if (std::isnan(x) || std::isnan(y)) return std::isnan(x) && std::isnan(y);
      return x == y && std::signbit(x) == std::signbit(y);
    }
    case cel::Kind::kList: {
      auto x = a.items(), y = b.items();
      if (x.size() != y.size()) return false;
      for (size_t i = 0; i < x.size(); ++i) {
        if (!same(x[i], y[i])) return false;
      }
      return true;
    }
    case cel::Kind::kMap: {
      if (a.map_size() != b.map_size()) return false;
      for (const auto& [k, v] : a.map().entries) {
        bool found = false;
        for (const auto& [k2, v2] : b.map().entries) {
          if (same(k, k2)) {
            found = same(v, v2);
            break;
          }
        }
        if (!found) return false;
      }
      return true;
    }
    default: return cel::equals(a, b);
  }
}

struct Tally {
  int passed = 0, failed = 0, skipped = 0;
};

enum class Outcome { kPass, kFail, kSkip };

// Runs one case; `why` tells what went wrong or why it was skipped.
Outcome run_case(const json& t, std::string& why) {
  if (t.value("needs_proto", false)) {
    why = "needs protobuf messages";
    return Outcome::kSkip;
  }
  if (t.value("check_only", false)) {
    why = "type-check only";
    return Outcome::kSkip;
  }
  cel::Environment env;
  if (t.contains("container")) env.set_container(t["container"].get<std::string>());
  if (t.contains("type_env")) {
    for (const auto& decl : t["type_env"]) {
      if (decl.contains("ident")) env.declare(decl["name"].get<std::string>());
    }
  }
  std::vector<std::pair<cel::Slot, cel::Value>> bindings;
  if (t.contains("bindings")) {
    for (const auto& [name, v] : t["bindings"].items()) {
      cel::Value value;
      if (!to_value(v, value)) {
        why = "binding " + name + " has no value form here";
        return Outcome::kSkip;
      }
      bindings.emplace_back(env.declare(name), value);
    }
  }
  bool expect_error = t.value("error", false) || t.value("any_error", false);
  const json* expected_json = nullptr;
  if (t.contains("value")) expected_json = &t["value"];
  if (t.contains("typed_result") && t["typed_result"].contains("value")) {
    expected_json = &t["typed_result"]["value"];
  }
  if (!expect_error && expected_json == nullptr) {
    why = "no outcome this runner checks";
    return Outcome::kSkip;
  }
  cel::Value expected;
  if (expected_json != nullptr && !to_value(*expected_json, expected)) {
    why = "expected value has no form here";
    return Outcome::kSkip;
  }

  auto program = env.compile(t["expr"].get<std::string>());
  if (!program) {
    if (expect_error) return Outcome::kPass;
    why = "compile error: " + program.error().message();
    return Outcome::kFail;
  }
  cel::Activation act(env);
  for (const auto& [slot, value] : bindings) act.set(slot, value);
  auto result = program->evaluate(act);
  if (expect_error) {
    if (!result) return Outcome::kPass;
    why = "expected an error, got " + cel::debug_string(*result);
    return Outcome::kFail;
  }
  if (!result) {
    why = "error: " + result.error().message() + "; expected " + cel::debug_string(expected);
    return Outcome::kFail;
  }
  if (!same(*result, expected)) {
    why = "got " + cel::debug_string(*result) + ", expected " + cel::debug_string(expected);
    return Outcome::kFail;
  }
  return Outcome::kPass;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: cel_conformance_runner DATA_DIR [-v]\n";
    return 2;
  }
  std::filesystem::path dir = argv[1];
  bool verbose = argc > 2 && std::strcmp(argv[2], "-v") == 0;
  if (!std::filesystem::is_directory(dir)) {
    std::cout << "cel conformance: data directory " << dir.string() << " not found\n";
    return 1;
  }

  bool zone_database = std::filesystem::exists("/usr/share/zoneinfo/UTC");
  size_t zone_cases_unrun = 0;
  Tally total;
  std::vector<std::string> regressions, fixed, failures, missing;
  std::set<std::string> seen;
  for (const char* file : kFiles) {
    const std::filesystem::path path = dir / (std::string(file) + ".json");
    std::ifstream in(path);
    if (!in) {
      missing.push_back(path.string() + " cannot be read");
      continue;
    }
    json doc = json::parse(in, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("sections")) {
      missing.push_back(path.string() + " is not a file of cases");
      continue;
    }
    Tally tally;
    for (const auto& section : doc["sections"]) {
      for (const auto& t : section["tests"]) {
        std::string id = std::string(file) + "/" + section["name"].get<std::string>() + "/" +
                         t["name"].get<std::string>();
        seen.insert(id);
        std::string why;
        Outcome outcome;
        if (auto it = kSkipped.find(id); it != kSkipped.end()) {
          outcome = Outcome::kSkip;
          why = it->second;
        } else if (!zone_database && kNeedZoneDatabase.count(id)) {
          // Counted as missing data below: the run fails, naming the package.
          outcome = Outcome::kSkip;
          why = "no time zone database in /usr/share/zoneinfo";
          ++zone_cases_unrun;
        } else {
          try {
            outcome = run_case(t, why);
          } catch (const std::exception& e) {
            outcome = Outcome::kFail;
            why = std::string("exception: ") + e.what();
          }
        }
        bool known = kKnownFailures.count(id) != 0;
        switch (outcome) {
          case Outcome::kPass:
            ++tally.passed;
            if (known) fixed.push_back(id);
            break;
          case Outcome::kSkip:
            ++tally.skipped;
            if (verbose) std::cout << "skip " << id << ": " << why << "\n";
            break;
          case Outcome::kFail:
            ++tally.failed;
            failures.push_back(id + ": " + t["expr"].get<std::string>() + " -> " + why +
                               (known ? " (known: " + kKnownFailures.at(id) + ")" : ""));
            if (!known) regressions.push_back(id);
            break;
        }
      }
    }
    if (tally.passed + tally.failed + tally.skipped == 0) missing.push_back(path.string() + " holds no case");
    std::cout << "  " << file << ": " << tally.passed << " passed, " << tally.failed
              << " failed, " << tally.skipped << " skipped\n";
    total.passed += tally.passed;
    total.failed += tally.failed;
    total.skipped += tally.skipped;
  }
  if (zone_cases_unrun != 0) {
    missing.push_back("/usr/share/zoneinfo/UTC cannot be read: " + std::to_string(zone_cases_unrun) +
                      " time zone cases need the zone database (Debian's package tzdata)");
  }
  for (const auto& [id, reason] : kSkipped) {
    if (!seen.count(id)) std::cout << "note: skip entry " << id << " names no case\n";
  }
  for (const auto& id : kNeedZoneDatabase) {
    if (!seen.count(id)) std::cout << "note: zone case " << id << " names no case\n";
  }
  for (const auto& [id, reason] : kKnownFailures) {
    if (!seen.count(id)) std::cout << "note: known failure " << id << " names no case\n";
  }
  for (const auto& f : failures) std::cout << "FAIL " << f << "\n";
  for (const auto& id : fixed) {
    std::cout << "PASSES NOW (remove it from the known failures): " << id << "\n";
  }
  std::cout << "cel conformance: " << total.passed << " passed, " << total.failed << " failed, "
            << total.skipped << " skipped\n";
  if (!regressions.empty()) {
    std::cout << regressions.size() << " case(s) failed that are not known failures\n";
  }
  for (const auto& m : missing) std::cout << "MISSING DATA " << m << "\n";
  return regressions.empty() && fixed.empty() && missing.empty() ? 0 : 1;
}
