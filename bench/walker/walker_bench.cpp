// Walk speed on a generated tree of 100,000 files (a git work tree with a
// typical .gitignore at the top and one in every top-level directory), next
// to a bare readdir walk of the same tree; the cost of one ignore-glob set
// lookup; the walk of one file below 1,000 to 10,000 nested folders, whose
// time per folder stays the same at every depth; the walk of 1,000 to
// 6,000 nested folders that each hold a source file and a .ignore of 300
// patterns of many stars, whose time grows with the bytes of the paths the
// walk hands out (about depth * depth / 2), not with the patterns above each
// file (each file's rules need a byte the names below lack), the first walk
// of a run reading and compiling every file, the others taking them kept;
// and the walk of a source in every one of 1,000 to 6,000 nested
// folders, with the reading of every source, whose time per byte of the
// paths stays the same at every depth. Prints figures; the trees live in a
// temporary directory.
#include "platform/file/unlinked.hpp"
#include "platform/glob/glob_set.hpp"
#include "plugins/walker/source_files.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kTop = 20, kMid = 10, kLeaf = 10, kFiles = 50;  // 100,000 files
const char* const kExts[] = {"py", "txt", "c", "pyc", "md"};

const char* const kTopIgnore =
    "# build output\n*.pyc\n__pycache__/\nbuild/\ndist/\n*.egg-info/\n.venv/\nnode_modules/\n*.log\n"
    "!important.log\n/docs/_build/\n**/gen/*.py\n*.tmp\n*.swp\n.DS_Store\ncoverage/\n.tox/\n*.so\n"
    "*.o\n*.a\ntarget/\n/out/\n[Tt]emp/\n*~\n";

size_t make_tree(const fs::path& root) {
  fs::create_directories(root / ".git/info");
  std::ofstream(root / ".git/info/exclude") << "*.local\n";
  std::ofstream(root / ".gitignore") << kTopIgnore;
  size_t files = 0;
  for (int t = 0; t < kTop; ++t) {
    const fs::path top = root / ("pkg" + std::to_string(t));
    fs::create_directories(top);
    std::ofstream(top / ".gitignore") << "*.bak\n/scratch/\n!keep.pyc\n";
    for (int m = 0; m < kMid; ++m) {
      for (int l = 0; l < kLeaf; ++l) {
        const fs::path leaf = top / ("mod" + std::to_string(m)) / ("sub" + std::to_string(l));
        fs::create_directories(leaf);
        for (int f = 0; f < kFiles; ++f) {
          std::ofstream(leaf / ("file_" + std::to_string(f) + "." + kExts[f % std::size(kExts)]));
          ++files;
        }
      }
    }
  }
  return files;
}

size_t bare_walk(const std::string& dir) {
  size_t files = 0;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return 0;
  std::vector<std::string> subdirs;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view name(e->d_name);
    if (name == "." || name == ".." || name == ".git") continue;
    if (e->d_type == DT_DIR) subdirs.push_back(dir + "/" + e->d_name);
    else if (e->d_type == DT_REG) ++files;
  }
  ::closedir(d);
  for (const auto& s : subdirs) files += bare_walk(s);
  return files;
}

