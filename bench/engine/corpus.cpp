/*
 * Builds synthetic source files for the engine benchmark by repeating one template per language
 * and replacing every '@' with a running block number, so that each block's names differ from
 * every other block's. generated_corpus picks the template and fills one file at a time, block by
 * block, until the file reaches file_bytes. It keeps starting new files until the bytes written
 * reach total_bytes. The block counter runs across files, so the numbered names stay distinct over
 * the whole corpus and not only within one file. Only Go files start with a fixed header, and an
 * unknown language yields no files.
 */
#include "corpus.hpp"

#include <string>

namespace bench {
namespace {

// `@` in a template is replaced by the block's number.
const char* const kC = R"(/* Block @: parsing helpers.
 * Generated for the benchmark. */
#include <stdio.h>
#include "module_@.h"

static int table_@[16] = {1, 2, 3, 4, 5, 6, 7, 8};

struct point_@ { int x; int y; const char *name; };

int count_@(const char *text, int limit, ...) {
    int n = 0;  /* running count */
    for (int i = 0; text[i] != '\0' && i < limit; i++) {
        if (text[i] == ' ' || text[i] == '\t') {
            n += table_@[i % 16];
        } else if (text[i] == '\n' && n > 0) {
            n--;
        } else {
            n = n * 2 + 1;
        }
    }
    switch (n % 3) {
    case 0: return n;
    case 1: return -n;
    default: break;
    }
    return n > 100 ? 100 : n;
}

static struct point_@ *move_@(struct point_@ *p, int dx, int dy) {
    while (dx > 0 && dy > 0) {
        p->x += dx--;
        p->y -= dy--;
    }
    do { p->x++; } while (p->x < 0);
    printf("%s %d %d\n", p->name, p->x, p->y);
    return p;
}
)";

// Putting @ in the namespace, the class and the out-of-line definition gives gen_12::Store12 and
// Store12::sum for block 12. So repeated blocks never redefine a class.
const char* const kCpp = R"(// Block @: a small class with inline and out-of-line members.
#include <string>
#include <vector>

namespace gen_@ {

class Store@ {
 public:
  explicit Store@(int capacity = 8) : capacity_(capacity) {}

  bool add(const std::string& key, int value) {
    if (items_.size() >= static_cast<size_t>(capacity_) && !grow()) {
      return false;
    }
    items_.push_back({key, value});
    return true;
  }

  int sum() const;

 private:
  bool grow() { capacity_ *= 2; return capacity_ < 1024 || capacity_ % 3 == 0; }
  struct Item { std::string key; int value; };
  std::vector<Item> items_;
  int capacity_;
};

int Store@::sum() const {
  int total = 0;
  for (const auto& item : items_) {
    auto weight = [&](int v) { return v > 0 ? v : -v; };
    try {
      total += weight(item.value);
    } catch (...) {
      if (total > 10 && total < 1000) total = 0;
    }
  }
  return total;  /* never negative */
}

}  // namespace gen_@
)";

// Block 12 declares namespace Gen12 holding class Service12. Its Total method mixes branches, a
// local function, a lambda, a switch and a try.
const char* const kCSharp = R"(// Block @: a service class.
using System;
using System.Collections.Generic;

namespace Gen@
{
    public class Service@
    {
        private readonly List<int> _values = new List<int>();

        public Service@(int seed)
        {
            _values.Add(seed);
        }

        public int Total(bool strict, string name)
        {
            int total = 0;
            foreach (var v in _values)
            {
                if (v > 0 && strict) { total += v; }
                else if (v < 0 || name == null) { total -= v; }
                else { total++; }
            }
            int Local(int x) { return x * 2; }
            Func<int, int> twice = x => Local(x);
            switch (total % 3)
            {
                case 0: return twice(total);
                case 1: break;
                default: total = total > 10 ? 10 : total; break;
            }
            try { Check(total); } catch (Exception e) { Console.WriteLine(e.Message); }
            return total; // done
        }

        private static void Check(int value)
        {
            while (value > 100) { value /= 2; }
        }
    }
}
)";

