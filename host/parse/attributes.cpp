// Outer attributes `#[path]`, `#[path(...)]`, `#[path = value]` and visibilities.
#include "host/parse/grammar.h"

namespace tessera::parse {
namespace {

// An attribute path: any identifiers (keywords included, as in `#[crate::x]`)
// separated by `::`, with an optional leading `::`.
Status parse_attribute_path(Cursor& c, Path& out) {
  const TokenTree* start = c.position();
  if (c.is_path_sep()) {
    c.bump(2);
    out.leading_colon = true;
  }
  while (true) {
    const TokenTree* t = c.peek();
    if (!t || !t->is_ident()) return c.error("expected identifier");
    out.segments.push_back(ident_of(c.bump()));
    if (!c.is_path_sep()) break;
    c.bump(2);
  }
  out.tokens = c.since(start);
  return std::nullopt;
}

// The contents of the bracket group: the path and its arguments.
Status parse_attribute_body(Cursor c, Attribute& out) {
  // A macro_rules `$meta` fragment arrives wrapped in one invisible group.
  if (c.remaining() == 1 && c.is_group(Delimiter::None)) c = c.enter(*c.peek());
  TESSERA_TRY(parse_attribute_path(c, out.path));
  if (c.eof()) return std::nullopt;
  const TokenTree& t = *c.peek();
  if (t.is_group() && t.delimiter != Delimiter::None) {
    c.bump();
    out.args_kind = Attribute::ArgsKind::Delimited;
    out.args_delimiter = t.delimiter;
    out.args = t.stream;
    out.args_span = t.span;
    if (!c.eof()) return c.error_here("unexpected token");
    return std::nullopt;
  }
  if (t.is_punct('=')) {
    c.bump();
    if (c.eof()) return c.error("expected expression");
    out.args_kind = Attribute::ArgsKind::NameValue;
    out.args = c.rest();
    return std::nullopt;
  }
  return c.error_here("expected `(`, `[`, `{` or `=`");
}

// `pub(crate)`, `pub(self)`, `pub(super)`, `pub(in path)`: the group's contents.
bool is_restriction(const TokenTree& group) {
  const TokenStream& s = group.stream;
  if (s.empty() || !s[0].is_ident()) return false;
  if (s[0].is_ident("in")) return s.size() > 1;
  return s.size() == 1 && (s[0].is_ident("crate") || s[0].is_ident("self") || s[0].is_ident("super"));
}

}  // namespace

Status parse_outer_attributes(Cursor& c, std::vector<Attribute>& out) {
  while (c.is_punct('#')) {
    const TokenTree* start = c.position();
    if (c.is_punct('!', 1)) return c.error_here("inner attributes are not permitted here");
    c.bump();
    if (!c.is_group(Delimiter::Bracket)) return c.error("expected `[`");
    Attribute attr;
    TESSERA_TRY(parse_attribute_body(c.enter(c.bump()), attr));
    attr.tokens = c.since(start);
    attr.span = c.range_since(start);
    out.push_back(std::move(attr));
  }
  return std::nullopt;
}

Status parse_visibility(Cursor& c, Visibility& out) {
  const TokenTree* start = c.position();
  // A macro_rules `$vis` fragment arrives as an invisible group, possibly empty.
  if (c.is_group(Delimiter::None)) {
    const TokenStream& inner = c.peek()->stream;
    if (inner.empty() || inner[0].is_ident("pub")) {
      c.bump();
      out.tokens = c.since(start);
    }
    return std::nullopt;
  }
  if (!c.eat_ident("pub")) return std::nullopt;
  if (c.is_group(Delimiter::Parenthesis) && is_restriction(*c.peek())) {
    const TokenTree& group = *c.peek();
    if (group.stream[0].is_ident("in")) {
      // The restriction's path must be a simple path.
      Cursor in = c.enter(group);
      in.bump();
      Path path;
      TESSERA_TRY(parse_attribute_path(in, path));
      if (!in.eof()) return in.error_here("unexpected token");
    }
    c.bump();
  }
  out.tokens = c.since(start);
  return std::nullopt;
}

}  // namespace tessera::parse
