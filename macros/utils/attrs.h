// The #[tessera::...] helper attributes: found, removed from the item in
// place, checked, and turned into flags or a field's custom VarULE name.
#pragma once

#include "syntax/diagnostics.h"
#include "syntax/syntax.h"

namespace tessera {

struct TesseraAttrs {
  bool skip_kv = false;
  bool skip_ord = false;
  bool serialize = false;
  bool deserialize = false;
  bool debug = false;
  bool hash = false;
};

// Removes every two-segment `tessera::x` attribute from `attrs` and returns them in order.
Vec<Attribute> extract_tessera_attributes(Vec<Attribute>& attrs);

// Removes the `tessera::<name>(...)` attributes from `attrs` (helper attributes)
// and appends all their identifiers in order to `out`.
const Error* extract_parenthetical_tessera_attrs(Vec<Attribute>& attrs, Str name, Vec<Ident>& out);

// The item's flags; `is_var` selects the make_varule wording and rules.
const Error* extract_attributes_common(Vec<Attribute>& attrs, SpanRange span, bool is_var, TesseraAttrs& out);

// A make_varule field's optional `#[tessera::varule(Name)]` (absent: an empty Ident).
const Error* extract_field_attributes(Vec<Attribute>& attrs, Ident& out);

}  // namespace tessera
