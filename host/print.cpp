// Printing parsed nodes back to tokens. Separators that were parsed (`:`, `,`,
// `=`) are re-emitted as written; nodes built or changed by a generator get
// fresh call-site ones where they are missing.
#include "host/print.h"

namespace tessera {
namespace {

// A token that was parsed keeps its span and spacing; a fresh one is made only when none was
// stored.
void push_or_make(TokenStream& out, const std::optional<TokenTree>& written, char ch) {
  out.push_back(written ? *written : TokenTree::punct(ch));
}

void print_attributes(const std::vector<Attribute>& attrs, TokenStream& out) {
  for (const Attribute& attr : attrs) print(attr, out);
}

// The separated list inside a group: `,` between elements, and after the last
// one when the list was written with a trailing comma.
template <class Node, class PrintNode>
TokenStream comma_separated(const std::vector<Node>& nodes, bool trailing_comma, PrintNode print_node) {
  TokenStream inner;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    print_node(nodes[i], inner);
    // The position in the list decides whether a comma is printed, not the stored comma. If `b` is
    // removed from `a, b`, then `a` still holds its comma but is printed without it. An empty list
    // prints nothing, even with trailing_comma set.
    if (i + 1 < nodes.size() || trailing_comma) push_or_make(inner, nodes[i].comma, ',');
  }
  return inner;
}

TokenTree keyword_token(const Item& item) {
  // A parsed item has its keyword token with the source span; one with an empty keyword gets the
  // word that matches its kind.
  if (!item.keyword.text.empty()) return item.keyword.token();
  switch (item.kind) {
    case Item::Kind::Struct:
      return TokenTree::ident("struct");
    case Item::Kind::Enum:
      return TokenTree::ident("enum");
    case Item::Kind::Union:
      return TokenTree::ident("union");
  }
  // Reached only when kind holds none of the listed values; it gives every path a return value.
  return TokenTree::ident("struct");
}

void print_semi(const Item& item, TokenStream& out) { push_or_make(out, item.semi, ';'); }

}  // namespace

void print(const Attribute& attr, TokenStream& out) { append(out, attr.tokens); }

void print(const Field& field, TokenStream& out) {
  print_attributes(field.attrs, out);
  append(out, field.vis.tokens);
  // The name alone decides: a field without one is printed as a tuple field, and a stored colon is
  // ignored.
  if (field.name) {
    out.push_back(field.name->token());
    push_or_make(out, field.colon, ':');
  }
  // The field's comma is left to comma_separated(), so printing a single field never ends in one.
  append(out, field.ty.tokens);
}

void print(const Fields& fields, TokenStream& out) {
  // A unit has no group at all, which differs from an empty `{}` or `()`.
  if (fields.kind == Fields::Kind::Unit) return;
  const Delimiter delimiter = fields.kind == Fields::Kind::Named ? Delimiter::Brace : Delimiter::Parenthesis;
  TokenStream inner =
      comma_separated(fields.fields, fields.trailing_comma, [](const Field& f, TokenStream& o) { print(f, o); });
  out.push_back(TokenTree::group(delimiter, std::move(inner), fields.group_span));
}

void print(const Variant& variant, TokenStream& out) {
  print_attributes(variant.attrs, out);
  out.push_back(variant.name.token());
  print(variant.fields, out);
  // A stored `=` is printed only together with a discriminant, so clearing the discriminant
  // removes both.
  if (variant.discriminant) {
    push_or_make(out, variant.eq, '=');
    append(out, variant.discriminant->tokens);
  }
}

void print(const Item& item, TokenStream& out) {
  print_attributes(item.attrs, out);
  append(out, item.vis.tokens);
  out.push_back(keyword_token(item));
  out.push_back(item.name.token());
  // The generics are copied from their stored tokens, not rebuilt from the parameter list, so a
  // change to the parameters alone does not show in the output.
  append(out, item.generics.tokens);
  const TokenStream& where_clause = item.generics.where_clause;
  if (item.is_enum()) {
    append(out, where_clause);
    TokenStream inner = comma_separated(item.variants, item.variants_trailing_comma,
                                        [](const Variant& v, TokenStream& o) { print(v, o); });
    out.push_back(TokenTree::group(Delimiter::Brace, std::move(inner), item.variants_span));
    // An enum ends here: its body is the variants, and item.fields is not looked at.
    return;
  }
  // Structs and unions differ here only by their fields. The where clause goes before braces but
  // after parentheses, matching the order parse_struct_body reads, and a brace body takes no `;`.
  switch (item.fields.kind) {
    case Fields::Kind::Named:
      append(out, where_clause);
      print(item.fields, out);
      break;
    case Fields::Kind::Unnamed:
      print(item.fields, out);
      append(out, where_clause);
      print_semi(item, out);
      break;
    case Fields::Kind::Unit:
      append(out, where_clause);
      print_semi(item, out);
      break;
  }
}

TokenStream to_tokens(const Item& item) {
  TokenStream out;
  print(item, out);
  return out;
}

TokenStream to_tokens(const Field& field) {
  TokenStream out;
  print(field, out);
  return out;
}

}  // namespace tessera
