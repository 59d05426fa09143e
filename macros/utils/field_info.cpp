#include "macros/utils/field_info.h"

#include "syntax/diagnostics.h"
#include "syntax/quote.h"

namespace tessera {

FieldInfo FieldInfo::new_for_field(const Field& field, std::uint32_t index) {
  Token* tokens = make_raw<Token>(2);
  if (field.named()) {
    tokens[0] = field.name.token();
    tokens[1] = punct_token(':');
  } else {
    tokens[0] = lit_int(index);
  }
  FieldInfo info;
  info.accessor = Tokens(tokens, 1);
  info.field = &field;
  info.index = index;
  return info;
}

Vec<FieldInfo> FieldInfo::make_list(const Field* begin, const Field* end) {
  Vec<FieldInfo> list;
  list.reserve(static_cast<std::size_t>(end - begin));
  for (const Field* f = begin; f != end; ++f) list.push(new_for_field(*f, list.len));
  return list;
}

Vec<FieldInfo> FieldInfo::make_list(const Vec<Field>& fields) { return make_list(fields.begin(), fields.end()); }

Tokens FieldInfo::setter() const {
  if (!is_named()) return {};
  return Tokens(accessor.ptr, 2);  // the name and the `:` after it
}

Tokens FieldInfo::getter() const {
  if (is_named()) return accessor;
  return copy_one(suffixed_ident("field", index, field->span.first).token());
}

// An identifier needs no escapes in a string literal: the lexer and the wire
// decoder make identifiers of letters, digits, `_` and valid UTF-8 only.
Str FieldInfo::getter_doc(Str prefix) const {
  if (!is_named()) return StrBuf().add('"').add(prefix).add("tuple struct field #").add_uint(index).add('"').str();
  const Ident& name = field->name;
  return cat({"\"", prefix, "the unsized `", name.raw ? Str("r#") : Str(), name.text, "` field\""});
}

Ident suffixed_ident(Str name, std::uint32_t n, SpanId span) {
  return Ident{StrBuf().add(name).add('_').add_uint(n).str(), false, span};
}

void open_field_list(TokenBuf& out, const Fields& fields) {
  if (fields.kind == Fields::Kind::Unit)
    unreachable_abort("#[make_(var)ule] should have already checked that there are fields");
  out.open(fields.kind == Fields::Kind::Named ? Delimiter::Brace : Delimiter::Parenthesis);
}

// The separator is spaced as join() spaces it: `,` joint to a punctuation
// character before it (`Vec<u8>,`), unless that is a quote or the list is
// still empty.
TokenBuf& ListWriter::next() {
  if (count_++ == 0) return out_;
  if (out_.size() != start_ && out_.back().is_punct() && out_.back().ch != '\'') out_.back().spacing = Spacing::Joint;
  out_.push(punct_token(','));
  return out_;
}

}  // namespace tessera