// Kept apart from kGo because a Go file takes one package clause, followed by its imports, before
// any other declarations. generated_corpus writes the header once at the start of each Go file.
const char* const kGoHeader = R"(// Generated for the benchmark.
package gen

import (
	"fmt"
	"strings"
)

)";

// Holds only type and function declarations, so it can follow the header any number of times.
const char* const kGo = R"(// Block @: a small worker.
// Worker@ counts things.
type Worker@ struct {
	name  string
	items []int
}

func (w *Worker@) Add(v int, label string) error {
	if v < 0 && label == "" {
		return fmt.Errorf("bad value %d", v)
	} else if v > 1000 || strings.HasPrefix(label, "x") {
		v = 1000
	} else {
		v++
	}
	w.items = append(w.items, v)
	return nil
}

func Sum@(w *Worker@) int {
	total := 0
	for i, v := range w.items {
		switch {
		case v%2 == 0:
			total += v
		case i > 3:
			total -= i
		default:
			total++
		}
	}
	double := func(x int) int { return x * 2 }
	/* clamp the result */
	if total > 10 {
		return double(total)
	}
	return total
}
)";

// Covers function declarations, a class with methods, a callback function expression, arrows and
// an object literal of arrows. Only the import path and the function, class and constant names
// carry the block number.
const char* const kJs = R"(// Block @: utilities.
import { helper } from "./helper@.js";

/**
 * Counts the words of a text.
 */
export function countWords@(text, limit, options) {
  let count = 0;
  for (const word of text.split(" ")) {
    if (word.length > 3 && !options.short) {
      count += 2;
    } else if (word === "" || limit < 0) {
      continue;
    } else {
      count++;
    }
  }
  return count > limit ? limit : count;
}

export class Store@ {
  constructor(items) {
    this.items = items.filter((x) => x != null);
  }

  total() {
    let sum = 0;
    this.items.forEach(function (item) {
      sum += item.value || 0;
    });
    try {
      helper(sum);
    } catch (e) {
      console.log("failed", e.message);
    }
    return sum;
  }
}

const double@ = (x) => x * 2;
const map@ = { run: () => double@(3), name: "store" };
)";

const char* const kTs = R"(// Block @: typed utilities.
import { helper } from "./helper@";

export interface Item@ {
  key: string;
  value: number;
}

export function countWords@(text: string, limit: number, short?: boolean): number {
  let count = 0;
  for (const word of text.split(" ")) {
    if (word.length > 3 && !short) {
      count += 2;
    } else if (word === "" || limit < 0) {
      continue;
    } else {
      count++;
    }
  }
  return count > limit ? limit : count;
}

export class Store@<T extends Item@> {
  private items: T[];

  constructor(items: T[]) {
    this.items = items.filter((x: T) => x != null);
  }

  total(): number {
    let sum = 0;
    for (const item of this.items) {
      sum += item.value ?? 0;
    }
    try {
      helper(sum);
    } catch (e) {
      console.log("failed", e);
    }
    return sum;
  }
}

const double@ = (x: number): number => x * 2;
)";

// Covers JSX elements, with arrow callbacks inside attributes and child expressions.
const char* const kTsx = R"(// Block @: a component.
import { useState } from "react";

type Props@ = { title: string; items: string[] };

export function List@({ title, items }: Props@) {
  const [open, setOpen] = useState(false);
  if (!items.length && !open) {
    return <p>{title}: empty</p>;
  } else if (items.length > 100 || title === "") {
    return null;
  }
  return (
    <section>
      <h2 onClick={() => setOpen(!open)}>{title}</h2>
      {open && (
        <ul>
          {items.map((item) => (
            <li key={item}>{item}</li>
          ))}
        </ul>
      )}
    </section>
  );
}

export const count@ = (xs: string[]): number => xs.filter((x) => x.length > 2).length;
)";

// Each block repeats its plain imports, which Python accepts. Blocks also carry for-else,
// try/except/finally and a lambda.
const char* const kPython = R"(# Block @: helpers.
"""Module @ docstring."""

import os
from collections import defaultdict


