// Generic parameter lists `<'a: 'b, T: Bound = Default, const N: usize = 3>`
// and where clauses.
#include "host/parse/grammar.h"

namespace tessera::parse {
namespace {

using ParamKind = GenericParam::Kind;

// `'a`, `'a:`, `'a: 'b + 'c`
Status parse_lifetime_param(Cursor& c, GenericParam& out) {
  out.kind = ParamKind::Lifetime;
  const TokenTree* start = c.position();
  // Both tokens can be consumed unchecked because parse_generic_param has already seen a quote and
  // an identifier through is_lifetime().
  c.bump();
  out.name = ident_of(c.bump());
  // The lifetime stream holds the quote and the identifier, while name holds the identifier alone.
  out.lifetime = c.since(start);
  if (c.is_single_colon()) {
    c.bump();
    out.colon = true;
    // Taken after the colon, so the bounds exclude it; the colon flag is what tells `'a:` from
    // `'a`.
    const TokenTree* bounds = c.position();
    skip_lifetime_bounds(c);
    out.bounds = c.since(bounds);
  }
  return std::nullopt;
}

// `const N: usize`, `const N: usize = 3`
Status parse_const_param(Cursor& c, GenericParam& out) {
  out.kind = ParamKind::Const;
  c.bump();  // `const`
  TESSERA_TRY(parse_name(c, out.name));
  if (!c.is_single_colon()) return c.error("expected `:`");
  c.bump();
  out.colon = true;
  out.const_type = Box<Type>::make();
  TESSERA_TRY(parse_type(c, false, *out.const_type));
  if (c.eat_punct('=')) {
    const TokenTree* value = c.position();
    TESSERA_TRY(parse_const_arg(c));
    out.default_value = c.since(value);
  }
  return std::nullopt;
}

// `T`, `T: Bounds`, `T: Bounds = Default`
Status parse_type_param(Cursor& c, GenericParam& out) {
  out.kind = ParamKind::Type;
  TESSERA_TRY(parse_name(c, out.name));
  if (c.is_single_colon()) {
    c.bump();
    out.colon = true;
    const TokenTree* bounds = c.position();
    // A colon with nothing after it is accepted, so `T: = u8` gives an empty bounds stream with
    // colon set.
    if (starts_bound(c)) TESSERA_TRY(parse_bounds(c, true));
    out.bounds = c.since(bounds);
  }
  if (c.eat_punct('=')) {
    const TokenTree* value = c.position();
    // The parsed type is dropped. Parsing it only finds where the default ends, and the tokens in
    // between are what is kept.
    Type ty;
    TESSERA_TRY(parse_type(c, true, ty));
    out.default_value = c.since(value);
  }
  return std::nullopt;
}

Status parse_generic_param(Cursor& c, GenericParam& out) {
  const TokenTree* start = c.position();
  TESSERA_TRY(parse_outer_attributes(c, out.attrs));
  if (c.is_lifetime()) {
    TESSERA_TRY(parse_lifetime_param(c, out));
  } else if (c.is_ident("const")) {
    TESSERA_TRY(parse_const_param(c, out));
  } else {
    TESSERA_TRY(parse_type_param(c, out));
  }
  // The start was taken before the attributes, so both the tokens and the span of a parameter
  // include them. Each branch consumes at least a name, which range_since() relies on.
  out.tokens = c.since(start);
  out.span = c.range_since(start);
  return std::nullopt;
}

// `for<'a> T: Bounds` or `'a: 'b + 'c`
Status parse_where_predicate(Cursor& c) {
  if (c.is_lifetime()) {
    c.bump(2);
    if (!c.is_single_colon()) return c.error("expected `:`");
    c.bump();
    skip_lifetime_bounds(c);
    return std::nullopt;
  }
  if (c.is_ident("for")) TESSERA_TRY(parse_bound_lifetimes(c));
  // Only the extent of the predicate matters here: the type is discarded, and parse_where_clause
  // keeps the clause as plain tokens.
  Type bounded;
  TESSERA_TRY(parse_type(c, false, bounded));
  if (!c.is_single_colon()) return c.error("expected `:`");
  c.bump();
  if (starts_bound(c)) TESSERA_TRY(parse_bounds(c, true));
  return std::nullopt;
}

}  // namespace

// The caller must have seen the `<`. The closing `>` is tested before each parameter, so `<>`
// gives no parameters and `<T,>` gives one.
Status parse_generic_params(Cursor& c, std::vector<GenericParam>& params) {
  c.bump();  // `<`
  while (!c.eat_punct('>')) {
    GenericParam param;
    TESSERA_TRY(parse_generic_param(c, param));
    params.push_back(std::move(param));
    if (c.eat_punct(',')) continue;
    // The `>` is only looked at here and is consumed by the loop condition.
    if (!c.is_punct('>')) return c.error("expected `,` or `>`");
  }
  return std::nullopt;
}

Status parse_generics(Cursor& c, Generics& out) {
  // A missing list is a success that leaves `out` untouched.
  if (!c.is_punct('<')) return std::nullopt;
  const TokenTree* start = c.position();
  TESSERA_TRY(parse_generic_params(c, out.params));
  out.tokens = c.since(start);
  out.span = c.range_since(start);
  return std::nullopt;
}

Status parse_where_clause(Cursor& c, TokenStream& out) {
  if (!c.is_ident("where")) return std::nullopt;
  const TokenTree* start = c.position();
  c.bump();
  // Predicates run up to the body: a brace group, or `;` after tuple fields.
  while (!c.eof() && !c.is_group(Delimiter::Brace) && !c.is_punct(';')) {
    TESSERA_TRY(parse_where_predicate(c));
    // Without a comma the clause ends here, and the caller decides whether the next token may
    // follow. A bare `where` passes too and is stored as that one token.
    if (!c.eat_punct(',')) break;
  }
  out = c.since(start);
  return std::nullopt;
}

}  // namespace tessera::parse
