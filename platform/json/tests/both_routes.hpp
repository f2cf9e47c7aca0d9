// Test support: decodes one JSON text on both routes, through a parsed
// generic value and straight from the text, so that a test states each
// case once and checks that the routes agree.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "platform/json/codec.hpp"
#include "platform/json/reader.hpp"

namespace jsonio::testing {

template <class T>
struct BothRoutes {
  error::Result<T> value;
  error::Result<T> text;
};

template <class T>
BothRoutes<T> decode_both(const std::string& text) {
  auto parsed = jsonio::parse(text);
  EXPECT_TRUE(parsed.ok()) << text << ": " << (parsed.ok() ? "" : parsed.error().message());
  return {parsed.ok() ? jsonio::from_value<T>(*parsed) : error::Result<T>(parsed.error()),
          jsonio::from_text<T>(text)};
}

// Both routes read `text` and agree on the record.
template <class T>
T expect_read(const std::string& text) {
  auto r = decode_both<T>(text);
  EXPECT_TRUE(r.value.ok()) << text << ": " << (r.value.ok() ? "" : r.value.error().message());
  EXPECT_TRUE(r.text.ok()) << text << ": " << (r.text.ok() ? "" : r.text.error().message());
  if (!r.value.ok() || !r.text.ok()) return T{};
  EXPECT_TRUE(*r.value == *r.text) << text;
  return *r.value;
}

// Both routes refuse `text`; the value route says `message`, the text
// route the same followed by its position.
template <class T>
void expect_refused(const std::string& text, const std::string& message) {
  auto r = decode_both<T>(text);
  ASSERT_FALSE(r.value.ok()) << text;
  ASSERT_FALSE(r.text.ok()) << text;
  EXPECT_EQ(r.value.error().message(), message) << text;
  const std::string& t = r.text.error().message();
  EXPECT_EQ(t.substr(0, message.size() + 9), message + " at line ") << text << "\n  text route: " << t;
}

// A record array with more elements than the record has fields: the value
// route counts them, the text route's reader finds trailing characters.
template <class T>
void expect_too_long(const std::string& text, std::size_t count) {
  auto r = decode_both<T>(text);
  ASSERT_FALSE(r.value.ok()) << text;
  ASSERT_FALSE(r.text.ok()) << text;
  EXPECT_EQ(r.value.error().message(),
            "invalid length " + std::to_string(count) + ", expected fewer elements in array") << text;
  EXPECT_EQ(r.text.error().message().rfind("trailing characters at line ", 0), 0u) << r.text.error().message();
}

}  // namespace jsonio::testing
