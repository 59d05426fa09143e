/*
 * Describes struct fields so that generators need not tell named from tuple fields themselves. The
 * make_list overloads number the fields, and the token methods then choose between the field's
 * name and its position. Descriptors point into the caller's fields, which must stay in place
 * while the descriptors are used.
 */
#include "src/utils/field_info.h"

#include <charconv>
#include <string>

#include "host/diagnostics.h"
#include "host/quote.h"

namespace tessera {

FieldInfo FieldInfo::new_for_field(const Field& field, std::size_t index) {
  FieldInfo info;
  info.accessor = field.name ? TokenStream{field.name->token()} : TokenStream{lit_int(index)};
  info.field = &field;
  info.index = index;
  return info;
}

std::vector<FieldInfo> FieldInfo::make_list(const Field* begin, const Field* end) {
  std::vector<FieldInfo> list;
  list.reserve(static_cast<std::size_t>(end - begin));
  // The size before the push is the position, so the first field gets 0 even when `begin` lies
  // inside a longer field list.
  for (const Field* f = begin; f != end; ++f) list.push_back(new_for_field(*f, list.size()));
  return list;
}

std::vector<FieldInfo> FieldInfo::make_list(const std::vector<Field>& fields) {
  return make_list(fields.data(), fields.data() + fields.size());
}

TokenStream FieldInfo::setter() const {
  if (!is_named()) return {};
  return {field->name->token(), TokenTree::punct(':')};
}

TokenStream FieldInfo::getter() const {
  if (is_named()) return {field->name->token()};
  // A bare index cannot be a Rust identifier, so tuple field 2 becomes `field_2`, located at the
  // start of the field's span.
  return {suffixed_ident("field", index, field->span.first).token()};
}

std::string FieldInfo::getter_doc_name() const {
  if (!is_named()) return "tuple struct field #" + std::to_string(index);
  const Ident& name = *field->name;
  return "the unsized `" + (name.raw ? "r#" + name.text : name.text.str()) + "` field";
}

Ident suffixed_ident(std::string_view name, std::size_t n, SpanId span) {
  // Twenty digits hold the largest 64-bit value, 18446744073709551615, so the conversion cannot
  // run out of room and its error code is not checked.
  char digits[20];
  const char* end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  std::string text;
  text.reserve(name.size() + 1 + static_cast<std::size_t>(end - digits));
  text.append(name).append(1, '_').append(digits, static_cast<std::size_t>(end - digits));
  return Ident{text, false, span};
}

TokenStream wrap_field_inits(const std::vector<TokenStream>& inits, const Fields& fields) {
  switch (fields.kind) {
    case Fields::Kind::Named:
      return {group(Delimiter::Brace, join(inits))};
    case Fields::Kind::Unnamed:
      return {group(Delimiter::Parenthesis, join(inits))};
    case Fields::Kind::Unit:
      break;
  }
  // Reached for a unit field set; the call does not return, so no value is needed here.
  unreachable_abort("#[make_(var)ule] should have already checked that there are fields");
}

}  // namespace tessera
