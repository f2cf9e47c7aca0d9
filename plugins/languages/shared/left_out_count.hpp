// How a warning of files a run leaves out counts them: "3 files left out
// (2 .ts, 1 .tsx)", per extension in the order given. The run's warning of
// a language it leaves out and a plugin's of the files outside its source
// folder open the same way.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace plugins::shared {

// One extension (without its dot) and how many files of it are left out.
struct ExtensionCount {
  std::string_view extension;
  std::size_t count = 0;
};

// "N file(s) left out (n .ext, …)": the total of `counts`, then each count
// that is not nought with its extension, escaped for a message.
std::string files_left_out(std::span<const ExtensionCount> counts);

}  // namespace plugins::shared