bool write_at(int folder, const char* name, const std::string& text) {
  const int file = ::openat(folder, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (file < 0) return false;
  const bool ok = ::write(file, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(file);
  return ok;
}

// The .ignore of folder `level` of a nest of ignore files: patterns of many
// stars that no name of the nest matches, distinct in every folder.
std::string nest_ignore(size_t level, size_t patterns) {
  std::string text;
  for (size_t j = 0; j < patterns; ++j)
    text += "*a*a*a*a*a*a*a*a*b" + std::to_string(level) + "_" + std::to_string(j) + "\n";
  return text;
}

// `levels` folders named "d", each in the one before, below `root`, with
// one source file in the deepest; with `ignores`, a source file and a
// .ignore of that many patterns in every folder. Made from the folder
// above, since the path soon passes what the system takes in one call.
bool make_nest(const fs::path& root, size_t levels, size_t ignores = 0) {
  fs::create_directories(root);
  int at = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  for (size_t i = 0; i < levels && at >= 0; ++i) {
    if (ignores && (!write_at(at, "m.py", "x = 1\n") || !write_at(at, ".ignore", nest_ignore(i, ignores)))) break;
    if (::mkdirat(at, "d", 0755) != 0) break;
    const int below = ::openat(at, "d", O_PATH | O_DIRECTORY | O_CLOEXEC);
    ::close(at);
    at = below;
  }
  if (at < 0) return false;
  const bool ok = write_at(at, "deep.py", "");
  ::close(at);
  return ok;
}

// `levels` folders named "d", each in the one before, below `root`, with
// a small source file "m.py" in the root and in every folder.
bool make_full_nest(const fs::path& root, size_t levels) {
  fs::create_directories(root);
  int at = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  for (size_t i = 0; at >= 0; ++i) {
    const int file = ::openat(at, "m.py", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (file < 0 || ::write(file, "import os\n", 10) != 10) break;
    ::close(file);
    if (i == levels) {
      ::close(at);
      return true;
    }
    if (::mkdirat(at, "d", 0755) != 0) break;
    const int below = ::openat(at, "d", O_PATH | O_DIRECTORY | O_CLOEXEC);
    ::close(at);
    at = below;
  }
  if (at >= 0) ::close(at);
  return false;
}

// Removes a nest make_nest or make_full_nest made, from the deepest folder
// up.
void remove_nest(const fs::path& root, size_t levels) {
  std::vector<int> way{::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)};
  for (size_t i = 0; i < levels && way.back() >= 0; ++i) {
    way.push_back(::openat(way.back(), "d", O_PATH | O_DIRECTORY | O_CLOEXEC));
  }
  if (way.back() >= 0) {
    ::unlinkat(way.back(), "deep.py", 0);
    ::unlinkat(way.back(), "m.py", 0);
  }
  for (size_t i = way.size() - 1; i > 0; --i) {
    if (way[i] >= 0) ::close(way[i]);
    ::unlinkat(way[i - 1], "m.py", 0);
    ::unlinkat(way[i - 1], ".ignore", 0);
    ::unlinkat(way[i - 1], "d", AT_REMOVEDIR);
  }
  ::close(way[0]);
}

// The processor time of this process (user and system), in seconds: the
// figure that the other work of a shared machine changes least.
double processor_seconds() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The median processor time of `runs` calls of `fn`.
template <class Fn>
double median_processor_seconds(int runs, Fn&& fn) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const double start = processor_seconds();
    fn();
    times.push_back(processor_seconds() - start);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

template <class Fn>
double median_seconds(int runs, Fn&& fn) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    fn();
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

// Optional argument: the depths of the nests of ignore files, comma
// separated (1000,2000,4000,6000 unless given).
int main(int argc, char** argv) {
  std::vector<size_t> ignore_levels = {1000, 2000, 4000, 6000};
  if (argc > 1) {
    ignore_levels.clear();
    std::string list = argv[1];
    for (size_t start = 0; start < list.size();) {
      const size_t comma = std::min(list.find(',', start), list.size());
      const size_t levels = std::strtoul(list.substr(start, comma - start).c_str(), nullptr, 10);
      if (levels == 0) {
        std::fprintf(stderr, "usage: bench_walker [DEPTH,DEPTH...]\n");
        return 2;
      }
      ignore_levels.push_back(levels);
      start = comma + 1;
    }
  }
  std::string base = (fs::temp_directory_path() / "vorlix-bench-walker-XXXXXX").string();
  if (!::mkdtemp(base.data())) return 1;
  const fs::path root = fs::path(base) / "tree";
  const plugins::walker::UserDirs dirs{base + "/home", base + "/xdg"};
  std::printf("generating the tree ...\n");
  const size_t files = make_tree(root);

  const std::vector<std::string> py = {"py"};
  const std::vector<std::string> skip = {"node_modules", ".venv", "__pycache__"};
  constexpr int kRuns = 7;
  size_t found_on = 0, found_off = 0, found_bare = 0;
  const double on = median_seconds(kRuns, [&] {
    found_on = plugins::walker::source_files(root, skip, {true, true, true}, py, dirs).size();
  });
  const double off = median_seconds(kRuns, [&] {
    found_off = plugins::walker::source_files(root, skip, {false, false, false}, py, dirs).size();
  });
  const double bare = median_seconds(kRuns, [&] { found_bare = bare_walk(root.string()); });

  std::printf("tree: %zu files\n", files);
  std::printf("%-40s %8.1f ms  %10.0f files/s  (%zu found)\n", "source_files, all rules on", on * 1e3, files / on,
              found_on);
  std::printf("%-40s %8.1f ms  %10.0f files/s  (%zu found)\n", "source_files, all rules off", off * 1e3,
              files / off, found_off);
  std::printf("%-40s %8.1f ms  %10.0f files/s  (%zu files)\n", "bare readdir walk (reference)", bare * 1e3,
              files / bare, found_bare);

  // Ignore globs as the projection applies them: one set, every node path.
  const std::vector<std::string> globs_list = {"src/gen/**", "**/*_pb2.py", "{build,dist}/**", "tests/**/fixtures/*",
                                               "*.[ch]"};
  auto set = globs::GlobSet::compile(globs_list);
  std::vector<std::string> paths;
  for (int i = 0; i < 100000; ++i)
    paths.push_back("pkg" + std::to_string(i % 20) + "/mod" + std::to_string(i % 10) + "/sub" +
                    std::to_string(i % 7) + "/file_" + std::to_string(i) + ".py");
  size_t hits = 0;
  const double glob = median_seconds(kRuns, [&] {
    hits = 0;
    for (const auto& p : paths) hits += set->matches(p);
  });
  std::printf("%-40s %8.1f ms  %10.0f paths/s  (%zu hits)\n", "glob set of 5 patterns, 100,000 paths", glob * 1e3,
              paths.size() / glob, hits);

  // One file below ever more folders: the walk's time per folder.
  for (const size_t levels : {1000, 2000, 4000, 10000}) {
    const fs::path nest = fs::path(base) / ("nest" + std::to_string(levels));
    if (!make_nest(nest, levels)) {
      std::printf("nest of %zu folders: cannot be made, skipped\n", levels);
      continue;
    }
    size_t found = 0;
    const double took = median_seconds(kRuns, [&] {
      found = plugins::walker::source_files(nest, skip, {true, true, true}, py, dirs).size();
    });
    std::printf("%-40s %8.1f ms  %10.2f us/folder  (%zu found)\n",
                ("source_files, " + std::to_string(levels) + " nested folders").c_str(), took * 1e3,
                took * 1e6 / static_cast<double>(levels), found);
    remove_nest(nest, levels);
  }

  // A source file and a .ignore of 300 patterns in every folder: each file
  // passes over the .ignore files above it, whose rules need bytes its name
  // lacks; the time per byte of the paths handed out stays about the same.
  // The first walk of a run reads and compiles the files, a second one of
  // the same run takes them as kept.
  constexpr size_t kPatterns = 300;
  for (const size_t levels : ignore_levels) {
    const fs::path nest = fs::path(base) / ("ignores" + std::to_string(levels));
    if (!make_nest(nest, levels, kPatterns)) {
      std::printf("nest of %zu folders with .ignore files: cannot be made, skipped\n", levels);
      remove_nest(nest, levels);
      continue;
    }
    double path_bytes = 0;  // "d/" a level, then the file's name
    for (size_t i = 0; i < levels; ++i) path_bytes += 2.0 * static_cast<double>(i) + 4;
    size_t found = 0;
    const double took = median_seconds(3, [&] {
      found = plugins::walker::source_files(nest, skip, {true, true, true}, py, dirs).size();
    });
    std::printf("%-40s %8.1f ms  %10.2f ns/path byte  (%zu found)\n",
                ("source_files, " + std::to_string(levels) + " folders, .ignore in each").c_str(), took * 1e3,
                took * 1e9 / path_bytes, found);
    api::KeptIgnoreFiles kept;
    plugins::walker::Switches run{true, true, true};
    run.kept_ignores = &kept;
    plugins::walker::source_files(nest, skip, run, py, dirs);
    const double again =
        median_seconds(3, [&] { found = plugins::walker::source_files(nest, skip, run, py, dirs).size(); });
    std::printf("%-40s %8.1f ms  %10.2f ns/path byte  (%zu found)\n", "  the same, its files kept by the run",
                again * 1e3, again * 1e9 / path_bytes, found);
    remove_nest(nest, levels);
  }

  // A source in every folder: the walk that lists them, and the reading of
  // every one of them, one after the other from the folders held on the
  // way to the one before, beside the reading of each from "/" (each costs
  // its whole depth). Their time for each megabyte of the files' paths
  // stays level from one depth to the next where it grows with the bytes
  // of the paths; it doubles with the depth where it grows with their
  // square.
  std::printf("\na source in every folder: processor time, and per MB of the files' paths\n");
  for (const size_t levels : {1000, 2000, 4000, 6000}) {
    const fs::path nest = fs::path(base) / ("full" + std::to_string(levels));
    if (!make_full_nest(nest, levels)) {
      std::printf("nest of %zu folders: cannot be made, skipped\n", levels);
      remove_nest(nest, levels);
      continue;
    }
    std::vector<std::string> listed;
    const double walked = median_processor_seconds(3, [&] {
      listed = plugins::walker::source_files(nest, skip, {true, true, true}, py, dirs);
    });
    double megabytes = 0;
    for (const std::string& file : listed) megabytes += static_cast<double>(file.size()) / 1e6;
    size_t read = 0;
    const double held = median_processor_seconds(3, [&] {
      fileio::UnlinkedReader reader;
      read = 0;
      for (const std::string& file : listed) read += reader.read(file).ok() ? 1 : 0;
    });
    std::printf("%-40s %8.1f ms  %10.3f s/MB  (%zu files, %.1f MB of paths)\n",
                ("source_files, " + std::to_string(levels) + " folders").c_str(), walked * 1e3, walked / megabytes,
                listed.size(), megabytes);
    std::printf("%-40s %8.1f ms  %10.3f s/MB  (%zu read)\n",
                ("  read from held folders, " + std::to_string(levels)).c_str(), held * 1e3, held / megabytes, read);
    if (levels <= 4000) {
      const double from_top = median_processor_seconds(1, [&] {
        read = 0;
        for (const std::string& file : listed) read += fileio::read_unlinked_file(file).ok() ? 1 : 0;
      });
      std::printf("%-40s %8.1f ms  %10.3f s/MB  (%zu read)\n",
                  ("  each read from \"/\", " + std::to_string(levels)).c_str(), from_top * 1e3,
                  from_top / megabytes, read);
    }
    remove_nest(nest, levels);
  }

  std::error_code ec;
  fs::remove_all(base, ec);
  return 0;
}
