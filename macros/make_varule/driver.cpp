// #[make_varule(FooULE)]: checks the struct, splits its fields into sized and
// unsized ones, builds the dynamically sized companion and concatenates every
// implementation that links the two types.
#include "macros/make_varule/impls.h"
#include "macros/make_varule/make_varule.h"
#include "macros/make_varule/unsized.h"
#include "macros/ule/ule.h"
#include "macros/utils/attrs.h"
#include "macros/utils/cfg.h"
#include "macros/utils/field_info.h"
#include "macros/utils/repr.h"
#include "macros/varule/varule.h"
#include "syntax/parse.h"
#include "syntax/print.h"
#include "syntax/quote.h"

namespace tessera::make_varule {
namespace {

constexpr Str kGenericsError =
    "#[make_varule] must be applied to a struct without any type or const parameters and at most one lifetime";
constexpr Str kLifetimeBoundsError = "#[make_varule] must be applied to a struct without lifetime bounds";
constexpr Str kNotStructError = "#[make_varule] must be applied to a struct";
constexpr Str kNoFieldsError = "#[make_varule] must be applied to a struct with at least one field";
constexpr Str kTupleTailError = "#[make_varule] requires its unsized fields to be at the end for tuple structs";
constexpr Str kFieldCfgError =
    "#[make_varule] cannot be applied to structs with #[cfg] on a field (or a #[cfg_attr] that can expand to it): "
    "the byte form must know every field; put the #[cfg] on the whole struct instead";
constexpr Str kTailNameClashError =
    "#[make_varule] names the companion field holding several unsized fields `unsized_fields`; rename this field";

constexpr Str kSizedLifetimeError =
    "#[make_varule] stores this field in its fixed-size form, which cannot borrow the struct's lifetime; "
    "if it is another #[make_varule] type `Bar<'a>`, add #[tessera::varule(BarULE)] to the field";

constexpr Str kNoUnsizedFieldHint =
    "hint: no field of this struct is a variable-length type #[make_varule] recognises (`Cow<'a, str>`, "
    "`Vec<T>`, `String`, `Tessera<'a, T>`, ..., or a field marked #[tessera::varule(BarULE)]); a struct whose "
    "fields all have a fixed size takes #[make_ule(FooULE)] instead";

// Tokens the output has room for from the start: more than the expansion of
// a struct of a few fields, so that it is seldom moved while it grows, and
// still one standard arena block (64 KiB), which the arena keeps for the
// next expansion instead of returning it to the allocator.
constexpr std::uint32_t kOutputReserve = 2000;

const Error* check_generic_params(const Generics& generics) {
  if (generics.type_params() > 0 || generics.const_params() > 0 || generics.lifetimes() > 1)
    return error_at(kGenericsError, generics.span);
  return nullptr;
}

const GenericParam* first_lifetime(const Generics& generics) {
  for (const GenericParam& param : generics.params)
    if (param.kind == GenericParam::Kind::Lifetime) return &param;
  return nullptr;
}

// One optional #[tessera::varule(Name)] per field, all read before any field is classified.
const Error* read_custom_names(Vec<Field>& fields, Vec<Ident>& names) {
  for (Field& field : fields) {
    Ident name;
    if (const Error* err = extract_field_attributes(field.attrs, name)) return err;
    names.push(name);
  }
  return nullptr;
}

struct FieldSplit {
  Vec<FieldInfo> sized;
  Vec<UnsizedField> unsized;
};

// Every field is unsized when its type classifies as such, sized otherwise.
const Error* split_fields(const Vec<Field>& fields, const Vec<Ident>& custom, FieldSplit& split) {
  for (std::uint32_t i = 0; i < fields.size(); ++i) {
    UnsizedField field;
    Str why;
    if (UnsizedField::make(fields[i], i, custom[i], field, why))
      split.unsized.push(field);
    else
      split.sized.push(FieldInfo::new_for_field(fields[i], i));
  }
  if (split.unsized.empty()) return nullptr;  // reported by no_unsized_field_error
  const UnsizedField& first = split.unsized.front();
  if (first.field.index != fields.size() - split.unsized.size() && !first.field.is_named())
    return error_at(kTupleTailError, first.field.field->span);
  // With several unsized fields the companion declares `unsized_fields` beside
  // the sized fields, so a sized field of that name would be declared twice.
  if (split.unsized.size() > 1)
    for (const FieldInfo& sized : split.sized)
      if (sized.is_named() && sized.field->name == "unsized_fields")
        return error_at(kTailNameClashError, sized.field->span);
  return nullptr;
}

// A tuple, an array, or a one-segment path without arguments that names no
// variable-length type (`u16`, `Date`, not `str`, `Cow`, `Vec<'a, u8>`, `Box<u16>`).
bool looks_sized(const Type& ty) {
  if (ty.kind == Type::Kind::Tuple || ty.kind == Type::Kind::Array) return true;
  if (ty.kind != Type::Kind::Path || ty.path.segments.size() != 1) return false;
  const PathSegment& segment = ty.path.segments.front();
  if (segment.args_kind != PathSegment::ArgsKind::None) return false;
  const Str unsized_names[] = {"str", "Cow", "Tessera", "VarTessera", "Box", "Vec"};
  for (Str name : unsized_names)
    if (segment.ident == name) return false;
  return true;
}

// No field is unsized: why the last field, the natural place for the tail, is
// not, then the hint at the struct's name that such a struct takes #[make_ule].
Tokens no_unsized_field_error(const Item& input, const Vec<Ident>& custom) {
  const Vec<Field>& fields = input.fields.fields;
  const std::uint32_t last = fields.len - 1;
  UnsizedField field;
  Str why;
  if (UnsizedField::make(fields[last], last, custom[last], field, why))
    internal_abort("the last field classified differently twice");
  Tokens error = to_compile_error(*error_at(why, fields[last].span));
  // The hint only where the last field looks like a fixed-size one, not like a
  // misspelt variable-length type (`Vec<u8, A>`, `Box<u32>`, `std::borrow::Cow<..>`).
  if (looks_sized(fields[last].ty))
    error = concat({error, to_compile_error(*error_at(kNoUnsizedFieldHint, SpanRange::of(input.name.span)))});
  return error;
}

// The name needs no escapes in a string literal: the lexer and the wire
// decoder make identifiers of letters, digits, `_` and valid UTF-8 only.
Token doc_literal(const Ident& name) {
  return literal_token(cat({"\"[`VarULE`](tessera::ule::VarULE) type for [`", name.text, "`]. See [`", name.text,
                            "`] for documentation.\""}));
}

// The types of the companion's fields, slices of their declarations: the
// tokens the parser would read as their types.
struct CompanionTypes {
  Vec<Tokens> sized;
  Tokens tail;
};

// The companion's fields in the brackets of the struct's kind: the sized
// fields' ULE forms, then the unsized tail. The list is written in room of
// its final size, so the types are slices of it taken as it is written.
Tokens companion_fields(const Fields& input_fields, const Vec<FieldInfo>& sized, const UnsizedFields& unsized,
                        CompanionTypes& types) {
  static const Template tail_tpl("#tail_vis #tail_setter #tail_ty");
  const Tokens vis = unsized.varule_vis(), setter = unsized.varule_setter(), tail_ty = unsized.varule_ty();
  std::uint32_t size = 3 + vis.len + setter.len + tail_ty.len;  // the brackets, the tail and its comma
  for (const FieldInfo& f : sized) size += f.field->ty.tokens.len + f.field->vis.tokens.len + ule::kUleFieldExtraTokens;
  TokenBuf fields;
  fields.reserve(size);
  open_field_list(fields, input_fields);
  ListWriter decls(fields);
  types.sized.reserve(sized.size());
  for (const FieldInfo& f : sized) {
    const std::uint32_t start = ule::write_ule_field(f, decls.next());
    types.sized.push(Tokens(&fields[start], fields.size() - start));
  }
  const std::uint32_t tail_start = decls.next().size() + vis.len + setter.len;
  tail_tpl.expand_into(fields, {{"tail_vis", vis}, {"tail_setter", setter}, {"tail_ty", tail_ty}});
  types.tail = Tokens(&fields[tail_start], fields.size() - tail_start);
  fields.close();
  return fields.view();
}

void write_companion(const Item& input, const Ident& ule_name, const Vec<FieldInfo>& sized,
                     const UnsizedFields& unsized, CompanionTypes& types, TokenBuf& out) {
  static const Template tpl(R"(
      #[repr(#repr)]
      #[doc = #doc]
      #[allow(missing_docs)]
      #vis struct #ule_name #fields #semi
  )");
  tpl.expand_into(out, {{"repr", repr_for(input.fields)},
                        {"doc", doc_literal(input.name)},
                        {"vis", input.vis},
                        {"ule_name", ule_name},
                        {"fields", companion_fields(input.fields, sized, unsized, types)},
                        {"semi", semi_for(input.fields)}});
}

// A sized field type this long may be nested deep enough for its ULE form,
// one level deeper, to pass the parser's nesting limit (each level takes at
// least one token).
constexpr std::uint32_t kShallowTypeTokens = 128;

// Whether the VarULE derive can take the companion's parts instead of the
// parsed companion. The companion always parses and passes the derive's
// checks, except through nesting: it is the parsed item's own parts in the
// places they were parsed from, no type deeper than in the item but the sized
// ones, one level (see kShallowTypeTokens); a packed or transparent repr, no
// generics, at least the tail. Past the runtime's tuples the derive needs the
// parsed fields.
bool derive_from_parts(const Vec<FieldInfo>& sized) {
  if (sized.size() > ule::kMaxSizedFields) return false;
  for (const FieldInfo& f : sized)
    if (f.field->ty.tokens.len >= kShallowTypeTokens) return false;
  return true;
}

void getters_impl(const Ident& ule_name, const UnsizedFields& unsized, TokenBuf& out) {
  Tokens getters = unsized.maybe_multi_getters();
  if (getters.empty()) return;
  static const Template tpl("impl #ule_name { #getters }");
  tpl.expand_into(out, {{"ule_name", ule_name}, {"getters", getters}});
}

// Whether `tokens` name the lifetime `'name` (a quote, then the identifier), at any depth.
bool names_lifetime(Tokens tokens, const Ident& name) {
  // Flat tokens: the token after a quote is its neighbour in the same group
  // when it is an identifier (a group's end would be a Close).
  for (std::uint32_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].is_punct('\'') && i + 1 < tokens.size() && tokens[i + 1].is_ident(name.text)) return true;
  }
  return false;
}

