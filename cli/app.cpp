#include "cli/app.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>
#include <variant>
#include <vector>

#include "cli/command_line.hpp"
#include "cli/colour.hpp"
#include "cli/commands.hpp"
#include "cli/help.hpp"
#include "cli/out_of_memory.hpp"
#include "cli/url_credentials.hpp"
#include "cli/version.hpp"
#include "platform/interrupt/interrupt.hpp"
#include "platform/process/process.hpp"
#include "platform/text/escape.hpp"
#include "plugin-api/log.hpp"

namespace cli {

std::string command_text(std::span<const std::string> args) {
  std::string text(program_name());
  for (const std::string& arg : arguments_without_credentials(args)) {
    text += ' ';
    text += arg;
  }
  return text;
}

std::uint64_t print_finish_line(RunTimer timer) {
  const auto elapsed = std::chrono::steady_clock::now() - timer.start;
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - secs);
  const auto s = static_cast<std::uint64_t>(secs.count());
  const auto ns = static_cast<std::uint32_t>(nanos.count());
  api::log_info("✓ " + text::escape_controls(timer.label) + " — " + api::format_secs(s, ns));
  return s * 1000 + ns / 1'000'000;
}

std::string error_line(const error::Error& error) { return "error: " + error.message(); }

error::Result<void> flush_standard_output() {
  const bool flushed = std::fflush(stdout) == 0;
  const int cause = errno;
  if (flushed && std::ferror(stdout) == 0) return {};
  // After a failed write of the stream's own flush only the error flag is
  // left; the cause is known only when this flush fails.
  if (flushed) return error::Error("writing to standard output failed");
  return error::Error(std::strerror(cause)).context("writing to standard output failed");
}

CommandResult run_command(Command command) {
  if (auto* report = std::get_if<Report>(&command)) {
    if (report->export_full_config) {
      std::filesystem::path path = std::move(*report->export_full_config);
      return run_export_full_config(std::move(report->analyze), std::move(path));
    }
    return run_report(std::move(*report));
  }
  if (auto* check = std::get_if<Check>(&command)) return run_check(std::move(*check));
  return run_docs(std::get<Docs>(std::move(command)));
}

int run(Cli cli, std::span<const std::string> args) {
  api::set_verbosity(static_cast<std::uint8_t>(cli.output_mode));
  std::string text = command_text(args);

  std::optional<RunTimer> timer;
  if (!std::holds_alternative<Docs>(cli.command)) {
    api::log_verbose("▶ " + text::escape_controls(text));
    timer = RunTimer{std::move(text), std::chrono::steady_clock::now()};
  }
  CommandResult outcome = run_command(std::move(cli.command));
  if (const auto* usage = std::get_if<UsageError>(&outcome)) {
    const std::string text = render_usage_error(*usage, colour_enabled_for(2));
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
    return kUsageStatus;
  }
  error::Result<void> result = std::get<error::Result<void>>(std::move(outcome));
  // Output that never reached standard output (a full disk, a closed
  // descriptor) fails the run, whatever the command said.
  if (result) result = flush_standard_output();
  if (!result) {
    api::log_error(error_line(result.error()));
    return kFailureStatus;
  }
  if (timer) print_finish_line(std::move(*timer));
  return 0;
}

int run_main(int argc, char** argv) {
  install_out_of_memory_handlers();
  // A caller that ignores SIGCHLD would have every child's status lost; and
  // a signal that ends the run ends it also where the kernel spares the
  // first process of a PID namespace its default action.
  process::default_child_signal();
  interrupt::end_by_signals();
  try {
    Cli cli = parse_command_line(argc, argv);
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return run(std::move(cli), args);
  } catch (const std::bad_alloc&) {
    report_out_of_memory();
    return kFailureStatus;
  }
}

}  // namespace cli
