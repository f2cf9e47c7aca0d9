// The configuration loader: the built-in defaults, then the text before the
// first NUL byte as the project's configuration file, then each line after
// it as a command-line change: "i:GLOB" an --ignore glob, "c:KIND=VALUE" a
// --cycle-rule, "t:METRIC=N" a --threshold, any other line with "=" an
// inline --config KEY=VALUE override.
#include <string>
#include <vector>

#include "cli/config/load.hpp"
#include "fuzz/harness.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto [layer, changes] = fuzz::split_at_nul(fuzz::as_text(data, size));
  const fuzz::ScratchDir& dir = fuzz::scratch_dir();
  const std::filesystem::path file = dir.path() / "vorlix.toml";
  fuzz::write_file(file, layer);

  std::vector<std::string> config_args{file.string()};
  std::vector<std::string> ignore_globs, cycle_rules, thresholds;
  for (std::string_view line : fuzz::lines(changes)) {
    if (line.starts_with("i:")) {
      ignore_globs.emplace_back(line.substr(2));
    } else if (line.starts_with("c:")) {
      cycle_rules.emplace_back(line.substr(2));
    } else if (line.starts_with("t:")) {
      thresholds.emplace_back(line.substr(2));
    } else if (line.find('=') != std::string_view::npos) {
      config_args.emplace_back(line);  // a line without "=" would name a file
    }
  }
  (void)cli::config::load_project_config(dir.path(), config_args, ignore_globs, cycle_rules, thresholds);
  return 0;
}
