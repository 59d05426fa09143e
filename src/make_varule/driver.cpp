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
  if (split.unsized.empty()) {
    // Report why the last field, the natural place for the tail, is not unsized.
    std::size_t last = fields.size() - 1;
    Classified<UnsizedField> field = UnsizedField::make(fields[last], last, custom[last]);
    if (field.ok()) internal_abort("the last field classified differently twice");
    return error_at(field.message(), fields[last].span);
  }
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

TokenStream lt_params_for(const std::optional<TokenStream>& lt) {
  if (!lt) return {};
  static const Template tpl("<#lt>");
  return tpl.expand({{"lt", *lt}});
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
  const std::vector<FieldInfo>& sized = split->sized;
  UnsizedFields unsized(std::move(split->unsized));

  Result<Item> companion = make_companion(input, ule_name, sized, unsized);
  if (!companion) return to_compile_error(companion.error());

  TokenStream varule_impl = varule::derive_impl(companion.value(), unsized.varule_validator());
  TokenStream encode_impls = make_encode_impl(sized, unsized, name, ule_name, lt_params_for(lt));
  TokenStream conversion_impl = make_zf_impl(sized, unsized, input.fields, name, ule_name, lt, input.span);
  OptionalImpls optional = make_optional_impls(name, ule_name, flags.value());

  return concat(to_tokens(input), to_tokens(companion.value()), getters_impl(ule_name, unsized),
                std::move(encode_impls), std::move(conversion_impl), std::move(varule_impl), std::move(optional.ord),
                std::move(optional.eq), std::move(optional.map), std::move(optional.serialize),
                std::move(optional.deserialize), std::move(optional.debug), std::move(optional.hash));
}

}  // namespace tessera::make_varule
