#include "platform/cel/regex.hpp"

#include <re2/re2.h>

#include <algorithm>

namespace cel::detail {

namespace {

// Measured with bench_formula_budget and by hand: compiling takes up to
// 1.5 µs an instruction (3 µs at worst), a refusal for size up to 50 ms
// (the parser's expansion of repetitions before the compiler gives up), a
// match up to about 8 ns an instruction and byte; a step of the evaluator
// is worth 10 to 15 ns.
constexpr uint64_t kCompileBaseSteps = 500;
constexpr uint64_t kCompileStepsPerByte = 10;
constexpr uint64_t kCompileStepsPerInstruction = 100;
constexpr uint64_t kRefusalSteps = 5'000'000;
// No program RE2 accepts within kPatternMemory has more instructions: each
// takes at least eight bytes (the largest found has 67,105).
constexpr uint64_t kMaxInstructions = static_cast<uint64_t>(kPatternMemory) / 8;
// What RE2 keeps for a pattern beside its programs, measured on small
// patterns after a first match: 1 to 2.5 KB; and for each instruction of
// a program, about 8 bytes in each direction.
constexpr uint64_t kPatternBaseBytes = 2'048;
constexpr uint64_t kInstructionBytes = 16;

}  // namespace

CompiledPattern compile_pattern(std::string_view pattern) {
  RE2::Options options;
  options.set_log_errors(false);
  options.set_max_mem(kPatternMemory);
  auto re = std::make_shared<const RE2>(re2::StringPiece(pattern.data(), pattern.size()), options);
  CompiledPattern out;
  if (re->ok()) {
    out.re = std::move(re);
    return out;
  }
  out.too_large = re->error_code() == RE2::ErrorPatternTooLarge;
  out.error = out.too_large ? too_large_message() : re->error();
  return out;
}

uint64_t pattern_compile_steps(const CompiledPattern& compiled, std::string_view pattern) {
  uint64_t steps = kCompileBaseSteps + kCompileStepsPerByte * pattern.size();
  if (compiled.re) {
    steps += 2 * kCompileStepsPerInstruction * static_cast<uint64_t>(compiled.re->ProgramSize());
  } else if (compiled.too_large) {
    steps += kRefusalSteps;
  }
  return steps;
}

uint64_t pattern_compile_reserve(std::string_view pattern) {
  return kCompileBaseSteps + kCompileStepsPerByte * pattern.size() +
         std::max(kRefusalSteps, 2 * kCompileStepsPerInstruction * kMaxInstructions);
}

uint64_t pattern_memory(const CompiledPattern& compiled, std::string_view pattern) {
  const uint64_t instructions = compiled.re ? static_cast<uint64_t>(compiled.re->ProgramSize()) : 0;
  return kPatternBaseBytes + 2 * pattern.size() + kInstructionBytes * instructions;
}

uint64_t pattern_match_steps(const re2::RE2& re, size_t text_bytes) {
  const auto instructions = static_cast<uint64_t>(re.ProgramSize());
  return (instructions + 1) * static_cast<uint64_t>(text_bytes);
}

std::string too_large_message() {
  return "pattern too large: its program passes the " + std::to_string(kPatternMemory) +
         " bytes it may take";
}

}  // namespace cel::detail