Tokens lt_params_for(Tokens lt) {
  if (lt.empty()) return {};
  static const Template tpl("<#lt>");
  return tpl.expand({{"lt", lt}});
}

// One ule::field_check per type the companion stores or reads from.
Tokens field_checks(const Vec<FieldInfo>& sized, const UnsizedFields& unsized, Tokens lt_params) {
  Vec<Tokens> checks;
  for (const FieldInfo& f : sized) checks.push(ule::field_check(f.field->ty.tokens, ule::FieldTrait::AsULE, lt_params));
  for (const UnsizedField& f : unsized.fields()) checks.push(f.kind.element_check(lt_params));
  return ule::distinct_checks(checks);
}

}  // namespace

Tokens make_varule_impl(const Ident& ule_name, Item& input) {
  if (const Error* err = check_generic_params(input.generics)) return to_compile_error(*err);
  TesseraAttrs flags;
  if (const Error* err = extract_attributes_common(input.attrs, input.span, true, flags)) return to_compile_error(*err);

  Tokens lt;  // empty: the struct has no lifetime
  if (const GenericParam* param = first_lifetime(input.generics)) {
    if (param->colon || !param->bounds.empty())
      return to_compile_error(*error_at(kLifetimeBoundsError, input.generics.span));
    lt = param->lifetime;
  }
  const Ident& name = input.name;
  if (!input.is_struct()) return to_compile_error(*error_at(kNotStructError, input.span));
  if (input.fields.empty()) return to_compile_error(*error_at(kNoFieldsError, input.span));
  for (const Field& field : input.fields.fields) {
    if (const Error* err = find_member_cfg(field.attrs, kFieldCfgError)) return to_compile_error(*err);
  }

  Vec<Ident> custom;
  if (const Error* err = read_custom_names(input.fields.fields, custom)) return to_compile_error(*err);
  FieldSplit split;
  if (const Error* err = split_fields(input.fields.fields, custom, split)) return to_compile_error(*err);
  if (split.unsized.empty()) return no_unsized_field_error(input, custom);
  const Vec<FieldInfo>& sized = split.sized;
  // The companion has no lifetime, so such a field type cannot be named in it.
  if (const GenericParam* param = first_lifetime(input.generics)) {
    for (const FieldInfo& f : sized)
      if (names_lifetime(f.field->ty.tokens, param->name))
        return concat({to_tokens(input), to_compile_error(*error_at(kSizedLifetimeError, f.field->ty.span))});
  }
  UnsizedFields unsized(split.unsized);
  const Tokens lt_params = lt_params_for(lt);
  Tokens checks = field_checks(sized, unsized, lt_params);
  // A field type that can never be stored: its check reports it, and nothing
  // is emitted that would repeat the error.
  for (const FieldInfo& f : sized)
    if (ule::never_as_ule(f.field->ty)) return concat({to_tokens(input), checks});

  // Every part is written straight into the output, in this order.
  TokenBuf out;
  out.reserve(kOutputReserve);
  print(input, out);
  out.append(checks);
  const std::uint32_t companion_start = out.size();
  CompanionTypes companion_types;
  write_companion(input, ule_name, sized, unsized, companion_types, out);
  const bool from_parts = derive_from_parts(sized);
  Item companion;  // parsed only where the derive needs it
  if (!from_parts) {
    if (const Error* err = parse_item(out.view().slice(companion_start, out.size()), companion))
      return to_compile_error(*err);
  }
  getters_impl(ule_name, unsized, out);
  make_encode_impl(sized, unsized, name, ule_name, lt_params, out);
  make_zf_impl(sized, unsized, input.fields, name, ule_name, lt, input.span, out);
  if (from_parts) {
    varule::derive_impl_from_types(ule_name, companion_types.sized, companion_types.tail, unsized.varule_validator(),
                                   unsized.multi_tys(), out);
  } else {
    varule::derive_impl(companion, unsized.varule_validator(), unsized.multi_tys(), out);
  }
  make_optional_impls(name, ule_name, flags, out);
  return out.view();
}

}  // namespace tessera::make_varule
