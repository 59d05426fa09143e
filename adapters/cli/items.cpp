/*
 * Cuts a stream of token trees into items by looking only at keywords, punctuation and groups.
 * split_items peels the outer attributes off an item and asks item_end where the rest stops;
 * item_end skips visibility and qualifiers, then picks a scanning rule from the tree it finds
 * there. Positions count trees of one level, so a whole group is one step and nothing inside it
 * can end an item. The other functions take single pieces apart, such as an attribute, a path or a
 * comma list.
 */
#include "adapters/cli/items.h"

namespace tessera::cli {

namespace {

// A position past the end answers false, so callers can look ahead without checking the size
// first.
bool punct_at(const Trees& s, std::size_t i, char c) { return i < s.size() && s[i].is_punct(c); }
bool ident_at(const Trees& s, std::size_t i, Str text) { return i < s.size() && s[i].is_ident(text); }

// `::` at tokens[i]: a joint `:` followed by a `:`.
bool path_sep_at(const Trees& s, std::size_t i) {
  return punct_at(s, i, ':') && s[i].spacing == Spacing::Joint && punct_at(s, i + 1, ':');
}

bool outer_attribute_at(const Trees& s, std::size_t i) {
  return punct_at(s, i, '#') && i + 1 < s.size() && s[i + 1].is_open(Delimiter::Bracket);
}

bool inner_attribute_at(const Trees& s, std::size_t i) {
  return punct_at(s, i, '#') && punct_at(s, i + 1, '!') && i + 2 < s.size() && s[i + 2].is_open(Delimiter::Bracket);
}

// `pub`, `pub(crate)`, `pub(in a::b)`.
std::size_t skip_visibility(const Trees& s, std::size_t i) {
  if (!ident_at(s, i, "pub")) return i;
  ++i;
  if (i < s.size() && s[i].is_open(Delimiter::Parenthesis)) ++i;
  return i;
}

// Qualifiers in front of an item keyword: `unsafe`, `async`, `default`,
// `auto`, `extern "abi"`, and `const` when it qualifies a function.
std::size_t skip_qualifiers(const Trees& s, std::size_t i) {
  for (;;) {
    // `default` is skipped only before another identifier, as in `default fn`; in `default!(...)`
    // it stays, to be read as the macro's path.
    if (ident_at(s, i, "unsafe") || ident_at(s, i, "async") || ident_at(s, i, "auto") || ident_at(s, i, "safe") ||
        (ident_at(s, i, "default") && i + 1 < s.size() && s[i + 1].is_ident())) {
      ++i;
    } else if (ident_at(s, i, "extern") && !ident_at(s, i + 1, "crate")) {
      // In `extern "C" fn f() {}` both the keyword and the ABI string are passed, so the scan
      // resumes at `fn`. `extern crate` is left for item_end, which ends it at `;`.
      ++i;
      if (i < s.size() && s[i].is_literal()) ++i;
    } else if (ident_at(s, i, "const") && (ident_at(s, i + 1, "fn") || ident_at(s, i + 1, "unsafe") ||
                                           ident_at(s, i + 1, "async") || ident_at(s, i + 1, "extern"))) {
      // The `const` of `const N: u8 = { 1 };` must not be skipped: item_end needs to see it to run
      // on to the `;` instead of stopping at the braces.
      ++i;
    } else {
      return i;
    }
  }
}

// One past the first top-level `;` from i (or the end).
std::size_t after_semicolon(const Trees& s, std::size_t i) {
  for (; i < s.size(); ++i)
    if (s[i].is_punct(';')) return i + 1;
  return s.size();
}

// One past the first `;` or brace group from i that is not inside angle
// brackets (`impl Foo<{ N }> {}`); `->` and `=>` do not close an angle.
std::size_t after_brace_or_semicolon(const Trees& s, std::size_t i) {
  // In `impl Foo<{ N }> {}` the depth is 1 at `{ N }`, which is passed over, and 0 again at `{}`,
  // tree 5, so the result is 6. An unmatched `>` is ignored, so the depth cannot go negative.
  int angle_depth = 0;
  for (; i < s.size(); ++i) {
    const Token& t = s[i];
    // Counting the `>` of `Fn() -> T` would lower the depth too early, and a brace group later in
    // the same arguments would pass for the item's body.
    bool arrow = i > 0 && s[i - 1].spacing == Spacing::Joint && (s[i - 1].is_punct('-') || s[i - 1].is_punct('='));
    if (t.is_punct('<')) {
      ++angle_depth;
    } else if (t.is_punct('>') && angle_depth > 0 && !arrow) {
      --angle_depth;
    } else if (angle_depth == 0 && (t.is_punct(';') || t.is_open(Delimiter::Brace))) {
      return i + 1;
    }
  }
  return s.size();
}

// One past the end of a macro invocation whose `!` is at tokens[bang]:
// `name! { ... }` ends at its braces (a `;` right after is taken along),
// `name!(...);` and `name![...];` at the `;`.
std::size_t after_macro_invocation(const Trees& s, std::size_t bang) {
  std::size_t i = bang + 1;
  if (i < s.size() && s[i].is_ident()) ++i;  // macro_rules! name
  // Taking the `;` along keeps it from becoming an item of its own on the next round of
  // split_items.
  if (i < s.size() && s[i].is_open(Delimiter::Brace)) return punct_at(s, i + 1, ';') ? i + 2 : i + 1;
  return after_semicolon(s, i);
}

// For a start inside the stream the result is greater than start, which is what lets split_items
// advance and finish.
std::size_t item_end(const Trees& s, std::size_t start) {
  std::size_t i = skip_qualifiers(s, skip_visibility(s, start));
  if (i >= s.size()) return s.size();
  if (ident_at(s, i, "const") || ident_at(s, i, "static") || ident_at(s, i, "use") || ident_at(s, i, "type") ||
      ident_at(s, i, "let") || ident_at(s, i, "extern"))
    return after_semicolon(s, i);
  if (std::optional<TokenPath> path = read_path(s, i);
      path && punct_at(s, path->end, '!') && !punct_at(s, path->end + 1, '='))
    return after_macro_invocation(s, path->end);
  return after_brace_or_semicolon(s, i);
}

}  // namespace

Tokens RawItem::tokens() const {
  TokenBuf out;
  for (Tokens a : attrs) out.append(a);
  out.append(body);
  return out.view();
}

std::vector<RawItem> split_items(Tokens stream) {
  const Trees s(stream);
  std::vector<RawItem> items;
  std::size_t i = 0;
  while (i < s.size()) {
    RawItem item;
    // Without this case item_end would scan on from the `#` to the next `;` or brace group and
    // swallow the item that follows.
    if (inner_attribute_at(s, i)) {
      item.body = s.slice(i, i + 3);
      i += 3;
      items.push_back(std::move(item));
      continue;
    }
    while (outer_attribute_at(s, i)) {
      item.attrs.push_back(s.slice(i, i + 2));
      i += 2;
    }
    // Attributes at the very end of the stream still make an item; its body is then empty.
    std::size_t end = item_end(s, i);
    item.body = s.slice(i, end);
    i = end;
    items.push_back(std::move(item));
  }
  return items;
}

std::optional<TokenPath> read_path(const Trees& s, std::size_t pos) {
  TokenPath path;
  std::size_t i = pos;
  // The leading `::` is not recorded, so `::a::b` and `a::b` give the same segments.
  if (path_sep_at(s, i)) i += 2;
  if (i >= s.size() || !s[i].is_ident()) return std::nullopt;
  path.segments.emplace_back(s[i].text.ptr, s[i].text.len);
  ++i;
  // A `::` with no identifier after it is left unread: for `a::{b}` the path ends at 1, the first
  // `:`.
  while (path_sep_at(s, i) && i + 2 < s.size() && s[i + 2].is_ident()) {
    path.segments.emplace_back(s[i + 2].text.ptr, s[i + 2].text.len);
    i += 3;
  }
  path.end = i;
  return path;
}

std::optional<AttributeView> view_attribute(Tokens attr) {
  const Trees trees(attr);
  if (trees.size() != 2 || !trees[1].is_open(Delimiter::Bracket)) return std::nullopt;
  const Trees inner(trees.inner(1));
  std::optional<TokenPath> path = read_path(inner);
  if (!path) return std::nullopt;
  AttributeView view;
  view.path = std::move(path->segments);
  std::size_t end = path->end;
  if (end == inner.size()) return view;
  // The group must be the last tree, as in `derive(A)`; with more trees after it the attribute
  // yields nullopt.
  if (inner[end].is_open() && end + 1 == inner.size()) {
    view.args_kind = AttributeView::Args::Delimited;
    view.args = inner.inner(end);
    return view;
  }
  if (inner[end].is_punct('=')) {
    view.args_kind = AttributeView::Args::NameValue;
    view.args = inner.slice(end + 1, inner.size());
    return view;
  }
  return std::nullopt;
}

SpanRange span_of(Tokens tokens) {
  if (tokens.empty()) return {};
  // A Close carries its group's span, as the group itself did.
  return {tokens.front().span, tokens.back().span};
}

// Commas inside a nested group are not seen, but those between angle brackets do split. `A, , B`
// keeps its empty middle entry, while `A, B,` gives two entries and an empty list none.
std::vector<Tokens> split_commas(Tokens list) {
  const Trees trees(list);
  std::vector<Tokens> entries;
  std::size_t start = 0;
  for (std::size_t i = 0; i < trees.size(); ++i) {
    if (trees[i].is_punct(',')) {
      entries.push_back(trees.slice(start, i));
      start = i + 1;
    }
  }
  // The entry after the last comma, unless it is empty.
  entries.push_back(trees.slice(start, trees.size()));
  if (entries.back().empty()) entries.pop_back();
  return entries;
}

const Token* inline_module_body(const RawItem& item) {
  const Trees s(item.body);
  std::size_t i = skip_visibility(s, 0);
  if (ident_at(s, i, "unsafe")) ++i;
  // Exactly three trees must remain: `mod`, the name and the braces. `mod a;` also has three, but
  // fails on the last. The size test comes before the two lookups it protects.
  if (!ident_at(s, i, "mod") || i + 3 != s.size() || !s[i + 1].is_ident() || !s[i + 2].is_open(Delimiter::Brace))
    return nullptr;
  return &s[i + 2];
}

}  // namespace tessera::cli
