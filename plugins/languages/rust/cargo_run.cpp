#include "plugins/languages/rust/cargo_run.hpp"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/interrupt/interrupt.hpp"
#include "platform/text/escape.hpp"
#include "plugin-api/timed_run.hpp"

namespace plugins::rust {

error::Result<process::Output> run_cargo(std::string_view label, process::Command command) {
  std::error_code ec;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
  if (ec) {
    return error::Error("cannot make a target folder for cargo: no temporary folder (TMPDIR, else /tmp): " +
                        ec.message());
  }
  std::string folder = (temp / "vorlix-cargo-XXXXXX").string();

  // Made and recorded under one hold, so that no signal ends the process
  // between the two and leaves the folder behind.
  interrupt::Watch watch;
  {
    const interrupt::Hold hold;
    if (::mkdtemp(folder.data()) == nullptr) {
      const int e = errno;
      return error::Error("cannot make a target folder for cargo in " + text::shown_path(temp) + ": " +
                          std::strerror(e));
    }
    watch.remove_folder(folder);
  }
  command.env.emplace_back("CARGO_TARGET_DIR", folder);
  command.env.emplace_back("CARGO_BUILD_BUILD_DIR", folder);
  error::Result<process::Output> out = api::run_timed(label, command);
  {
    const interrupt::Hold hold;
    std::filesystem::remove_all(folder, ec);
    watch.keep_folder();
  }
  return out;
}

}  // namespace plugins::rust
