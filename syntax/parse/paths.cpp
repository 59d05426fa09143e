// Paths in types and expressions, generic arguments and trait bounds.
#include "syntax/parse.h"
#include "syntax/parse/grammar.h"

namespace tessera::parse {
namespace {

bool is_path_segment_ident(const Token& t) {
  if (!t.is_ident()) return false;
  // Tested before the keyword table, so that `r#type` can be a segment.
  if (t.raw) return true;
  // Any name but `_`, including `$crate` from macro_rules expansions; of
  // the keywords only those that name a path.
  if (!is_keyword(t.text)) return !(t.text == "_");
  return t.text == "self" || t.text == "Self" || t.text == "super" || t.text == "crate";
}

// A type in the arena for `out` to point at.
Type* child_type(const Type*& out) {
  // The field points to a const Type, so the mutable pointer returned here is the caller's way to
  // fill the node after it is linked.
  Type* ty = new_type();
  out = ty;
  return ty;
}

// `(A, B) -> C` after a segment identifier.
const Error* parse_parenthesized_args(Cursor& c, PathSegment& seg) {
  seg.args_kind = PathSegment::ArgsKind::Parenthesized;
  Cursor in = c.enter(c.bump());
  while (!in.eof()) {
    Type* input = new_type();
    TESSERA_TRY(parse_type(in, true, *input));
    seg.inputs.push(input);
    if (in.eof()) break;
    if (!in.eat_punct(',')) return in.error("expected `,`");
  }
  if (c.is_arrow()) {
    c.bump(2);
    // No `+` in the return type: in `Fn(A) -> B + Send` the `+ Send` is left for the bound list
    // around it.
    TESSERA_TRY(parse_type(c, false, *child_type(seg.output)));
  }
  return nullptr;
}

// `checked`: the caller has seen that the segment's identifier may begin a path.
const Error* parse_path_segment(Cursor& c, PathStyle style, bool checked, PathSegment& seg) {
  const Token* t = c.peek();
  // With `checked` set, even the test for a missing token is skipped, so the caller must have seen
  // an identifier at the cursor.
  if (!checked && (!t || !is_path_segment_ident(*t))) {
    if (t && t->is_ident() && !t->raw && is_keyword(t->text))
      return c.error_here(cat({"expected identifier, found keyword `", t->text, "`"}));
    return c.error("expected identifier");
  }
  seg.ident = ident_of(c.bump());
  // Arguments start with punctuation or a parenthesis group.
  const Token* next = c.peek();
  if (!next || (!next->is_punct() && !next->is_open(Delimiter::Parenthesis))) return nullptr;
  // `::` is two tokens, hence the `<` at offset 2. A `::` without it is left for
  // parse_path_segments, which reads the next segment.
  bool turbofish = c.is_path_sep() && c.is_punct('<', 2);
  // In expression style a bare `<` may be a comparison, so it stays unread; `<=` stays unread in
  // both styles.
  bool angle = style == PathStyle::Type && c.is_punct('<') && !c.is_punct('=', 1);
  if (turbofish || angle) {
    if (turbofish) c.bump(2);
    seg.args_kind = PathSegment::ArgsKind::AngleBracketed;
    return parse_angle_args(c, seg.args);
  }
  if (style == PathStyle::Type && c.is_group(Delimiter::Parenthesis)) return parse_parenthesized_args(c, seg);
  return nullptr;
}

const Error* parse_path_segments(Cursor& c, PathStyle style, bool first_checked, Vec<PathSegment>& out) {
  bool checked = first_checked;
  while (true) {
    // The segment is filled through a reference into `out`, so nothing may add to `out` until the
    // call returns. Nested arguments go to the segment's own vectors.
    TESSERA_TRY(parse_path_segment(c, style, checked, push_new(out)));
    if (!c.is_path_sep()) return nullptr;
    c.bump(2);
    checked = false;
  }
}

// Tells whether a type just parsed can be the name before `=` or `:` in an argument list. `Item`
// and `Item<'a>` pass; `a::Item`, `::Item`, `<T>::Item` and `Fn(A)` do not.
bool is_simple_binding_name(const Type& ty) {
  if (ty.kind != Type::Kind::Path || ty.path.qself || ty.path.leading_colon || ty.path.segments.size() != 1)
    return false;
  return ty.path.segments[0].args_kind != PathSegment::ArgsKind::Parenthesized;
}

// A plain path such as `N` is not recognised here, as it looks the same as a type;
// parse_generic_arg then records it as a type.
bool starts_const_arg(const Cursor& c) {
  const Token* t = c.peek();
  if (!t) return false;
  if (t->is_literal() || t->is_open(Delimiter::Brace)) return true;
  if (t->is_punct('-')) return c.is_literal(1);
  return t->is_ident("true") || t->is_ident("false");
}

// One argument inside `<...>`.
const Error* parse_generic_arg(Cursor& c, GenericArgument& out) {
  using Kind = GenericArgument::Kind;
  const std::uint32_t start = c.position();
  if (c.is_lifetime()) {
    c.bump(2);
    out.kind = Kind::Lifetime;
  } else if (starts_const_arg(c)) {
    TESSERA_TRY(parse_const_arg(c));
    out.kind = Kind::Const;
  } else {
    // `Item` may be a whole argument or the name of a binding, and only the token after it tells.
    // So a type is read first and then reinterpreted if `=` or `:` follows.
    Type* ty = new_type();
    TESSERA_TRY(parse_type(c, true, *ty));
    if (c.is_punct('=') && !c.is_punct('=', 1) && is_simple_binding_name(*ty)) {
      // `Item = T`, `Item<'a> = T`, `N = 3`
      c.bump();
      if (starts_const_arg(c)) {
        TESSERA_TRY(parse_const_arg(c));
        out.kind = Kind::AssocConst;
      } else {
        TESSERA_TRY(skip_type(c, true));
        out.kind = Kind::AssocType;
      }
    } else if (c.is_single_colon() && is_simple_binding_name(*ty)) {
      // `Item: Bound`
      c.bump();
      TESSERA_TRY(parse_bounds(c, true));
      out.kind = Kind::Constraint;
    } else {
      out.kind = Kind::Type;
      out.type = ty;
      out.tokens = ty->tokens;  // the same tokens
      return nullptr;
    }
  }
  out.tokens = c.since(start);
  return nullptr;
}

// Declared ahead because a parenthesised bound leads from parse_bound_kind back to parse_bound.
const Error* parse_bound(Cursor& c);

// The bound at the cursor: `'a`, `?Sized`, `~const Tr`, `for<'a> Fn(&'a u8)`, `(Tr)`, `use<'a, T>`.
const Error* parse_bound_kind(Cursor& c) {
  if (c.is_lifetime()) {
    c.bump(2);
    return nullptr;
  }
  if (c.is_group(Delimiter::Parenthesis)) {
    Cursor in = c.enter(c.bump());
    TESSERA_TRY(parse_bound(in));
    if (!in.eof()) return in.error_here("unexpected token");
    return nullptr;
  }
  if (c.is_ident("use") && c.is_punct('<', 1)) {
    // Precise capturing: `use<'a, T>`.
    c.bump();
    Vec<GenericArgument> captured;
    return parse_angle_args(c, captured);
  }
  if (c.is_punct('~') && c.is_ident("const", 1)) c.bump(2);
  // Each modifier is optional but the order is fixed: `const async Tr` is read, while in `async
  // const Tr` the `const` reaches the path parser and is refused as a keyword.
  c.eat_ident("const");
  c.eat_ident("async");
  c.eat_punct('?');
  if (c.is_ident("for")) TESSERA_TRY(parse_bound_lifetimes(c));
  TypePath path;
  return parse_type_path(c, PathStyle::Type, path);
}

// Every bound passes through here, so nested ones such as `((Tr))` count against the cursor's
// depth limit instead of recursing without end.
const Error* parse_bound(Cursor& c) {
  if (!c.descend()) return c.error_here("bound is nested too deeply");
  TESSERA_TRY(parse_bound_kind(c));
  c.ascend();
  return nullptr;
}

}  // namespace

// A leading `<` gives false, so callers that accept a qualified path must test for it themselves.
bool starts_path(const Cursor& c) {
  const Token* t = c.peek();
  return t && (c.is_path_sep() || is_path_segment_ident(*t));
}

const Error* parse_type_path(Cursor& c, PathStyle style, TypePath& out) {
  if (c.is_path_sep()) {
    c.bump(2);
    out.leading_colon = true;
  }
  // Segments are appended, not replaced; parse_qualified_path relies on this to build one list
  // from two calls.
  return parse_path_segments(c, style, false, out.segments);
}

const Error* parse_named_type_path(Cursor& c, TypePath& out) {
  return parse_path_segments(c, PathStyle::Type, true, out.segments);
}

const Error* parse_qualified_path(Cursor& c, PathStyle style, TypePath& out) {
  c.bump();  // `<`
  QSelf* qself = make<QSelf>();
  TESSERA_TRY(parse_type(c, true, *child_type(qself->type)));
  if (c.eat_ident("as")) {
    TESSERA_TRY(parse_type_path(c, PathStyle::Type, out));
    // Marks where the trait's segments end: `<T as a::Tr>::X` gives the segments `a`, `Tr`, `X`
    // and position 2.
    qself->position = out.segments.len;
  }
  if (!c.eat_punct('>')) return c.error("expected `>`");
  if (!c.is_path_sep()) return c.error("expected `::`");
  c.bump(2);
  out.qself = qself;
  return parse_path_segments(c, style, false, out.segments);
}

const Error* parse_angle_args(Cursor& c, Vec<GenericArgument>& out) {
  c.bump();  // `<`
  // The loop condition takes the closing `>`, which admits both `<>` and a trailing comma. Only
  // one `>` is taken per call, so in `Vec<Vec<u8>>` the second is left for the outer list.
  while (!c.eat_punct('>')) {
    TESSERA_TRY(parse_generic_arg(c, push_new(out)));
    if (c.eat_punct(',')) continue;
    if (!c.is_punct('>')) return c.error("expected `,` or `>`");
  }
  return nullptr;
}

const Error* parse_const_arg(Cursor& c) {
  if (c.is_literal() || c.is_group(Delimiter::Brace) || c.is_ident("true") || c.is_ident("false")) {
    // For a block this steps over the whole group; its contents are not looked at.
    c.bump();
    return nullptr;
  }
  if (c.is_punct('-') && c.is_literal(1)) {
    c.bump(2);
    return nullptr;
  }
  if (!starts_path(c)) return c.error("expected a constant: a literal, a block or a path");
  TypePath path;
  return parse_type_path(c, PathStyle::Type, path);
}

bool starts_bound(const Cursor& c) {
  if (c.is_lifetime() || c.is_punct('?') || c.is_punct('~') || c.is_group(Delimiter::Parenthesis)) return true;
  if (c.is_ident("for") || c.is_ident("const") || c.is_ident("async") || c.is_ident("use")) return true;
  return starts_path(c);
}

// At least one bound is required. After a `+` the loop goes on only if another bound starts, so in
// `A + {` the `+` is consumed and the brace left. With `allow_plus` false the `+` itself stays for
// the caller.
const Error* parse_bounds(Cursor& c, bool allow_plus) {
  do {
    TESSERA_TRY(parse_bound(c));
    if (!allow_plus || !c.is_punct('+')) break;
    c.bump();
  } while (starts_bound(c));
  return nullptr;
}

// Cannot fail: it stops at the first token that is not a lifetime, so `'a + T` leaves the cursor
// at `T` with the `+` consumed.
void skip_lifetime_bounds(Cursor& c) {
  while (c.is_lifetime()) {
    c.bump(2);
    if (!c.eat_punct('+')) break;
  }
}

const Error* parse_bound_lifetimes(Cursor& c) {
  c.bump();  // `for`
  // parse_generic_params expects the cursor at `<`, so that is checked first. The parameters are
  // parsed only for their form and then dropped.
  if (!c.is_punct('<')) return c.error("expected `<`");
  Vec<GenericParam> params;
  return parse_generic_params(c, params);
}

}  // namespace tessera::parse
