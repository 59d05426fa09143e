// Per-field descriptors that let generators treat named and tuple structs alike.
#pragma once

#include <cstdint>

#include "syntax/syntax.h"
#include "syntax/tokens.h"

namespace tessera {

struct FieldInfo {
  Tokens accessor;               // what follows `value.`: the name, or the index literal
  const Field* field = nullptr;  // borrowed from the parsed item
  std::uint32_t index = 0;

  static FieldInfo new_for_field(const Field& field, std::uint32_t index);
  // One descriptor per field of [begin, end), positions counted from 0.
  static Vec<FieldInfo> make_list(const Field* begin, const Field* end);
  static Vec<FieldInfo> make_list(const Vec<Field>& fields);

  bool is_named() const { return field->named(); }
  Tokens setter() const;        // `name :` or nothing
  Tokens getter() const;        // `name` or `field_<index>`
  Str getter_doc_name() const;  // "the unsized `name` field" / "tuple struct field #2"
};

// `name_n` carrying `span`.
Ident suffixed_ident(Str name, std::uint32_t n, SpanId span);

// `{ a, b }` for named fields, `( a, b )` for tuple fields. A unit field set
// is an internal error.
Tokens wrap_field_inits(const Vec<Tokens>& inits, const Fields& fields);

}  // namespace tessera
