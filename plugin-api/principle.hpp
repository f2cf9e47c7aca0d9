// A design principle a language recommends, and the framing prose of an AI
// fix prompt. Plain records; the renderers replace `{id}` and `{lang}`.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace api {

struct Principle {
  std::string id;
  std::string label;
  std::string title;
  std::string prompt;
  std::optional<std::string> doc_url;
  std::string sort_metric;
  // Which connection lists belong in a fix prompt: "in", "out", "common".
  std::vector<std::string> connections;

  friend bool operator==(const Principle&, const Principle&) = default;
};

struct PromptTemplate {
  std::string intro;
  std::string doc_note;
  // One entry per bullet, each kept verbatim with its leading "- ".
  std::vector<std::string> task;
  std::string focus;
  std::string cycle_note;

  friend bool operator==(const PromptTemplate&, const PromptTemplate&) = default;
};

}  // namespace api
