/*
 * Splits the two-segment `tessera::x` attributes off an item's or a field's list, then lets each
 * supported name claim its share of that helper list; a helper nobody claims becomes an error. For
 * an item, the claimed identifiers turn into flags; for a field, into at most one name. Errors are
 * returned as pointers, with null for success. The caller's list has already lost its helpers by
 * the time a later step fails.
 */
#include "macros/utils/attrs.h"

#include "macros/utils/repr.h"

namespace tessera {
namespace {

// `tessera::x`, with or without a leading `::`; longer paths are not ours.
bool is_tessera_attribute(const Attribute& attr) {
  return attr.path.segments.size() == 2 && attr.path.segments[0] == "tessera";
}

// The text is held without its `r#`, so the prefix is put back for the message to show the name as
// it was written.
Str display(const Ident& ident) { return ident.raw ? cat({"r#", ident.text}) : ident.text; }

Str macro_name(bool is_var) { return is_var ? Str("make_varule") : Str("make_ule"); }

const Error* unknown_derive(bool is_var, Str list, const Ident& ident) {
  return error_at(cat({"Found unknown derive attribute for #[", macro_name(is_var), "]: #[tessera::", list, "(",
                       display(ident), ")]"}),
                  SpanRange::of(ident.span));
}

// Sets the flag that `ident` names in a `derive` list; false for an unknown name.
bool set_derive_flag(TesseraAttrs& flags, const Ident& ident) {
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

Vec<Attribute> extract_tessera_attributes(Vec<Attribute>& attrs) {
  Vec<Attribute> taken;
  Vec<Attribute> kept;
  for (const Attribute& attr : attrs) (is_tessera_attribute(attr) ? taken : kept).push(attr);
  // The list is replaced, not compacted, so copies of it stay as they were.
  if (!taken.empty()) attrs = kept;
  return taken;
}

// Compares only the second path segment, so `attrs` should already be filtered by
// extract_tessera_attributes. A matching attribute is removed even when its list is malformed, and
// the lists after it are still read, so `out` may have grown when an error comes back.
const Error* extract_parenthetical_tessera_attrs(Vec<Attribute>& attrs, Str name, Vec<Ident>& out) {
  const Error* error = nullptr;  // the last malformed list wins
  Vec<Attribute> kept;
  for (const Attribute& attr : attrs) {
    if (attr.path.segments.size() < 2 || !(attr.path.segments[1] == name)) {
      kept.push(attr);
      continue;
    }
    IdentListAttribute list;
    // A null result means the list parsed. The parser's own error is dropped for one that names
    // the attribute.
    if (!IdentListAttribute::parse(attr, list)) {
      for (const Ident& ident : list.idents) out.push(ident);
    } else {
      error = error_at(cat({"#[tessera::", name, "(..)] takes in a comma separated list of identifiers"}), attr.span);
    }
  }
  attrs = kept;
  return error;
}

const Error* extract_attributes_common(Vec<Attribute>& attrs, SpanRange span, bool is_var, TesseraAttrs& out) {
  Vec<Attribute> helpers = extract_tessera_attributes(attrs);

  Vec<Ident> derives;
  if (const Error* error = extract_parenthetical_tessera_attrs(helpers, "derive", derives)) return error;
  Vec<Ident> skips;
  if (const Error* error = extract_parenthetical_tessera_attrs(helpers, "skip_derive", skips)) return error;

  // The two calls above took out every `derive` and `skip_derive`, so what remains has another
  // name; the span is that of the first one in source order.
  if (!helpers.empty()) {
    return error_at(cat({"Found unknown or duplicate attribute for #[", macro_name(is_var), "]"}),
                    helpers.front().span);
  }

  // Setting a flag twice changes nothing, so `derive(Debug, Debug)` and two separate `derive`
  // lists naming Debug are both accepted.
  TesseraAttrs flags;
  for (const Ident& ident : derives) {
    if (!set_derive_flag(flags, ident)) return unknown_derive(is_var, "derive", ident);
  }
  for (const Ident& ident : skips) {
    if (!set_skip_flag(flags, ident)) return unknown_derive(is_var, "skip_derive", ident);
  }

  if ((flags.serialize || flags.deserialize) && !is_var) {
    return error_at("#[make_ule] does not support #[tessera::derive(Serialize, Deserialize)]", span);
  }
  // Written last, so each error return above leaves the caller's flags as they were.
  out = flags;
  return nullptr;
}

const Error* extract_field_attributes(Vec<Attribute>& attrs, Ident& out) {
  out = Ident{};
  if (attrs.empty()) return nullptr;  // most fields
  Vec<Attribute> helpers = extract_tessera_attributes(attrs);

  Vec<Ident> names;
  if (const Error* error = extract_parenthetical_tessera_attrs(helpers, "varule", names)) return error;
  // This counts identifiers, not attributes: `varule(A, B)` is refused just like `varule(A)`
  // followed by `varule(B)`, with the error placed at `B`.
  if (names.size() > 1) {
    return error_at("Found multiple #[tessera::varule()] on one field", SpanRange::of(names[1].span));
  }
  if (!helpers.empty()) {
    return error_at("Found unusable #[tessera::] attrs on field, only #[tessera::varule()] supported",
                    helpers.front().span);
  }
  if (!names.empty()) out = names[0];
  return nullptr;
}

}  // namespace tessera
