// Items: struct, enum and union declarations with their fields and variants.
#include "syntax/parse.h"
#include "syntax/parse/grammar.h"

namespace tessera {
namespace parse {
namespace {

// After a field or variant: the end of the list, or a `,` kept in `comma`.
const Error* parse_separator(Cursor& c, Sep& comma) {
  if (c.eof()) return nullptr;
  if (!c.is_punct(',')) return c.error_here("expected `,`");
  comma.token = c.bump();
  comma.present = true;
  return nullptr;
}

const Error* parse_named_field(Cursor& c, Field& out) {
  const std::uint32_t start = c.position();
  TESSERA_TRY(parse_outer_attributes(c, out.attrs));
  TESSERA_TRY(parse_visibility(c, out.vis));
  TESSERA_TRY(parse_name(c, out.name));
  if (!c.is_single_colon()) return c.error("expected `:`");
  out.colon.token = c.bump();
  out.colon.present = true;
  TESSERA_TRY(parse_type(c, true, out.ty));
  out.span = c.range_since(start);
  return nullptr;
}

const Error* parse_tuple_field(Cursor& c, Field& out) {
  const std::uint32_t start = c.position();
  TESSERA_TRY(parse_outer_attributes(c, out.attrs));
  TESSERA_TRY(parse_visibility(c, out.vis));
  TESSERA_TRY(parse_type(c, true, out.ty));
  out.span = c.range_since(start);
  return nullptr;
}

// `{ a: A, b: B }` or `(A, B)`: the group at the cursor.
const Error* parse_fields(Cursor& c, Fields& out) {
  const Token& group = c.bump();
  const bool named = group.delimiter == Delimiter::Brace;
  out.kind = named ? Fields::Kind::Named : Fields::Kind::Unnamed;
  out.group_span = group.span;
  // A named field takes at least three tokens and a comma (`a: A,`), a tuple
  // field one and a comma: room for as many fields as the group can hold.
  out.fields.reserve(group.match / (named ? 4 : 2));
  Cursor in = c.enter(group);
  while (!in.eof()) {
    Field& field = push_new(out.fields);
    TESSERA_TRY(named ? parse_named_field(in, field) : parse_tuple_field(in, field));
    TESSERA_TRY(parse_separator(in, field.comma));
    out.trailing_comma = field.comma.present && in.eof();
  }
  return nullptr;
}

const Error* parse_variant(Cursor& c, Variant& out) {
  const std::uint32_t start = c.position();
  TESSERA_TRY(parse_outer_attributes(c, out.attrs));
  TESSERA_TRY(parse_name(c, out.name));
  if (c.is_group(Delimiter::Brace) || c.is_group(Delimiter::Parenthesis)) TESSERA_TRY(parse_fields(c, out.fields));
  if (c.is_punct('=')) {
    out.eq.token = c.bump();
    out.eq.present = true;
    out.has_discriminant = true;
    TESSERA_TRY(parse_expr_until_comma(c, out.discriminant));
  }
  out.span = c.range_since(start);
  return nullptr;
}

const Error* parse_variants(Cursor& c, Item& item) {
  if (!c.is_group(Delimiter::Brace)) return c.error("expected `{`");
  const Token& group = c.bump();
  item.variants_span = group.span;
  // A variant takes at least one token and a comma.
  item.variants.reserve(group.match / 2);
  Cursor in = c.enter(group);
  while (!in.eof()) {
    Variant& variant = push_new(item.variants);
    TESSERA_TRY(parse_variant(in, variant));
    TESSERA_TRY(parse_separator(in, variant.comma));
    item.variants_trailing_comma = variant.comma.present && in.eof();
  }
  return nullptr;
}

const Error* parse_semi(Cursor& c, Item& item) {
  if (!c.is_punct(';')) return c.error("expected `;`");
  item.semi.token = c.bump();
  item.semi.present = true;
  return nullptr;
}

// Named fields, tuple fields and `;`, or unit `;`, with the where clause in its place.
const Error* parse_struct_body(Cursor& c, Item& item) {
  if (c.is_group(Delimiter::Parenthesis)) {
    TESSERA_TRY(parse_fields(c, item.fields));
    TESSERA_TRY(parse_where_clause(c, item.generics.where_clause));
    return parse_semi(c, item);
  }
  const bool where = c.is_ident("where");
  TESSERA_TRY(parse_where_clause(c, item.generics.where_clause));
  if (c.is_group(Delimiter::Brace)) return parse_fields(c, item.fields);
  if (c.is_punct(';')) return parse_semi(c, item);
  return c.error(where ? Str("expected `{` or `;`") : Str("expected `where`, `{`, `(` or `;`"));
}

const Error* parse_union_body(Cursor& c, Item& item) {
  TESSERA_TRY(parse_where_clause(c, item.generics.where_clause));
  if (!c.is_group(Delimiter::Brace)) return c.error("expected `{`");
  return parse_fields(c, item.fields);
}

const Error* parse_enum_body(Cursor& c, Item& item) {
  TESSERA_TRY(parse_where_clause(c, item.generics.where_clause));
  return parse_variants(c, item);
}

// `struct`, `enum`, or the contextual `union` followed by a name.
const Error* parse_item_keyword(Cursor& c, Item& item) {
  if (c.is_ident("struct")) {
    item.kind = Item::Kind::Struct;
  } else if (c.is_ident("enum")) {
    item.kind = Item::Kind::Enum;
  } else if (c.is_ident("union") && c.peek(1) && c.peek(1)->is_ident()) {
    item.kind = Item::Kind::Union;
  } else {
    return c.error("expected one of: `struct`, `enum`, `union`");
  }
  item.keyword = ident_of(c.bump());
  return nullptr;
}

const Error* parse_item(Cursor& c, Item& item) {
  const std::uint32_t start = c.position();
  TESSERA_TRY(parse_outer_attributes(c, item.attrs));
  TESSERA_TRY(parse_visibility(c, item.vis));
  TESSERA_TRY(parse_item_keyword(c, item));
  TESSERA_TRY(parse_name(c, item.name));
  TESSERA_TRY(parse_generics(c, item.generics));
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
  item.span = c.range_since(start);
  return nullptr;
}

}  // namespace
}  // namespace parse

const Error* parse_item(Tokens tokens, Item& out) {
  parse::Cursor c(tokens, kCallSite);
  out = Item{};
  TESSERA_TRY(parse::parse_item(c, out));
  if (!c.eof()) return c.error_here(kUnexpectedToken);
  return nullptr;
}

}  // namespace tessera
