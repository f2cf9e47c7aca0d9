// The process-wide plugin registry: a singly linked list of static
// registration entries, newest first, whose head is replaced by an atomic
// compare-and-swap. Entries are only ever added, each exactly once, and never
// removed; the list is filled before `main` and only read afterwards.
//
// Adding a language plugin: the program's registrations live in one
// translation unit, cli/builtin_plugins.cpp, so that their order is fixed
// (C, JavaScript, C++, C#, Python, TypeScript, Rust, Go, Markdown, which the
// registry reads back as md, go, rust, ts, python, csharp, cpp, js, c) and no
// linker drops them. See the comment there.
#pragma once

#include <vector>

#include "plugin-api/plugin.hpp"

namespace api {

// One plugin's static entry in the registry: the plugin and the link to the
// next (older) entry, null until the entry is pushed. Entries have static
// storage duration and are never freed.
struct PluginRegistration {
  const LanguagePlugin& plugin;
  PluginRegistration* next = nullptr;
};

// Pushes the entry onto the registry (lock-free). Push each entry once: a
// second push of the same entry would link it to itself.
void register_plugin(PluginRegistration& entry);

// The registered plugins, newest registration first, in a fresh list.
// Callers that show names to a user sort them themselves.
std::vector<const LanguagePlugin*> registered_plugins();

}  // namespace api
