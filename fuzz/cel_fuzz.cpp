// CEL: the input is an expression, compiled and evaluated with a few bound
// variables of each kind and a host function, as formulas and check rules
// are.
#include <cmath>

#include "fuzz/harness.hpp"
#include "platform/cel/cel.hpp"

namespace {

struct Setup {
  cel::Environment env;
  cel::Slot x, y, name, items, absent;
  Setup() {
    env.define("log2", [](cel::HostArgs& args) -> error::Result<cel::Value> {
      auto v = args.number();
      if (!v) return std::move(v).error();
      return cel::Value::from_double(std::log2(*v));
    });
    x = env.declare("x");
    y = env.declare("y");
    name = env.declare("name");
    items = env.declare("items");
    absent = env.declare("absent");
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A fresh environment each time: compiling declares the names it meets.
  Setup setup;
  auto program = setup.env.compile(fuzz::as_text(data, size));
  if (!program) return 0;
  cel::Activation act(setup.env);
  act.set(setup.x, cel::Value::from_int(7));
  act.set(setup.y, cel::Value::from_double(2.5));
  act.set(setup.name, cel::Value::from_string("src/main.rs"));
  act.set(setup.items, cel::Value::from_list({cel::Value::from_int(1), cel::Value::from_double(-0.5),
                                              cel::Value::from_string("a")}));
  auto first = program->evaluate(act);
  auto again = program->evaluate(act);  // the activation's scratch space is reused
  (void)first;
  (void)again;
  return 0;
}
