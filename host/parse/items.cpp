// Items: struct, enum and union declarations with their fields and variants.
#include "host/parse.h"
#include "host/parse/grammar.h"

namespace tessera {
namespace parse {
namespace {

// After a field or variant: the end of the list, or a `,` kept in `comma`.
Status parse_separator(Cursor& c, std::optional<TokenTree>& comma) {
  if (c.eof()) return std::nullopt;
  // The end was handled above, so there is always a token here to point at.
  if (!c.is_punct(',')) return c.error_here("expected `,`");
  comma = c.bump();
  return std::nullopt;
}

Status parse_named_field(Cursor& c, Field& out) {
  const TokenTree* start = c.position();
  TESSERA_TRY(parse_outer_attributes(c, out.attrs));
  TESSERA_TRY(parse_visibility(c, out.vis));
  // The optional must hold an Ident before parse_name can fill it. Its presence is also what makes
  // print() write a name and a colon.
  out.name.emplace();
  TESSERA_TRY(parse_name(c, *out.name));
  if (!c.is_single_colon()) return c.error("expected `:`");
  out.colon = c.bump();
  TESSERA_TRY(parse_type(c, true, out.ty));
  // The span ends with the type; the comma is consumed afterwards by parse_separator and is not
  // part of it.
  out.span = c.range_since(start);
  return std::nullopt;
}

Status parse_tuple_field(Cursor& c, Field& out) {
  const TokenTree* start = c.position();
  TESSERA_TRY(parse_outer_attributes(c, out.attrs));
  TESSERA_TRY(parse_visibility(c, out.vis));
  TESSERA_TRY(parse_type(c, true, out.ty));
  out.span = c.range_since(start);
  return std::nullopt;
}

// At most this many comma-separated elements in `stream` (commas inside
// generic arguments count too): enough room for the list at once.
std::size_t most_elements(const TokenStream& stream) {
  // For `Map<K, V>, u8` this counts two commas and returns 3 for two fields. Commas inside nested
  // groups are not seen, since a group is a single token. An empty stream gives 1, which only
  // reserves space.
  std::size_t commas = 0;
  for (const TokenTree& t : stream) commas += t.is_punct(',');
  return commas + 1;
}

// `{ a: A, b: B }` or `(A, B)`: the group at the cursor.
Status parse_fields(Cursor& c, Fields& out) {
  // The caller must have checked that a brace or parenthesis group is next. Anything other than a
  // brace group is read as tuple fields.
  const TokenTree& group = c.bump();
  const bool named = group.delimiter == Delimiter::Brace;
  out.kind = named ? Fields::Kind::Named : Fields::Kind::Unnamed;
  out.group_span = group.span;
  out.fields.reserve(most_elements(group.stream));
  // The outer cursor is already past the group, so the inner one may run to its own end without
  // affecting what the caller reads next.
  Cursor in = c.enter(group);
  while (!in.eof()) {
    Field field;
    TESSERA_TRY(named ? parse_named_field(in, field) : parse_tuple_field(in, field));
    TESSERA_TRY(parse_separator(in, field.comma));
    // Each pass overwrites this, so the last one decides. For `A, B,` the first pass gives false
    // because `B` remains, and the second gives true.
    out.trailing_comma = field.comma.has_value() && in.eof();
    out.fields.push_back(std::move(field));
  }
  return std::nullopt;
}

Status parse_variant(Cursor& c, Variant& out) {
  const TokenTree* start = c.position();
  TESSERA_TRY(parse_outer_attributes(c, out.attrs));
  TESSERA_TRY(parse_name(c, out.name));
  // Without a group, out.fields stays as it was constructed.
  if (c.is_group(Delimiter::Brace) || c.is_group(Delimiter::Parenthesis)) TESSERA_TRY(parse_fields(c, out.fields));
  if (c.is_punct('=')) {
    out.eq = c.bump();
    // A discriminant may follow a variant with or without fields, since this test does not depend
    // on the one above.
    out.discriminant.emplace();
    TESSERA_TRY(parse_expr_until_comma(c, *out.discriminant));
  }
  out.span = c.range_since(start);
  return std::nullopt;
}

Status parse_variants(Cursor& c, Item& item) {
  if (!c.is_group(Delimiter::Brace)) return c.error("expected `{`");
  const TokenTree& group = c.bump();
  item.variants_span = group.span;
  item.variants.reserve(most_elements(group.stream));
  Cursor in = c.enter(group);
  while (!in.eof()) {
    Variant variant;
    TESSERA_TRY(parse_variant(in, variant));
    TESSERA_TRY(parse_separator(in, variant.comma));
    // As in parse_fields, the value left after the last variant is the one that counts.
    item.variants_trailing_comma = variant.comma.has_value() && in.eof();
    item.variants.push_back(std::move(variant));
  }
  return std::nullopt;
}

Status parse_semi(Cursor& c, Item& item) {
  if (!c.is_punct(';')) return c.error("expected `;`");
  item.semi = c.bump();
  return std::nullopt;
}

// Named fields, tuple fields and `;`, or unit `;`, with the where clause in its place.
Status parse_struct_body(Cursor& c, Item& item) {
  // A tuple struct has its where clause between the fields and the `;`, as in `struct S<T>(T)
  // where T: Copy;`. The other forms have it before the body, so this case must be decided first.
  if (c.is_group(Delimiter::Parenthesis)) {
    TESSERA_TRY(parse_fields(c, item.fields));
    TESSERA_TRY(parse_where_clause(c, item.generics.where_clause));
    return parse_semi(c, item);
  }
  // Noted before the clause is consumed, because afterwards the cursor no longer shows it. It
  // keeps the message below from suggesting a second `where`.
  const bool where = c.is_ident("where");
  TESSERA_TRY(parse_where_clause(c, item.generics.where_clause));
  if (c.is_group(Delimiter::Brace)) return parse_fields(c, item.fields);
  if (c.is_punct(';')) return parse_semi(c, item);
  return c.error(where ? "expected `{` or `;`" : "expected `where`, `{`, `(` or `;`");
}

Status parse_union_body(Cursor& c, Item& item) {
  TESSERA_TRY(parse_where_clause(c, item.generics.where_clause));
  // A union has neither a tuple nor a unit form, so only a brace group is accepted.
  if (!c.is_group(Delimiter::Brace)) return c.error("expected `{`");
  return parse_fields(c, item.fields);
}

Status parse_enum_body(Cursor& c, Item& item) {
  TESSERA_TRY(parse_where_clause(c, item.generics.where_clause));
  return parse_variants(c, item);
}

// `struct`, `enum`, or the contextual `union` followed by a name.
Status parse_item_keyword(Cursor& c, Item& item) {
  if (c.is_ident("struct")) {
    item.kind = Item::Kind::Struct;
  } else if (c.is_ident("enum")) {
    item.kind = Item::Kind::Enum;
  } else if (c.is_ident("union") && c.peek(1) && c.peek(1)->is_ident()) {
    // `union` is not in the keyword table and can be an ordinary name, so it counts as a keyword
    // only when an identifier follows it.
    item.kind = Item::Kind::Union;
  } else {
    return c.error("expected one of: `struct`, `enum`, `union`");
  }
  // The token as written is kept, so that keyword_token() can print it with its own span.
  item.keyword = ident_of(c.bump());
  return std::nullopt;
}

Status parse_item(Cursor& c, Item& item) {
  const TokenTree* start = c.position();
  TESSERA_TRY(parse_outer_attributes(c, item.attrs));
  TESSERA_TRY(parse_visibility(c, item.vis));
  TESSERA_TRY(parse_item_keyword(c, item));
  TESSERA_TRY(parse_name(c, item.name));
  TESSERA_TRY(parse_generics(c, item.generics));
  // item.kind is reliable here because parse_item_keyword either set it or returned an error.
  switch (item.kind) {
    case Item::Kind::Struct:
      TESSERA_TRY(parse_struct_body(c, item));
      break;
    case Item::Kind::Enum:
      TESSERA_TRY(parse_enum_body(c, item));
      break;
    case Item::Kind::Union:
      TESSERA_TRY(parse_union_body(c, item));
      break;
  }
  // The span runs from the first attribute, visibility or keyword token to the closing brace group
  // or `;`.
  item.span = c.range_since(start);
  return std::nullopt;
}

}  // namespace
}  // namespace parse

Result<Item> parse_item(const TokenStream& tokens) {
  parse::Cursor c(tokens, kCallSite);
  Item item;
  if (parse::Status err = parse::parse_item(c, item)) return std::move(*err);
  // Tokens left after the item are an error, so a second declaration in the same input is refused
  // at its first token.
  if (!c.eof()) return c.error_here(std::string(kUnexpectedToken));
  return item;
}

}  // namespace tessera
