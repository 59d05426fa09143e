// Generic parameter lists `<'a: 'b, T: Bound = Default, const N: usize = 3>`
// and where clauses.
#include "syntax/parse/grammar.h"

namespace tessera::parse {
namespace {

using ParamKind = GenericParam::Kind;

// `'a`, `'a:`, `'a: 'b + 'c`
const Error* parse_lifetime_param(Cursor& c, GenericParam& out) {
  out.kind = ParamKind::Lifetime;
  const std::uint32_t start = c.position();
  // The caller has already seen `is_lifetime()`, so both bumps have a token: the quote, then the
  // name. `name` gets the identifier alone, while `lifetime` slices both tokens.
  c.bump();
  out.name = ident_of(c.bump());
  out.lifetime = c.since(start);
  if (c.is_single_colon()) {
    c.bump();
    // Recorded apart from the bounds because `'a:` and `'a` both leave `bounds` empty.
    out.colon = true;
    const std::uint32_t bounds = c.position();
    skip_lifetime_bounds(c);
    out.bounds = c.since(bounds);
  }
  return nullptr;
}

// `const N: usize`, `const N: usize = 3`
const Error* parse_const_param(Cursor& c, GenericParam& out) {
  out.kind = ParamKind::Const;
  c.bump();  // `const`
  TESSERA_TRY(parse_name(c, out.name));
  if (!c.is_single_colon()) return c.error("expected `:`");
  c.bump();
  out.colon = true;
  Type* const_type = new_type();
  out.const_type = const_type;
  TESSERA_TRY(parse_type(c, false, *const_type));
  if (c.eat_punct('=')) {
    // Taken after `=` is eaten, so `const N: usize = 3` stores just `3`.
    const std::uint32_t value = c.position();
    TESSERA_TRY(parse_const_arg(c));
    out.default_value = c.since(value);
  }
  return nullptr;
}

// `T`, `T: Bounds`, `T: Bounds = Default`
const Error* parse_type_param(Cursor& c, GenericParam& out) {
  out.kind = ParamKind::Type;
  TESSERA_TRY(parse_name(c, out.name));
  if (c.is_single_colon()) {
    c.bump();
    out.colon = true;
    const std::uint32_t bounds = c.position();
    // Bounds may be missing after the colon, as in `T:` or `T: = u8`; the slice is then empty. For
    // `T: Clone = u8`, `bounds` is `Clone` and `default_value` is `u8`.
    if (starts_bound(c)) TESSERA_TRY(parse_bounds(c, true));
    out.bounds = c.since(bounds);
  }
  if (c.eat_punct('=')) {
    const std::uint32_t value = c.position();
    TESSERA_TRY(skip_type(c, true));
    out.default_value = c.since(value);
  }
  return nullptr;
}

const Error* parse_generic_param(Cursor& c, GenericParam& out) {
  const std::uint32_t start = c.position();
  TESSERA_TRY(parse_outer_attributes(c, out.attrs));
  // The order matters: the last branch takes whatever is next as a type parameter, so lifetimes
  // and `const` must be picked out before it.
  if (c.is_lifetime()) {
    TESSERA_TRY(parse_lifetime_param(c, out));
  } else if (c.is_ident("const")) {
    TESSERA_TRY(parse_const_param(c, out));
  } else {
    TESSERA_TRY(parse_type_param(c, out));
  }
  out.tokens = c.since(start);
  out.span = c.range_since(start);
  return nullptr;
}

// `for<'a> T: Bounds` or `'a: 'b + 'c`
const Error* parse_where_predicate(Cursor& c) {
  if (c.is_lifetime()) {
    // A lifetime is two trees, the quote and its identifier.
    c.bump(2);
    if (!c.is_single_colon()) return c.error("expected `:`");
    c.bump();
    skip_lifetime_bounds(c);
    return nullptr;
  }
  if (c.is_ident("for")) TESSERA_TRY(parse_bound_lifetimes(c));
  TESSERA_TRY(skip_type(c, false));
  // Unlike in a parameter list, the colon is mandatory here, though the bounds after it may be
  // empty.
  if (!c.is_single_colon()) return c.error("expected `:`");
  c.bump();
  if (starts_bound(c)) TESSERA_TRY(parse_bounds(c, true));
  return nullptr;
}

}  // namespace

const Error* parse_generic_params(Cursor& c, Vec<GenericParam>& params) {
  c.bump();  // `<`
  // Testing for `>` at the top accepts both `<>` and a trailing comma. For `<T, U>`, the comma
  // after `T` restarts the loop, and after `U` the `>` is only peeked at, then eaten by the loop
  // condition. Each parameter is pushed before it is parsed, so an error leaves a partial one in
  // `params`.
  while (!c.eat_punct('>')) {
    TESSERA_TRY(parse_generic_param(c, push_new(params)));
    if (c.eat_punct(',')) continue;
    if (!c.is_punct('>')) return c.error("expected `,` or `>`");
  }
  return nullptr;
}

const Error* parse_generics(Cursor& c, Generics& out) {
  // No `<` means no generics, which is not an error: `out` stays untouched and nothing is
  // consumed.
  if (!c.is_punct('<')) return nullptr;
  const std::uint32_t start = c.position();
  TESSERA_TRY(parse_generic_params(c, out.params));
  out.tokens = c.since(start);
  out.span = c.range_since(start);
  return nullptr;
}

const Error* parse_where_clause(Cursor& c, Tokens& out) {
  if (!c.is_ident("where")) return nullptr;
  const std::uint32_t start = c.position();
  c.bump();
  // Predicates run up to the body: a brace group, or `;` after tuple fields.
  while (!c.eof() && !c.is_group(Delimiter::Brace) && !c.is_punct(';')) {
    TESSERA_TRY(parse_where_predicate(c));
    // A predicate without a comma must be the last, and whatever follows it is left for the
    // caller. The closing brace group or `;` is never consumed, so the slice runs from `where`
    // through the last predicate or its comma.
    if (!c.eat_punct(',')) break;
  }
  out = c.since(start);
  return nullptr;
}

}  // namespace tessera::parse
