// Per-field descriptors that let generators treat named and tuple structs alike.
#pragma once

#include <cstdint>

#include "syntax/syntax.h"
#include "syntax/tokens.h"

namespace tessera {

struct FieldInfo {
  // What follows `value.`: the name, or the index literal. A name is
  // followed in memory by the `:` of its setter, so that the accessor, the
  // setter and the getter of a named field are slices of one copy.
  Tokens accessor;
  const Field* field = nullptr;  // borrowed from the parsed item
  std::uint32_t index = 0;

  static FieldInfo new_for_field(const Field& field, std::uint32_t index);
  // One descriptor per field of [begin, end), positions counted from 0.
  static Vec<FieldInfo> make_list(const Field* begin, const Field* end);
  static Vec<FieldInfo> make_list(const Vec<Field>& fields);

  bool is_named() const { return field->named(); }
  Tokens setter() const;  // `name :` or nothing
  Tokens getter() const;  // `name` or `field_<index>`
  // The string literal of the getter's doc, `prefix` (text that needs no
  // escapes) followed by the field: "<prefix>the unsized `name` field" /
  // "<prefix>tuple struct field #2".
  Str getter_doc(Str prefix) const;
};

// `name_n` carrying `span`.
Ident suffixed_ident(Str name, std::uint32_t n, SpanId span);

// Opens the group of a list of field inits or declarations in `out`: `{`
// for named fields, `(` for tuple fields; a ListWriter writes the list and
// the caller closes the group. A unit field set is an internal error.
void open_field_list(TokenBuf& out, const Fields& fields);

// A comma-separated list written element by element straight into the buffer
// it ends up in, as join() would join the elements: next() writes the
// separator after the previous element and returns the buffer to write the
// next one into (by Template::expand_into, say). A next() after the only
// element ends it as tuple_elems() does: `A,` is a tuple.
class ListWriter {
 public:
  explicit ListWriter(TokenBuf& out) : out_(out), start_(out.size()) {}

  TokenBuf& next();

 private:
  TokenBuf& out_;
  std::uint32_t start_;  // where the list starts in `out_`
  std::uint32_t count_ = 0;
};

}  // namespace tessera
