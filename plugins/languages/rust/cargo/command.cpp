/*
 * Builds the cargo metadata command with "/" as its working folder and an environment that drops
 * the rustc wrappers and fixes RUSTC, and picks the cargo program from the environment.
 */
#include "plugins/languages/rust/cargo/command.hpp"

#include <cstdlib>

namespace plugins::rust::cargo {

process::Command cargo_metadata_command(std::string_view program, const std::filesystem::path& manifest,
                                        std::span<const std::string_view> extra) {
  process::Command command{std::string(program), {"metadata", "--format-version", "1", "--manifest-path"}, "/", {}};
  command.args.push_back(manifest.string());
  for (const std::string_view option : extra) command.args.emplace_back(option);
  // A nullopt value removes the variable from cargo's environment instead of setting it.
  command.env.emplace_back("RUSTC_WRAPPER", std::nullopt);
  command.env.emplace_back("RUSTC_WORKSPACE_WRAPPER", std::nullopt);
  command.env.emplace_back("CARGO_CACHE_RUSTC_INFO", "0");
  if (auto rustc = process::find_program("rustc")) {
    command.env.emplace_back("RUSTC", rustc->string());
  } else {
    command.env.emplace_back("RUSTC", std::nullopt);
  }
  return command;
}

std::string cargo_program() {
  // A set but empty CARGO is returned as it is, not replaced by "cargo".
  const char* cargo = std::getenv("CARGO");
  return cargo ? std::string(cargo) : std::string("cargo");
}

}  // namespace plugins::rust::cargo
