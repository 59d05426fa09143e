#include "macros/utils/field_info.h"

#include "syntax/diagnostics.h"
#include "syntax/quote.h"

namespace tessera {
namespace {

// The tokens copied into the arena, as a slice.
Tokens owned(std::initializer_list<Token> tokens) {
  Token* p = make_raw<Token>(tokens.size());
  std::uint32_t n = 0;
  for (const Token& t : tokens) p[n++] = t;
  return Tokens(p, n);
}

}  // namespace

FieldInfo FieldInfo::new_for_field(const Field& field, std::uint32_t index) {
  FieldInfo info;
  info.accessor = field.named() ? owned({field.name.token()}) : owned({lit_int(index)});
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
  return owned({field->name.token(), punct_token(':')});
}

Tokens FieldInfo::getter() const {
  if (is_named()) return owned({field->name.token()});
  return owned({suffixed_ident("field", index, field->span.first).token()});
}

Str FieldInfo::getter_doc_name() const {
  if (!is_named()) return StrBuf().add("tuple struct field #").add_uint(index).str();
  const Ident& name = field->name;
  return cat({"the unsized `", name.raw ? Str("r#") : Str(), name.text, "` field"});
}

Ident suffixed_ident(Str name, std::uint32_t n, SpanId span) {
  return Ident{StrBuf().add(name).add('_').add_uint(n).str(), false, span};
}

Tokens wrap_field_inits(const Vec<Tokens>& inits, const Fields& fields) {
  if (fields.kind == Fields::Kind::Unit)
    unreachable_abort("#[make_(var)ule] should have already checked that there are fields");
  std::uint32_t size = 2 + inits.len;  // the group, the inits and their commas
  for (const Tokens& init : inits) size += init.len;
  TokenBuf out;
  out.reserve(size);
  out.open(fields.kind == Fields::Kind::Named ? Delimiter::Brace : Delimiter::Parenthesis);
  join_into(out, inits);
  out.close();
  return out.view();
}

}  // namespace tessera
