#include "plugin-api/registry.hpp"

#include <atomic>

namespace api {
namespace {

// The newest entry; constant-initialised to null, so it is ready before any
// static initialiser of any translation unit pushes onto it.
constinit std::atomic<PluginRegistration*> g_head{nullptr};

}  // namespace

void register_plugin(PluginRegistration& entry) {
  PluginRegistration* head = g_head.load(std::memory_order_seq_cst);
  do {
    entry.next = head;
  } while (!g_head.compare_exchange_weak(head, &entry, std::memory_order_seq_cst,
                                         std::memory_order_seq_cst));
}

std::vector<const LanguagePlugin*> registered_plugins() {
  std::vector<const LanguagePlugin*> plugins;
  for (const PluginRegistration* entry = g_head.load(std::memory_order_seq_cst); entry != nullptr;
       entry = entry->next) {
    plugins.push_back(&entry->plugin);
  }
  return plugins;
}

}  // namespace api
