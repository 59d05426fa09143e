// Per-field descriptors that let generators treat named and tuple structs alike.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "host/syntax.h"
#include "host/tokens.h"

namespace tessera {

struct FieldInfo {
  TokenStream accessor;          // what follows `value.`: the name, or the index literal
  const Field* field = nullptr;  // borrowed from the parsed item
  std::size_t index = 0;

  static FieldInfo new_for_field(const Field& field, std::size_t index);
  // One descriptor per field of [begin, end), positions counted from 0.
  static std::vector<FieldInfo> make_list(const Field* begin, const Field* end);
  static std::vector<FieldInfo> make_list(const std::vector<Field>& fields);

  bool is_named() const { return field->name.has_value(); }
  TokenStream setter() const;           // `name :` or nothing
  TokenStream getter() const;           // `name` or `field_<index>`
  std::string getter_doc_name() const;  // "the unsized `name` field" / "tuple struct field #2"
};

// `name_n` carrying `span`.
Ident suffixed_ident(std::string_view name, std::size_t n, SpanId span);

// `{ a, b }` for named fields, `( a, b )` for tuple fields. A unit field set
// is an internal error.
TokenStream wrap_field_inits(const std::vector<TokenStream>& inits, const Fields& fields);

}  // namespace tessera
