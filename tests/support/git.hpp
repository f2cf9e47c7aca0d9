// Git repositories made for a test's fixtures.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace e2e {

// Runs `git args…` in `dir` for a fixture (never on a tree whose own
// configuration could already do harm), with an identity of its own, "main"
// as the first branch and local submodules allowed; a failure fails the
// test.
void git_in(const std::filesystem::path& dir, const std::vector<std::string>& args);

// A git repository in `dir` with one commit holding `files` (name: text).
void committed(const std::filesystem::path& dir, const std::map<std::string, std::string>& files);

}  // namespace e2e
