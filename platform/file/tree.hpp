// Where a path leads inside a tree under analysis, without looking outside
// it. A tree may hold a path written as "../../../etc/passwd", or a symbolic
// link to anywhere; whether such a target exists is no business of the tree's
// analysis, and must not show in its results. A path is first normalised
// lexically ("." dropped, ".." taken against the component before it): one
// that then leaves the root is outside, and the file system is not asked.
// Any other is resolved by the kernel below the root's own descriptor
// (openat2 with RESOLVE_BENEATH): a symbolic link, or a ".." on the way,
// that would lead out of the root makes the path outside as well, whether
// its target exists or not, and so does any absolute link, even one that
// names a place inside the root. Nothing is opened for reading, so a FIFO or a
// device costs nothing.
//
// Where the kernel lacks openat2, or keeps giving up on a ".." of the way
// because files are renamed elsewhere meanwhile, the path's canonical form
// is compared with the root instead: a link to outside then counts as
// outside only when its target exists, and an absolute link into the root
// is followed.
//
// A path longer than the kernel takes in one call (PATH_MAX) is reached
// from the folders held on the way to the one reached before (unlinked.hpp:
// a tree whose every folder asks this costs the bytes of its paths), with
// no link followed: one that has a link on its way or at its end leads to
// nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error/error.hpp"
#include "platform/file/descriptor.hpp"
#include "platform/file/unlinked.hpp"

namespace fileio {

enum class Place : std::uint8_t {
  outside,       // leaves the root
  nothing,       // inside, but nothing (readable) is there
  regular_file,  // a regular file inside the root
  other,         // a directory, a FIFO, a device inside the root
};

// A file of the tree read whole by `TreeRoot::read`.
struct TreeRead {
  Place place = Place::nothing;
  // The file, where `place` is regular_file (also when reading it failed,
  // so that what it is may be asked of the same file); else closed.
  Descriptor file{-1};
  // Its whole text; none when nothing is there. An error, whose message is
  // the reason alone (the caller names the path), for a path that leads
  // outside ("it leads outside the analysed folder, which is not read"),
  // for anything there that is no regular file ("it is no regular file"),
  // or as read_opened gives it ("larger than N bytes", the system's text).
  error::Result<std::optional<std::string>> text = std::optional<std::string>();
};

class TreeRoot {
 public:
  // `root` is a canonical directory path (no symbolic link in it).
  explicit TreeRoot(const std::filesystem::path& root);
  ~TreeRoot();
  TreeRoot(const TreeRoot&) = delete;
  TreeRoot& operator=(const TreeRoot&) = delete;

  const std::filesystem::path& path() const { return root_; }

  // Where `path` leads: an absolute path, or one relative to the root. The
  // root itself is `other`; a path holding a NUL byte leads to nothing.
  Place place(const std::filesystem::path& path) const;

  // Where the absolute, lexically normal `path` leads, as `place` tells
  // it, looked at first from its folder, reached from the folders held on
  // the way to the one looked at before (unlinked.hpp), where no link is
  // on its way or at its end: paths asked one near the other (the names a
  // resolution tries for one import, the imports of the files of a nest
  // of folders, in the order of a walk) cost the folders between them, not
  // the depth of each. A link on its way or at its end is followed beneath
  // the folder that holds it, reached so: one that leads nowhere or stays
  // below that folder (a link to "." in every folder of a nest) costs no
  // more; one that leads above it (to "..") is followed beneath the
  // folders above it in turn, a few at most and never above the root.
  // Only a way that leaves those, by an absolute link or more "..", is
  // looked at as `place` looks, from the root.
  Place place_nearby(std::string_view path) const;

  // Where `path` leads, as `place` tells it, and where that is a regular
  // file, the file opened for reading (O_NONBLOCK) in `file`, by the same
  // way beneath the root: what is then read from `file` (read_opened, which
  // judges it again) is what was judged to lie inside, whatever is swapped
  // in the meantime. `file` is left closed for any other place.
  Place open(const std::filesystem::path& path, Descriptor& file) const;

  // The file `path` leads to opened as `open` opens it, and read whole
  // through that descriptor, within `max_bytes`: the manifests and the
  // other files of the tree that a plugin reads by their names.
  TreeRead read(const std::filesystem::path& path, std::size_t max_bytes) const;

 private:
  // `place` and `open`: `flags` are those of the open.
  Place reach(const std::filesystem::path& path, int flags, Descriptor* file) const;
  // `reach` of a path below the root longer than one call takes.
  Place reach_long(const std::filesystem::path& relative, int flags, Descriptor* file) const;

  std::filesystem::path root_;
  int fd_ = -1;
  // The folders held for the long paths and for those looked at nearby,
  // made at the first one.
  mutable std::unique_ptr<UnlinkedReader> held_;
};

namespace detail {

// The answer where the kernel lacks openat2: the canonical path of
// `relative` below `root`, compared with the root.
Place place_by_canonical_path(const std::filesystem::path& root, const std::filesystem::path& relative);

}  // namespace detail

}  // namespace fileio
