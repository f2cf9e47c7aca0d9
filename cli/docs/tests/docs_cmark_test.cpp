// A Markdown reader (cmark) sees, in every embedded document, exactly the
// level-two sections the composition sees: no "## " line hides in a fenced
// block, and no text underlined by "---" becomes a heading of its own.
// Skips when cmark is not installed.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/docs/library.hpp"
#include "cli/docs/text.hpp"
#include "platform/process/process.hpp"

namespace cli::docs {
namespace {

std::string unescape_xml(std::string text) {
  static const std::vector<std::pair<std::string, std::string>> kEntities = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, plain] : kEntities) {
    for (auto at = text.find(entity); at != std::string::npos; at = text.find(entity, at + plain.size())) {
      text.replace(at, entity.size(), plain);
    }
  }
  return text;
}

// The text of every level-two heading of cmark's XML, in order.
std::vector<std::string> cmark_sections(const std::string& xml) {
  std::vector<std::string> out;
  const std::regex heading(R"(<heading level="2">([\s\S]*?)</heading>)");
  const std::regex piece(R"(<(?:text|code)[^>]*>([^<]*)</(?:text|code)>)");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), heading); it != std::sregex_iterator(); ++it) {
    const std::string inner = (*it)[1];
    std::string text;
    for (auto p = std::sregex_iterator(inner.begin(), inner.end(), piece); p != std::sregex_iterator(); ++p) {
      text += (*p)[1];
    }
    out.push_back(unescape_xml(text));
  }
  return out;
}

TEST(DocMarkdown, CmarkSeesTheSameSections) {
  const auto cmark = process::find_program("cmark");
  if (!cmark) GTEST_SKIP() << "cmark is not installed";
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("vorlix-docs-cmark-" + std::to_string(::getpid()) + ".md");
  for (const DocEntry entry : embedded_docs()) {
    std::ofstream(file, std::ios::binary) << entry.text;
    const auto run = process::run({cmark->string(), {"-t", "xml", file.string()}, std::nullopt, {}});
    ASSERT_TRUE(run.ok()) << run.error().message();
    ASSERT_TRUE(run->status.success()) << entry.path << ": " << run->err;
    std::vector<std::string> ours;
    for (const std::string_view name : section_names(entry.text)) ours.emplace_back(name);
    EXPECT_EQ(cmark_sections(run->out), ours) << entry.path;
  }
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace cli::docs
