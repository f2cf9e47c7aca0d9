/*
 * Counts the imports that name no file, keeping as the example the one that comes first by path
 * and line, and logs them as one warning built from the count and that example.
 */
#include "plugins/languages/shared/lost_imports.hpp"

#include "plugin-api/log.hpp"
#include "plugins/languages/shared/paths.hpp"

namespace plugins::shared {

bool LostImports::count_as_example(std::string_view file, std::uint32_t line) {
  if (ignored_ != nullptr && ignored_->contains(file)) return false;
  ++count_;
  // An equal place keeps the held example: with ("b.py", 7) held, ("a.py", 40) takes its place,
  // while ("b.py", 7) and ("b.py", 9) do not.
  if (count_ > 1 && (file > file_ || (file == file_ && line >= line_))) return false;
  file_ = file;
  line_ = line;
  return true;
}

void LostImports::warn(std::string_view lang, std::string_view one, std::string_view many,
                       const std::filesystem::path& root, std::string_view tail) const {
  if (count_ == 0) return;
  std::string message = "⚠ ";
  message.append(lang).append(": ").append(std::to_string(count_)).append(" ");
  message.append(count_ == 1 ? one : many).append(", e.g. ");
  message.append(shown_below(std::filesystem::path(file_), root)).append(":").append(std::to_string(line_));
  message.append(" ").append(text_).append(tail);
  api::log_info(message);
}

}  // namespace plugins::shared
