// The parser's grammar rules, shared between the files of syntax/parse. Each
// rule consumes what it recognises from the cursor and fills its output.
#pragma once

#include "syntax/parse/cursor.h"
#include "syntax/syntax.h"

namespace tessera::parse {

// A default element at the end of `v`, for a rule to fill in place (Vec::push
// would build it aside and copy it). Grows like Vec::push.
template <class T>
TESSERA_INLINE T& push_new(Vec<T>& v) {
  if (v.len == v.cap) v.reserve(v.cap < 4 ? 4 : 2 * std::size_t{v.cap});
  return *new (v.ptr + v.len++) T{};
}

// --- identifiers (idents.cpp) ---

// An identifier in a name's place: keywords (unless raw) and `_` are refused.
const Error* parse_name(Cursor& c, Ident& out);
inline Ident ident_of(const Token& token) { return Ident{token.text, token.raw, token.span}; }

// --- attributes and visibility (attributes.cpp) ---

// Attributes from the `#` at the cursor on.
const Error* parse_attribute_list(Cursor& c, Vec<Attribute>& out);
// Most places have no attribute: that is told inline.
inline const Error* parse_outer_attributes(Cursor& c, Vec<Attribute>& out) {
  return c.is_punct('#') ? parse_attribute_list(c, out) : nullptr;
}
// `pub`, `pub(crate)`, `pub(self)`, `pub(super)`, `pub(in path)` or nothing.
// A parenthesised group after `pub` that is none of these stays unconsumed
// (in a tuple field it is the field's type).
const Error* parse_visibility(Cursor& c, Visibility& out);

// --- types, paths and bounds (types.cpp, paths.cpp) ---

// `allow_plus`: whether `A + B` may form a trait object here (not after `&`,
// `*`, `->` or `as`).
const Error* parse_type(Cursor& c, bool allow_plus, Type& out);
// A default type in the arena, for a rule to fill.
Type* new_type();
// A type that only has to be well-formed: nothing keeps its node.
const Error* skip_type(Cursor& c, bool allow_plus);

enum class PathStyle {
  Type,  // `Vec<T>`, `Fn(A) -> B`
  Expr,  // `Vec::<T>` only; parentheses are a call, not arguments
};
// An optional leading `::` and the segments.
const Error* parse_type_path(Cursor& c, PathStyle style, TypePath& out);
// The segments of a type path whose first token is an identifier that may
// begin one (not a keyword, not `_`).
const Error* parse_named_type_path(Cursor& c, TypePath& out);
// `<T as Trait>::rest` or `<T>::rest`.
const Error* parse_qualified_path(Cursor& c, PathStyle style, TypePath& out);
// `<...>` after a segment (the cursor is at `<`).
const Error* parse_angle_args(Cursor& c, Vec<GenericArgument>& out);
// A const generic argument or const parameter default: a literal, `-literal`,
// `true`/`false`, a `{ ... }` block or a path.
const Error* parse_const_arg(Cursor& c);
// Whether the next token is an identifier that may begin a path.
bool starts_path(const Cursor& c);

// `Bound + Bound + ...` (a trailing `+` is allowed); with !allow_plus, one bound.
const Error* parse_bounds(Cursor& c, bool allow_plus);
bool starts_bound(const Cursor& c);
// `'a + 'b + ...`, possibly empty.
void skip_lifetime_bounds(Cursor& c);
// `for<'a, 'b>` (the cursor is at `for`).
const Error* parse_bound_lifetimes(Cursor& c);

// --- generics (generics.cpp) ---

const Error* parse_generics(Cursor& c, Generics& out);
// `<...>` parameter list into `params`; the cursor is at `<`.
const Error* parse_generic_params(Cursor& c, Vec<GenericParam>& params);
const Error* parse_where_clause(Cursor& c, Tokens& out);

// --- expressions (exprs.cpp) ---

// An expression's tokens up to the next top-level `,` or the end: commas inside
// turbofish arguments, `as` casts and qualified paths do not end it.
const Error* parse_expr_until_comma(Cursor& c, Expr& out);

}  // namespace tessera::parse
