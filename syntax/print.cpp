// Printing parsed nodes back to tokens. Separators that were parsed (`:`, `,`,
// `=`) are re-emitted as written; nodes built or changed by a generator get
// fresh call-site ones where they are missing.
#include "syntax/print.h"

namespace tessera {
namespace {

// A written token goes out as it is stored, spacing and span included, so only a separator marked
// absent is made from `ch`.
void push_or_make(TokenBuf& out, const Sep& written, char ch) {
  out.push(written.present ? written.token : punct_token(ch));
}

void print_attributes(const Vec<Attribute>& attrs, TokenBuf& out) {
  for (const Attribute& attr : attrs) print(attr, out);
}

Token keyword_token(const Item& item) {
  // The stored keyword wins over `kind`: changing `kind` on a parsed item does not change what is
  // printed unless `keyword` is emptied too.
  if (item.keyword.present()) return item.keyword.token();
  switch (item.kind) {
    case Item::Kind::Struct:
      return ident_token("struct");
    case Item::Kind::Enum:
      return ident_token("enum");
    case Item::Kind::Union:
      return ident_token("union");
  }
  return ident_token("struct");
}

void print_semi(const Item& item, TokenBuf& out) { push_or_make(out, item.semi, ';'); }

}  // namespace

void print(const Attribute& attr, TokenBuf& out) { out.append(attr.tokens); }

void print(const Field& field, TokenBuf& out) {
  print_attributes(field.attrs, out);
  out.append(field.vis.tokens);
  // A tuple field has no name and so gets no colon, even if `colon` is set.
  if (field.name.present()) {
    out.push(field.name.token());
    push_or_make(out, field.colon, ':');
  }
  out.append(field.ty.tokens);
}

// The separated lists inside a group: `,` between elements, and after the
// last one when the list was written with a trailing comma.
void print(const Fields& fields, TokenBuf& out) {
  // Unit writes no tokens at all, not even an empty group, so a variant can call this whatever its
  // shape.
  if (fields.kind == Fields::Kind::Unit) return;
  const Delimiter delimiter = fields.kind == Fields::Kind::Named ? Delimiter::Brace : Delimiter::Parenthesis;
  out.open(delimiter, fields.group_span);
  for (std::uint32_t i = 0; i < fields.fields.len; ++i) {
    print(fields.fields[i], out);
    // With two fields and no trailing comma, i = 0 prints one (1 < 2) and i = 1 does not (2 < 2
    // fails), even if that field has a stored comma. An empty list prints a bare group.
    if (i + 1 < fields.fields.len || fields.trailing_comma) push_or_make(out, fields.fields[i].comma, ',');
  }
  out.close();
}

void print(const Variant& variant, TokenBuf& out) {
  print_attributes(variant.attrs, out);
  out.push(variant.name.token());
  print(variant.fields, out);
  if (variant.has_discriminant) {
    push_or_make(out, variant.eq, '=');
    out.append(variant.discriminant.tokens);
  }
}

void print(const Item& item, TokenBuf& out) {
  print_attributes(item.attrs, out);
  out.append(item.vis.tokens);
  out.push(keyword_token(item));
  out.push(item.name.token());
  // Printed from the stored slice, so edits to `generics.params` alone do not show. The where
  // clause is a separate slice because its place depends on the item's shape.
  out.append(item.generics.tokens);
  const Tokens where_clause = item.generics.where_clause;
  if (item.is_enum()) {
    out.append(where_clause);
    out.open(Delimiter::Brace, item.variants_span);
    for (std::uint32_t i = 0; i < item.variants.len; ++i) {
      print(item.variants[i], out);
      if (i + 1 < item.variants.len || item.variants_trailing_comma) push_or_make(out, item.variants[i].comma, ',');
    }
    out.close();
    return;
  }
  switch (item.fields.kind) {
    case Fields::Kind::Named:
      out.append(where_clause);
      print(item.fields, out);
      break;
    // Rust wants the where clause after the parentheses here, but before the braces of named
    // fields: `struct A<T>(T) where T: Copy;`. The clause is stored without the `;`, which follows
    // separately.
    case Fields::Kind::Unnamed:
      print(item.fields, out);
      out.append(where_clause);
      print_semi(item, out);
      break;
    case Fields::Kind::Unit:
      out.append(where_clause);
      print_semi(item, out);
      break;
  }
}

Tokens to_tokens(const Item& item) {
  TokenBuf out;
  print(item, out);
  return out.view();
}

Tokens to_tokens(const Field& field) {
  TokenBuf out;
  print(field, out);
  return out.view();
}

}  // namespace tessera
