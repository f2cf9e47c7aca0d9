/*
 * Finds what a JSON text's top-level object holds under one key in a single Reader pass.
 * top_level_member walks the members and skips all the others, and take_scalar records the kind
 * and text of each match. The reader must finish, so a syntax fault anywhere, even after the
 * member, makes the whole result an error. kind_name and describe_member turn the result into
 * words for messages.
 */
#include "platform/json/top_level.hpp"

#include "platform/json/reader.hpp"

namespace jsonio {

namespace {

// Reads the scalar at the reader into `out`, as its text or as written.
bool take_scalar(Reader& r, std::string_view text, Kind kind, TopLevelMember& out) {
  out.kind = kind;
  out.text.clear();
  // The offset where the value starts, so that a number or literal can be cut from the text
  // exactly as written: "-1.5e3" stays "-1.5e3".
  const std::size_t start = r.value_start();
  switch (kind) {
    case Kind::String: {
      std::string_view s;
      if (!r.read_string(s)) return false;
      out.text.assign(s);
      return true;
    }
    case Kind::Array:
    case Kind::Object:
      // Containers are only skipped, to check their syntax, and their text stays empty.
      return r.skip();
    default:
      if (!r.skip()) return false;
      out.text.assign(text.substr(start, r.offset() - start));
      return true;
  }
}

}  // namespace

error::Result<TopLevelMember> top_level_member(std::string_view text, std::string_view key) {
  Reader r(text);
  const auto fault = [&] { return error::Error(r.error() + r.where(r.error_offset())); };
  TopLevelMember member;
  Kind kind;
  if (!r.peek(kind)) return fault();
  if (kind != Kind::Object) {
    // A text that is no object must still pass finish after its single value, or it is reported as
    // a fault.
    if (!take_scalar(r, text, kind, member) || !r.finish()) return fault();
    member.found = TopLevelMember::Found::NoObject;
    return member;
  }
  if (!r.begin_object()) return fault();
  while (true) {
    bool more;
    std::string_view name;
    if (!r.next_key(more, name)) return fault();
    if (!more) break;
    if (name != key) {
      if (!r.skip()) return fault();
      continue;
    }
    // A second match turns Once into Repeated, and take_scalar then overwrites kind and text, so
    // the last occurrence is the one reported.
    member.found = member.found == TopLevelMember::Found::Absent ? TopLevelMember::Found::Once
                                                                   : TopLevelMember::Found::Repeated;
    if (!r.peek(kind) || !take_scalar(r, text, kind, member)) return fault();
  }
  if (!r.finish()) return fault();
  return member;
}

std::string_view kind_name(Kind kind) {
  switch (kind) {
    case Kind::Object: return "an object";
    case Kind::Array: return "an array";
    case Kind::String: return "a string";
    case Kind::Number: return "a number";
    case Kind::Bool: return "a boolean";
    case Kind::Null: break;
  }
  return "null";
}

std::string describe_member(const TopLevelMember& member) {
  switch (member.kind) {
    case Kind::String: return member.text;
    case Kind::Number:
    case Kind::Bool: return member.text + " (" + std::string(kind_name(member.kind)) + ")";
    default: return std::string(kind_name(member.kind));
  }
}

}  // namespace jsonio
