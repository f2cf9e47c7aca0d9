// Evaluates the metric catalogue's Halstead and maintainability formulas the
// way the metric engine does, over 100,000 generated sets of measured counts,
// and prints evaluations per second. Each formula's result is bound for the
// formulas after it, as the engine binds it.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/cel/cel.hpp"

namespace {

// The derived fields of the catalogue in their evaluation order.
struct Formula {
  // Name that the formula's result is bound under once it evaluates, so that later formulas can
  // read it.
  const char* key;
  const char* text;
};
// Order matters: every formula names only the inputs and the keys of entries above it. For
// example, effort reads volume, and volume reads length and vocabulary. Each key is declared only
// after its own formula has compiled.
const Formula kFormulas[] = {
    {"cyclomatic", "spaces + branches"},
    {"length", "n1 + n2"},
    {"vocabulary", "eta1 + eta2"},
    {"volume", "vocabulary > 0.0 ? length * log2(vocabulary) : 0.0"},
    {"effort", "eta2 > 0.0 ? (eta1 / 2.0) * (n2 / eta2) * volume : 0.0"},
    {"mi", "171.0 - 5.2 * ln(volume) - 0.23 * cyclomatic - 16.2 * ln(span_sloc)"},
    {"mi_sei",
     "171.0 - 5.2 * log2(volume) - 0.23 * cyclomatic - 16.2 * log2(span_sloc) + 50.0 * "
     "sin(sqrt(cloc / span_sloc * 2.4))"},
    {"bugs", "eta2 > 0.0 ? pow(effort, 2.0 / 3.0) / 3000.0 : 0.0"},
    {"time", "effort / 18.0"},
};
// Column order of each binding row. It is matched by index to the slots in inputs and to the
// values generated for each row.
const char* kInputs[] = {"eta1", "eta2", "n1", "n2", "spaces", "branches", "span_sloc", "cloc"};
constexpr int kBindings = 100000;

// Wraps a one-argument double function as a host function. An argument that is missing or is not a
// number returns the error from a.number() instead of calling f.
cel::HostFunction unary(double (*f)(double)) {
  return [f](cel::HostArgs& a) -> error::Result<cel::Value> {
    auto x = a.number();
    if (!x) return std::move(x).error();
    return cel::Value::from_double(f(*x));
  };
}

}  // namespace

int main() {
  cel::Environment env;
  env.define("log2", unary([](double x) { return std::log2(x); }));
  env.define("ln", unary([](double x) { return std::log(x); }));
  env.define("sqrt", unary([](double x) { return std::sqrt(x); }));
  env.define("sin", unary([](double x) { return std::sin(x); }));
  env.define("pow", [](cel::HostArgs& a) -> error::Result<cel::Value> {
    auto x = a.number();
    if (!x) return std::move(x).error();
    auto y = a.number();
    if (!y) return std::move(y).error();
    return cel::Value::from_double(std::pow(*x, *y));
  });

  std::vector<cel::Slot> inputs;
  for (const char* name : kInputs) inputs.push_back(env.declare(name));
  struct Compiled {
    cel::Slot slot;
    cel::Program program;
  };
  std::vector<Compiled> formulas;
  for (const Formula& f : kFormulas) {
    auto program = env.compile(f.text);
    if (!program) {
      std::fprintf(stderr, "%s: %s\n", f.key, program.error().message().c_str());
      return 1;
    }
    formulas.push_back({env.declare(f.key), *program});
  }

  // Measured counts of plausible files, from a fixed pseudo-random sequence.
  std::vector<std::vector<double>> bindings(kBindings, std::vector<double>(std::size(kInputs)));
  uint64_t state = 42;
  auto next = [&](int range) {
    // One 64-bit linear congruential step; unsigned arithmetic wraps modulo 2^64.
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // Keeps the top 31 bits and reduces them to 0..range-1, so next(40) + 1 lies in 1..40.
    return static_cast<double>((state >> 33) % static_cast<uint64_t>(range));
  };
  for (auto& b : bindings) {
    // Braced initialisers evaluate left to right, so the columns draw from the sequence in a fixed
    // order. The +1 keeps eta1, eta2, spaces and span_sloc at 1 or more, so the divisions and
    // ln(span_sloc) stay defined; n1, n2, branches and cloc can be 0.
    b = {next(40) + 1, next(200) + 1, next(3000), next(2000), next(30) + 1, next(100),
         next(1500) + 1, next(300)};
  }

  cel::Activation act(env);
  double checksum = 0;
  long evaluations = 0, failures = 0;
  auto run = [&] {
    for (const auto& b : bindings) {
      // Cleared for each row because a failed formula leaves its slot unset, and the previous
      // row's value in that slot would otherwise be read.
      act.clear();
      for (size_t i = 0; i < inputs.size(); ++i) act.set(inputs[i], cel::Value::from_double(b[i]));
      for (const Compiled& f : formulas) {
        auto r = f.program.evaluate(act);
        ++evaluations;
        // With n1 = n2 = 0, length and volume are 0 and ln(0) gives -inf. So mi and mi_sei count
        // as failures and stay unbound.
        if (r && r->is_double() && std::isfinite(r->as_double())) {
          act.set(f.slot, *r);
          // Summed so that the results stay observable and rounds can be compared.
          checksum += r->as_double();
        } else {
          ++failures;
        }
      }
    }
  };
  // This run is not timed.
  run();  // warm-up
  double best = 1e30;
  for (int round = 0; round < 5; ++round) {
    // Reset so that the printed counts describe one round only.
    evaluations = failures = 0;
    checksum = 0;
    auto start = std::chrono::steady_clock::now();
    run();
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    best = std::min(best, secs);
  }
  std::printf("halstead formulas: %d bindings x %zu formulas = %ld evaluations (%ld gave no value)\n",
              kBindings, formulas.size(), evaluations, failures);
  std::printf("best of 5: %.3f s, %.0f evaluations/s, %.0f bindings/s (%.1f ns per evaluation)\n",
              best, evaluations / best, kBindings / best, best * 1e9 / evaluations);
  std::printf("checksum %.6g\n", checksum);
  return 0;
}
