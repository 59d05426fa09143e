/*
 * Strips the `tessera::` helper attributes from an item or a field and turns them into flags or an
 * optional name. Both entry points work by elimination: the helpers are moved out of the caller's
 * list, the lists with known names are pulled from those, and whatever is left over is an error.
 * The caller's list therefore loses its helpers even when the result is an error.
 */
#include "src/utils/attrs.h"

#include <string>

#include "src/utils/repr.h"

namespace tessera {
namespace {

// `tessera::x`, with or without a leading `::`; longer paths are not ours.
bool is_tessera_attribute(const Attribute& attr) {
  return attr.path.segments.size() == 2 && attr.path.segments[0] == "tessera";
}

std::string display(const Ident& ident) { return ident.raw ? "r#" + ident.text : ident.text.str(); }

std::string macro_name(bool is_var) { return is_var ? "make_varule" : "make_ule"; }

Error unknown_derive(bool is_var, std::string_view list, const Ident& ident) {
  // For `Clone` in a make_ule `skip_derive` list the text ends in `#[make_ule]:
  // #[tessera::skip_derive(Clone)]`, and the span is that of the identifier alone.
  return Error{"Found unknown derive attribute for #[" + macro_name(is_var) + "]: #[tessera::" + std::string(list) +
                   "(" + display(ident) + ")]",
               SpanRange::of(ident.span)};
}

// Sets the flag that `ident` names in a `derive` list; false for an unknown name.
bool set_derive_flag(TesseraAttrs& flags, const Ident& ident) {
  // Flags are only ever switched on, so naming the same derive twice has the same effect as naming
  // it once.
  if (ident == "Serialize") {
    flags.serialize = true;
  } else if (ident == "Deserialize") {
    flags.deserialize = true;
  } else if (ident == "Debug") {
    flags.debug = true;
  } else if (ident == "Hash") {
    flags.hash = true;
  } else {
    return false;
  }
  return true;
}

// Sets the flag that `ident` names in a `skip_derive` list; false for an unknown name.
bool set_skip_flag(TesseraAttrs& flags, const Ident& ident) {
  if (ident == "TesseraMapKV") {
    flags.skip_kv = true;
  } else if (ident == "Ord") {
    flags.skip_ord = true;
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::vector<Attribute> extract_tessera_attributes(std::vector<Attribute>& attrs) {
  std::vector<Attribute> taken;
  std::vector<Attribute> kept;
  for (Attribute& attr : attrs) (is_tessera_attribute(attr) ? taken : kept).push_back(std::move(attr));
  attrs = std::move(kept);
  return taken;
}

Result<std::vector<Ident>> extract_parenthetical_tessera_attrs(std::vector<Attribute>& attrs, std::string_view name) {
  std::vector<Ident> idents;
  std::optional<Error> error;  // the last malformed list wins
  std::vector<Attribute> kept;
  for (Attribute& attr : attrs) {
    // The length test comes first because `segments[1]` does not exist on a one-segment path; such
    // attributes are kept.
    if (attr.path.segments.size() < 2 || !(attr.path.segments[1] == name)) {
      kept.push_back(std::move(attr));
      continue;
    }
    Result<IdentListAttribute> list = IdentListAttribute::parse(attr);
    if (list) {
      // Lists of the same name are merged: `derive(Debug)` followed by `derive(Hash)` gives Debug,
      // Hash.
      for (Ident& ident : list->idents) idents.push_back(std::move(ident));
    } else {
      error =
          Error{"#[tessera::" + std::string(name) + "(..)] takes in a comma separated list of identifiers", attr.span};
    }
  }
  // Done before the error return, since the loop has moved the elements out of `attrs`. A
  // malformed list is dropped from it as well.
  attrs = std::move(kept);
  if (error) return std::move(*error);
  return idents;
}

Result<TesseraAttrs> extract_attributes_common(std::vector<Attribute>& attrs, SpanRange span, bool is_var) {
  std::vector<Attribute> helpers = extract_tessera_attributes(attrs);

  Result<std::vector<Ident>> derives = extract_parenthetical_tessera_attrs(helpers, "derive");
  if (!derives) return derives.take_error();
  Result<std::vector<Ident>> skips = extract_parenthetical_tessera_attrs(helpers, "skip_derive");
  if (!skips) return skips.take_error();

  // Both known names have been taken out by now, so what remains has some other second segment,
  // for example `tessera::varule` on an item.
  if (!helpers.empty()) {
    return Error{"Found unknown or duplicate attribute for #[" + macro_name(is_var) + "]", helpers.front().span};
  }

  TesseraAttrs flags;
  for (const Ident& ident : *derives) {
    if (!set_derive_flag(flags, ident)) return unknown_derive(is_var, "derive", ident);
  }
  for (const Ident& ident : *skips) {
    if (!set_skip_flag(flags, ident)) return unknown_derive(is_var, "skip_derive", ident);
  }

  // The flags no longer tell which identifier set them, so the error points at the span passed in.
  if ((flags.serialize || flags.deserialize) && !is_var) {
    return Error{"#[make_ule] does not support #[tessera::derive(Serialize, Deserialize)]", span};
  }
  return flags;
}

Result<std::optional<Ident>> extract_field_attributes(std::vector<Attribute>& attrs) {
  std::vector<Attribute> helpers = extract_tessera_attributes(attrs);

  Result<std::vector<Ident>> names = extract_parenthetical_tessera_attrs(helpers, "varule");
  if (!names) return names.take_error();
  // Counts identifiers, not attributes: `varule(A, B)` and two separate `varule` attributes both
  // give 2, and the error points at the second name.
  if (names->size() > 1) {
    return Error{"Found multiple #[tessera::varule()] on one field", SpanRange::of((*names)[1].span)};
  }
  if (!helpers.empty()) {
    return Error{"Found unusable #[tessera::] attrs on field, only #[tessera::varule()] supported",
                 helpers.front().span};
  }
  if (names->empty()) return std::optional<Ident>{};
  return std::optional<Ident>{std::move((*names)[0])};
}

}  // namespace tessera
