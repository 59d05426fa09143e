// Token-level view of a Rust file: splitting a slice of token trees into
// items and reading their outer attributes, without parsing item syntax.
// Only items that carry one of the tool's macros are ever parsed (by the core).
// Every slice lives in the current arena (the tool's run, see cli.cpp).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "adapters/cli/trees.h"
#include "syntax/diagnostics.h"
#include "syntax/tokens.h"

namespace tessera::cli {

// One item: its outer attributes (each the `#` and its bracket group) and the
// tokens after them, terminator included. An inner attribute `#![...]` or a
// stray token run is an item without attributes.
struct RawItem {
  std::vector<Tokens> attrs;
  Tokens body;

  Tokens tokens() const;  // attributes then body
};

// Splits top-level token trees into items: outer attributes, then tokens up to
// a `;` at top level or the brace group that closes the item, as fits its kind
// (`const`/`static`/`use`/`type` items end at `;` even past braces in their
// initialisers; `struct`, `fn`, `impl`, `mod`, ... at the first brace group
// outside angle brackets; macro invocations at a brace group or `;`).
std::vector<RawItem> split_items(Tokens stream);

// A simple path `a::b::c` (optionally `::a`) read from the trees at pos...
struct TokenPath {
  std::vector<std::string> segments;
  std::size_t end = 0;  // index of the first tree after the path
};
std::optional<TokenPath> read_path(const Trees& tokens, std::size_t pos = 0);

// An outer attribute `#[path args]` seen at the token level.
struct AttributeView {
  enum class Args { None, Delimited, NameValue };
  std::vector<std::string> path;
  Args args_kind = Args::None;
  Tokens args;  // Delimited: inside the delimiters; NameValue: after `=`
};
std::optional<AttributeView> view_attribute(Tokens attr);

// The span of tokens from their first to their last token.
SpanRange span_of(Tokens tokens);

// The entries of a `derive(...)` list, split at top-level commas.
std::vector<Tokens> split_commas(Tokens list);

// The Open of the brace group of `mod name { ... }` in an item body (its
// last tree), if it is an inline module.
const Token* inline_module_body(const RawItem& item);

}  // namespace tessera::cli
