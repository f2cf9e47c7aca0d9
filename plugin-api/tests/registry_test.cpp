#include "plugin-api/registry.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "plugin-api/tests/fake_plugin.hpp"

namespace {

using api::testing::FakePlugin;

std::vector<std::string> names(const std::vector<const api::LanguagePlugin*>& plugins) {
  std::vector<std::string> out;
  for (const api::LanguagePlugin* plugin : plugins) out.emplace_back(plugin->name());
  return out;
}

// The registry is process-wide and never shrinks, so this is the one test of
// the parent process that registers anything; the concurrent test runs in a
// child process of its own.
TEST(RegistryTest, EmptyThenNewestFirst) {
  EXPECT_TRUE(api::registered_plugins().empty());

  static const FakePlugin plugins[] = {
      FakePlugin("c"),  FakePlugin("js"),   FakePlugin("cpp"),  FakePlugin("csharp"),
      FakePlugin("python"), FakePlugin("ts"), FakePlugin("rust"), FakePlugin("go"),
      FakePlugin("md"),
  };
  static std::vector<api::PluginRegistration> entries;
  entries.reserve(std::size(plugins));
  for (const FakePlugin& plugin : plugins) {
    entries.push_back(api::PluginRegistration{plugin});
    api::register_plugin(entries.back());
  }

  const std::vector<std::string> want{"md", "go", "rust", "ts", "python", "csharp", "cpp", "js", "c"};
  EXPECT_EQ(names(api::registered_plugins()), want);
  // Each read is a fresh list that the caller owns; reading changes nothing.
  std::vector<const api::LanguagePlugin*> first = api::registered_plugins();
  first.clear();
  EXPECT_EQ(names(api::registered_plugins()), want);
  EXPECT_EQ(api::registered_plugins().back(), &plugins[0]);
}

// Pushes from several threads at once: every entry ends up in the list once,
// and each thread's entries keep their order (newest first).
void push_concurrently_then_exit() {
  constexpr int kThreads = 8;
  constexpr int kPerThread = 2000;
  static const FakePlugin plugins[kThreads] = {
      FakePlugin("t0"), FakePlugin("t1"), FakePlugin("t2"), FakePlugin("t3"),
      FakePlugin("t4"), FakePlugin("t5"), FakePlugin("t6"), FakePlugin("t7"),
  };
  static std::vector<std::vector<api::PluginRegistration>> entries(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    entries[t].reserve(kPerThread);
    for (int i = 0; i < kPerThread; ++i) entries[t].push_back(api::PluginRegistration{plugins[t]});
  }
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (auto& entry : entries[t]) api::register_plugin(entry);
    });
  }
  for (auto& thread : threads) thread.join();

  // Walk the entries themselves to see which entry sits where.
  std::vector<int> seen(kThreads, 0);
  int total = 0;
  for (const api::LanguagePlugin* plugin : api::registered_plugins()) {
    ++total;
    ++seen[plugin->name()[1] - '0'];
  }
  bool ok = total == kThreads * kPerThread;
  for (int t = 0; t < kThreads; ++t) {
    ok = ok && seen[t] == kPerThread;
    // Within one thread, entry i+1 was pushed after entry i, so it links to
    // an entry that is i or pushed by another thread after i.
    for (int i = 1; i < kPerThread && ok; ++i) {
      const api::PluginRegistration* link = entries[t][i].next;
      while (link != nullptr && &link->plugin != &plugins[t]) link = link->next;
      ok = link == &entries[t][i - 1];
    }
  }
  std::exit(ok ? 0 : 3);
}

TEST(RegistryDeathTest, ConcurrentPushesKeepEveryEntry) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(push_concurrently_then_exit(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
