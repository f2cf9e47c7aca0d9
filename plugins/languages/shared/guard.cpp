/*
 * Builds the error that `analysing()` returns when a file's analysis throws, naming the file as
 * context.
 */
#include "plugins/languages/shared/guard.hpp"

#include <filesystem>

#include "platform/text/escape.hpp"

namespace plugins::shared {

error::Error analysis_fault(std::string_view file, std::string_view what) {
  return error::Error(text::escape_controls(what)).context("analysing " + text::shown_path(std::filesystem::path(file)));
}

}  // namespace plugins::shared
