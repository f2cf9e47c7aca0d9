// The files of a language that lie outside the source root when that root
// holds none of them. Where the analysed folder holds a `src`, the walk
// reads it alone: a repository whose `src` is of another language (C++
// beside a `ts` folder and a root tsconfig.json) has its TypeScript passed
// over, and the run would only say that the language produced no nodes.
// The plugin says what it leaves out, as the run says of a language it
// leaves out (cli/config/unread_languages.hpp): the count per extension,
// the first file by path, and the folders to analyse to read them.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plugins/languages/ecmascript/graph.hpp"

namespace plugins::ecmascript::structure {

// What a walk of the whole tree finds of the language outside the source
// root, counted as a run of the folder that holds them would read them:
// with the walk's extensions, below no `skip_dirs` folder, with no skip
// suffix, no test file while test files are left out (both judged from the
// analysed folder), none the project's ignore globs leave out.
struct PassedOver {
  std::vector<std::size_t> counts;  // per entry of the walk's extensions
  std::size_t declarations = 0;     // of them, declaration files
  std::string example;              // the first by path but declarations, below the root
  // The folders to analyse, below the root, sorted: for the files below
  // each folder of the root (declarations aside), the deepest folder that
  // holds them all (its parent when it is a source folder, which a run of
  // the parent reads).
  std::vector<std::string> folders;
  // Those of `folders` that hold none of the language's markers.
  std::vector<std::string> unmarked;

  std::size_t total() const;
};

// The files of the language the tree at `root` holds outside
// `source_root`, walked with the settings of `options`.
PassedOver passed_over(const std::filesystem::path& root, const std::filesystem::path& source_root,
                       const Options& options);

// The warning for them: nothing when there are none, or only declaration
// files. "⚠ ts: 17 files left out (17 .ts), e.g. ts/builder.ts: the
// analysed folder /x holds src, the one folder ts reads there, and src
// holds none of them → analyse ts with `--plugins ts` (it holds no
// tsconfig.json)".
std::optional<std::string> passed_over_warning(std::string_view lang, const PassedOver& files, const Options& options,
                                               const std::filesystem::path& root,
                                               const std::filesystem::path& source_root);

}  // namespace plugins::ecmascript::structure
