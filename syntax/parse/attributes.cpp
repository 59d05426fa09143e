// Outer attributes `#[path]`, `#[path(...)]`, `#[path = value]` and visibilities.
#include "syntax/parse/grammar.h"

namespace tessera::parse {
namespace {

// An attribute path: any identifiers (keywords included, as in `#[crate::x]`)
// separated by `::`, with an optional leading `::`.
const Error* parse_attribute_path(Cursor& c, Path& out) {
  const std::uint32_t start = c.position();
  if (c.is_path_sep()) {
    c.bump(2);
    out.leading_colon = true;
  }
  while (true) {
    const Token* t = c.peek();
    if (!t || !t->is_ident()) return c.error("expected identifier");
    out.segments.push(ident_of(c.bump()));
    if (!c.is_path_sep()) break;
    c.bump(2);
  }
  out.tokens = c.since(start);
  return nullptr;
}

// The contents of the bracket group: the path and its arguments.
const Error* parse_attribute_body(Cursor c, Attribute& out) {
  // A macro_rules `$meta` fragment arrives wrapped in one invisible group.
  if (c.is_group(Delimiter::None) && c.remaining() == 1) c = c.enter(*c.peek());
  TESSERA_TRY(parse_attribute_path(c, out.path));
  if (c.eof()) return nullptr;
  const Token& t = *c.peek();
  if (t.is_open() && t.delimiter != Delimiter::None) {
    c.bump();
    out.args_kind = Attribute::ArgsKind::Delimited;
    out.args_delimiter = t.delimiter;
    out.args = group_contents(t);
    out.args_span = t.span;
    if (!c.eof()) return c.error_here("unexpected token");
    return nullptr;
  }
  if (t.is_punct('=')) {
    c.bump();
    if (c.eof()) return c.error("expected expression");
    out.args_kind = Attribute::ArgsKind::NameValue;
    out.args = c.rest();
    return nullptr;
  }
  return c.error_here("expected `(`, `[`, `{` or `=`");
}

// `pub(crate)`, `pub(self)`, `pub(super)`, `pub(in path)`: the group's contents.
bool is_restriction(const Token& group) {
  const Tokens s = group_contents(group);
  if (s.empty() || !s[0].is_ident()) return false;
  // s[0] is one token, so more than one token is more than one tree.
  if (s[0].is_ident("in")) return s.size() > 1;
  return s.size() == 1 && (s[0].is_ident("crate") || s[0].is_ident("self") || s[0].is_ident("super"));
}

}  // namespace

const Error* parse_attribute_list(Cursor& c, Vec<Attribute>& out) {
  while (c.is_punct('#')) {
    const std::uint32_t start = c.position();
    if (c.is_punct('!', 1)) return c.error_here("inner attributes are not permitted here");
    c.bump();
    if (!c.is_group(Delimiter::Bracket)) return c.error("expected `[`");
    Attribute& attr = push_new(out);
    TESSERA_TRY(parse_attribute_body(c.enter(c.bump()), attr));
    attr.tokens = c.since(start);
    attr.span = c.range_since(start);
  }
  return nullptr;
}

const Error* parse_visibility(Cursor& c, Visibility& out) {
  const Token* t = c.peek();
  if (!t) return nullptr;
  const std::uint32_t start = c.position();
  // A macro_rules `$vis` fragment arrives as an invisible group, possibly empty.
  if (t->is_open(Delimiter::None)) {
    const Tokens inner = group_contents(*t);
    if (inner.empty() || inner[0].is_ident("pub")) {
      c.bump();
      out.tokens = c.since(start);
    }
    return nullptr;
  }
  if (!t->is_ident("pub")) return nullptr;
  c.bump();
  if (c.is_group(Delimiter::Parenthesis) && is_restriction(*c.peek())) {
    const Token& group = *c.peek();
    if (group_contents(group)[0].is_ident("in")) {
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
  return nullptr;
}

}  // namespace tessera::parse
