// #[make_varule(FooULE)]: checks the struct, splits its fields into sized and
// unsized ones, builds the dynamically sized companion and concatenates every
// implementation that links the two types.
#include <optional>
#include <string>
#include <vector>

#include "host/parse.h"
#include "host/print.h"
#include "host/quote.h"
#include "src/make_varule/impls.h"
#include "src/make_varule/make_varule.h"
#include "src/make_varule/unsized.h"
#include "src/ule/ule.h"
#include "src/utils/attrs.h"
#include "src/utils/cfg.h"
#include "src/utils/field_info.h"
#include "src/utils/repr.h"
#include "src/varule/varule.h"

namespace tessera::make_varule {
namespace {

constexpr std::string_view kGenericsError =
    "#[make_varule] must be applied to a struct without any type or const parameters and at most one lifetime";
constexpr std::string_view kLifetimeBoundsError = "#[make_varule] must be applied to a struct without lifetime bounds";
constexpr std::string_view kNotStructError = "#[make_varule] must be applied to a struct";
constexpr std::string_view kNoFieldsError = "#[make_varule] must be applied to a struct with at least one field";
constexpr std::string_view kTupleTailError =
    "#[make_varule] requires its unsized fields to be at the end for tuple structs";
constexpr std::string_view kFieldCfgError =
    "#[make_varule] cannot be applied to structs with #[cfg] on a field (or a #[cfg_attr] that can expand to it): "
    "the byte form must know every field; put the #[cfg] on the whole struct instead";
constexpr std::string_view kTailNameClashError =
    "#[make_varule] names the companion field holding several unsized fields `unsized_fields`; rename this field";

constexpr std::string_view kSizedLifetimeError =
    "#[make_varule] stores this field in its fixed-size form, which cannot borrow the struct's lifetime; "
    "if it is another #[make_varule] type `Bar<'a>`, add #[tessera::varule(BarULE)] to the field";

constexpr std::string_view kNoUnsizedFieldHint =
    "hint: no field of this struct is a variable-length type #[make_varule] recognises (`Cow<'a, str>`, "
    "`Vec<T>`, `String`, `Tessera<'a, T>`, ..., or a field marked #[tessera::varule(BarULE)]); a struct whose "
    "fields all have a fixed size takes #[make_ule(FooULE)] instead";

Error error_at(std::string_view message, SpanRange span) { return Error{std::string(message), span}; }

std::optional<Error> check_generic_params(const Generics& generics) {
  if (generics.type_params() > 0 || generics.const_params() > 0 || generics.lifetimes() > 1)
    return error_at(kGenericsError, generics.span);
  return std::nullopt;
}

const GenericParam* first_lifetime(const Generics& generics) {
  for (const GenericParam& param : generics.params)
    if (param.kind == GenericParam::Kind::Lifetime) return &param;
  return nullptr;
}

// One optional #[tessera::varule(Name)] per field, all read before any field is classified.
Result<std::vector<std::optional<Ident>>> read_custom_names(std::vector<Field>& fields) {
  std::vector<std::optional<Ident>> names;
  for (Field& field : fields) {
    Result<std::optional<Ident>> name = extract_field_attributes(field.attrs);
    if (!name) return name.take_error();
    names.push_back(std::move(name).value());
  }
  return names;
}

struct FieldSplit {
  std::vector<FieldInfo> sized;
  std::vector<UnsizedField> unsized;
};

// Every field is unsized when its type classifies as such, sized otherwise.
Result<FieldSplit> split_fields(const std::vector<Field>& fields, const std::vector<std::optional<Ident>>& custom) {
  FieldSplit split;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    Classified<UnsizedField> field = UnsizedField::make(fields[i], i, custom[i]);
    if (field.ok())
      split.unsized.push_back(std::move(field).value());
    else
      split.sized.push_back(FieldInfo::new_for_field(fields[i], i));
  }
  if (split.unsized.empty()) return split;  // reported by no_unsized_field_error
  const UnsizedField& first = split.unsized.front();
  if (first.field.index != fields.size() - split.unsized.size() && !first.field.is_named())
    return error_at(kTupleTailError, first.field.field->span);
  // With several unsized fields the companion declares `unsized_fields` beside
  // the sized fields, so a sized field of that name would be declared twice.
  if (split.unsized.size() > 1)
    for (const FieldInfo& sized : split.sized)
      if (sized.is_named() && *sized.field->name == "unsized_fields")
        return error_at(kTailNameClashError, sized.field->span);
  return split;
}

// A tuple, an array, or a one-segment path without arguments that names no
// variable-length type (`u16`, `Date`, not `str`, `Cow`, `Vec<'a, u8>`, `Box<u16>`).
bool looks_sized(const Type& ty) {
  if (ty.kind == Type::Kind::Tuple || ty.kind == Type::Kind::Array) return true;
  if (ty.kind != Type::Kind::Path || ty.path.segments.size() != 1) return false;
  const PathSegment& segment = ty.path.segments.front();
  if (segment.args_kind != PathSegment::ArgsKind::None) return false;
  for (std::string_view name : {"str", "Cow", "Tessera", "VarTessera", "Box", "Vec"})
    if (segment.ident == name) return false;
  return true;
}

// No field is unsized: why the last field, the natural place for the tail, is
// not, then the hint at the struct's name that such a struct takes #[make_ule].
TokenStream no_unsized_field_error(const Item& input, const std::vector<std::optional<Ident>>& custom) {
  const std::vector<Field>& fields = input.fields.fields;
  const std::size_t last = fields.size() - 1;
  Classified<UnsizedField> field = UnsizedField::make(fields[last], last, custom[last]);
  if (field.ok()) internal_abort("the last field classified differently twice");
  TokenStream error = to_compile_error(error_at(field.message(), fields[last].span));
  // The hint only where the last field looks like a fixed-size one, not like a
  // misspelt variable-length type (`Vec<u8, A>`, `Box<u32>`, `std::borrow::Cow<..>`).
  if (looks_sized(fields[last].ty))
    append(error, to_compile_error(error_at(kNoUnsizedFieldHint, SpanRange::of(input.name.span))));
  return error;
}

TokenStream doc_literal(const Ident& name) {
  return {lit_str("[`VarULE`](tessera::ule::VarULE) type for [`" + name.text + "`]. See [`" + name.text +
                  "`] for documentation.")};
}

// The sized fields' ULE forms, then the unsized tail.
std::vector<TokenStream> companion_field_decls(const std::vector<FieldInfo>& sized, const UnsizedFields& unsized) {
  std::vector<TokenStream> decls = ule::make_ule_fields(sized);
  static const Template tail_tpl("#tail_vis #tail_setter #tail_ty");
  decls.push_back(tail_tpl.expand({{"tail_vis", unsized.varule_vis()},
                                   {"tail_setter", unsized.varule_setter()},
                                   {"tail_ty", unsized.varule_ty()}}));
  return decls;
}

Result<Item> make_companion(const Item& input, const Ident& ule_name, const std::vector<FieldInfo>& sized,
                            const UnsizedFields& unsized) {
  static const Template tpl(R"(
      #[repr(#repr)]
      #[doc = #doc]
      #[allow(missing_docs)]
      #vis struct #ule_name #fields #semi
  )");
  TokenStream tokens = tpl.expand({{"repr", repr_for(input.fields)},
                                   {"doc", doc_literal(input.name)},
                                   {"vis", input.vis},
                                   {"ule_name", ule_name},
                                   {"fields", wrap_field_inits(companion_field_decls(sized, unsized), input.fields)},
                                   {"semi", semi_for(input.fields)}});
  return parse_item(tokens);
}

TokenStream getters_impl(const Ident& ule_name, const UnsizedFields& unsized) {
  std::optional<TokenStream> getters = unsized.maybe_multi_getters();
  if (!getters) return {};
  static const Template tpl("impl #ule_name { #getters }");
  return tpl.expand({{"ule_name", ule_name}, {"getters", *getters}});
}

// Whether `tokens` name the lifetime `'name` (a quote, then the identifier), at any depth.
bool names_lifetime(const TokenStream& tokens, const Ident& name) {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const TokenTree& tree = tokens[i];
    if (tree.is_group() && names_lifetime(tree.stream, name)) return true;
    if (tree.is_punct('\'') && i + 1 < tokens.size() && tokens[i + 1].is_ident(name.text)) return true;
  }
  return false;
}