class Store@:
    """A small store."""

    def __init__(self, items, limit=10):
        self.items = [x for x in items if x is not None]
        self.limit = limit

    def total(self, strict=False):
        total = 0
        for item in self.items:
            if item > 0 and strict:
                total += item
            elif item < 0 or not strict:
                total -= item
            else:
                total += 1
        else:
            total = min(total, self.limit)
        return total


def count_words@(text, limit):
    counts = defaultdict(int)
    try:
        for word in text.split():
            counts[word] += 1
    except ValueError as error:
        print("failed", error)
    finally:
        os.sync()
    key = lambda pair: pair[1] if pair else 0  # sort key
    return sorted(counts.items(), key=key)[:limit]
)";

// Numbers the struct, its impl and count_words, and adds a match with a guard and a closure passed
// to sort_by.
const char* const kRust = R"(//! Block @: helpers.

use std::collections::HashMap;

/// A small store.
pub struct Store@ {
    items: Vec<i64>,
    limit: usize,
}

impl Store@ {
    /// Creates a store.
    pub fn new(items: Vec<i64>, limit: usize) -> Self {
        Store@ { items, limit }
    }

    pub fn total(&self, strict: bool) -> i64 {
        let mut total = 0;
        for item in &self.items {
            if *item > 0 && strict {
                total += item;
            } else if *item < 0 || !strict {
                total -= item;
            } else {
                total += 1;
            }
        }
        match total {
            0 => 0,
            t if t > 100 => 100,
            t => t / 2,
        }
    }
}

pub fn count_words@(text: &str, limit: usize) -> Result<Vec<(String, usize)>, String> {
    let mut counts: HashMap<String, usize> = HashMap::new();
    for word in text.split_whitespace() {
        *counts.entry(word.to_string()).or_insert(0) += 1;
    }
    let mut pairs: Vec<_> = counts.into_iter().collect();
    pairs.sort_by(|a, b| b.1.cmp(&a.1));
    // Keep the first `limit`.
    pairs.truncate(limit);
    Ok(pairs)
}
)";

// Maps the language names listed in the header to templates. Any other name gets an empty
// template, which generated_corpus treats as no files.
const char* template_of(std::string_view language) {
  if (language == "c") return kC;
  if (language == "cpp") return kCpp;
  if (language == "csharp") return kCSharp;
  if (language == "go") return kGo;
  if (language == "js") return kJs;
  if (language == "ts") return kTs;
  if (language == "tsx") return kTsx;
  if (language == "python") return kPython;
  if (language == "rust") return kRust;
  return "";
}

// Copies tmpl into out one character at a time, writing the decimal number wherever '@' stands, so
// block 12 turns count_@ into count_12. The closing newline keeps the next block off the last
// line.
void append_block(std::string& out, std::string_view tmpl, std::size_t number) {
  const std::string n = std::to_string(number);
  for (const char c : tmpl) {
    if (c == '@') {
      out += n;
    } else {
      out += c;
    }
  }
  out += '\n';
}

}  // namespace

// Each file overshoots file_bytes by less than one block, and the total overshoots total_bytes by
// less than one file. For example, 1,000-byte blocks with file_bytes 2,500 give files of 3,000
// bytes, and total_bytes 5,000 then yields two files.
std::vector<std::string> generated_corpus(std::string_view language, std::size_t total_bytes,
                                          std::size_t file_bytes) {
  const std::string_view tmpl = template_of(language);
  std::vector<std::string> files;
  std::size_t bytes = 0;
  std::size_t block = 0;
  // Only Go files begin with the header; for the other languages it is empty.
  const std::string_view header = language == "go" ? kGoHeader : "";
  // An empty template would still add a newline for each block. Testing it here returns no files
  // for an unknown language instead of files of blank lines.
  while (bytes < total_bytes && !tmpl.empty()) {
    // Every file starts from the header, so each Go file carries its own package clause.
    std::string file(header);
    while (file.size() < file_bytes) append_block(file, tmpl, block++);
    // The total counts whole files, header included.
    bytes += file.size();
    files.push_back(std::move(file));
  }
  return files;
}

}  // namespace bench
