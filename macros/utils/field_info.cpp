#include "macros/utils/field_info.h"

#include "syntax/diagnostics.h"
#include "syntax/quote.h"

namespace tessera {
namespace {

// The descriptor of `field` whose accessor is written at `tokens`, room for two.
FieldInfo info_at(const Field& field, std::uint32_t index, Token* tokens) {
  FieldInfo info;
  if (field.named()) {
    tokens[0] = field.name.token();
    tokens[1] = punct_token(':');
  } else {
    tokens[0] = lit_int(index);
  }
  info.accessor = Tokens(tokens, 1);
  info.field = &field;
  info.index = index;
  return info;
}

}  // namespace

FieldInfo FieldInfo::new_for_field(const Field& field, std::uint32_t index) {
  return info_at(field, index, make_raw<Token>(2));
}

Vec<FieldInfo> FieldInfo::make_list(const Field* begin, const Field* end) {
  const auto count = static_cast<std::uint32_t>(end - begin);
  Vec<FieldInfo> list;
  list.reserve(count);
  Token* tokens = make_raw<Token>(2 * std::size_t{count});  // the accessors of all fields at once
  for (std::uint32_t i = 0; i < count; ++i) list.push(info_at(begin[i], i, tokens + 2 * i));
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

Str FieldInfo::getter_doc(LiteralPiece prefix) const {
  if (!is_named()) return string_literal({prefix, "tuple struct field #", StrBuf().add_uint(index).str()});
  const Ident& name = field->name;
  return string_literal({prefix, "the unsized `", name.raw ? Str("r#") : Str(), name.text, "` field"});
}

Ident suffixed_ident(Str name, std::uint32_t n, SpanId span) {
  return Ident{StrBuf().add(name).add('_').add_uint(n).str(), false, span};
}

Tokens wrap_field_inits(const Vec<Tokens>& inits, const Fields& fields) {
  std::uint32_t size = 2 + inits.len;  // the group, the inits and their commas
  for (const Tokens& init : inits) size += init.len;
  TokenBuf out;
  out.reserve(size);
  open_field_list(out, fields);
  join_into(out, inits);
  out.close();
  return out.view();
}

void open_field_list(TokenBuf& out, const Fields& fields) {
  if (fields.kind == Fields::Kind::Unit)
    unreachable_abort("#[make_(var)ule] should have already checked that there are fields");
  out.open(fields.kind == Fields::Kind::Named ? Delimiter::Brace : Delimiter::Parenthesis);
}

// As join() spaces a separator: `,` joint to a punctuation character before
// it (`Vec<u8>,`), unless that is a quote or the list is still empty.
void ListWriter::separator() {
  if (out_.size() != start_ && out_.back().is_punct() && out_.back().ch != '\'') out_.back().spacing = Spacing::Joint;
  out_.push(punct_token(','));
}

}  // namespace tessera