TokenStream lt_params_for(const std::optional<TokenStream>& lt) {
  if (!lt) return {};
  static const Template tpl("<#lt>");
  return tpl.expand({{"lt", *lt}});
}

// One ule::field_check per type the companion stores or reads from.
TokenStream field_checks(const std::vector<FieldInfo>& sized, const UnsizedFields& unsized,
                         const TokenStream& lt_params) {
  std::vector<TokenStream> checks;
  for (const FieldInfo& f : sized)
    checks.push_back(ule::field_check(f.field->ty.tokens, ule::FieldTrait::AsULE, lt_params));
  for (const UnsizedField& f : unsized.fields()) checks.push_back(f.kind.element_check(lt_params));
  return ule::distinct_checks(checks);
}

}  // namespace

TokenStream make_varule_impl(Ident ule_name, Item input) {
  if (std::optional<Error> err = check_generic_params(input.generics)) return to_compile_error(*err);
  Result<TesseraAttrs> flags = extract_attributes_common(input.attrs, input.span, true);
  if (!flags) return to_compile_error(flags.error());

  std::optional<TokenStream> lt;
  if (const GenericParam* param = first_lifetime(input.generics)) {
    if (param->colon || !param->bounds.empty())
      return to_compile_error(error_at(kLifetimeBoundsError, input.generics.span));
    lt = param->lifetime;
  }
  const Ident& name = input.name;
  if (!input.is_struct()) return to_compile_error(error_at(kNotStructError, input.span));
  if (input.fields.empty()) return to_compile_error(error_at(kNoFieldsError, input.span));
  for (const Field& field : input.fields.fields) {
    if (std::optional<Error> err = find_member_cfg(field.attrs, kFieldCfgError)) return to_compile_error(*err);
  }

  Result<std::vector<std::optional<Ident>>> custom = read_custom_names(input.fields.fields);
  if (!custom) return to_compile_error(custom.error());
  Result<FieldSplit> split = split_fields(input.fields.fields, custom.value());
  if (!split) return to_compile_error(split.error());
  if (split->unsized.empty()) return no_unsized_field_error(input, custom.value());
  const std::vector<FieldInfo>& sized = split->sized;
  // The companion has no lifetime, so such a field type cannot be named in it.
  if (const GenericParam* param = first_lifetime(input.generics)) {
    for (const FieldInfo& f : sized)
      if (names_lifetime(f.field->ty.tokens, param->name))
        return concat(to_tokens(input), to_compile_error(error_at(kSizedLifetimeError, f.field->ty.span)));
  }
  UnsizedFields unsized(std::move(split->unsized));
  TokenStream checks = field_checks(sized, unsized, lt_params_for(lt));
  // A field type that can never be stored: its check reports it, and nothing
  // is emitted that would repeat the error.
  for (const FieldInfo& f : sized)
    if (ule::never_as_ule(f.field->ty)) return concat(to_tokens(input), std::move(checks));

  Result<Item> companion = make_companion(input, ule_name, sized, unsized);
  if (!companion) return to_compile_error(companion.error());

  TokenStream varule_impl = varule::derive_impl(companion.value(), unsized.varule_validator(), unsized.multi_tys());
  TokenStream encode_impls = make_encode_impl(sized, unsized, name, ule_name, lt_params_for(lt));
  TokenStream conversion_impl = make_zf_impl(sized, unsized, input.fields, name, ule_name, lt, input.span);
  OptionalImpls optional = make_optional_impls(name, ule_name, flags.value());

  return concat(to_tokens(input), std::move(checks), to_tokens(companion.value()), getters_impl(ule_name, unsized),
                std::move(encode_impls), std::move(conversion_impl), std::move(varule_impl), std::move(optional.ord),
                std::move(optional.eq), std::move(optional.map), std::move(optional.serialize),
                std::move(optional.deserialize), std::move(optional.debug), std::move(optional.hash));
}

}  // namespace tessera::make_varule
