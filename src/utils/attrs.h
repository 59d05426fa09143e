// The #[tessera::...] helper attributes: found, removed from the item in
// place, checked, and turned into flags or a field's custom VarULE name.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "host/diagnostics.h"
#include "host/syntax.h"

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
std::vector<Attribute> extract_tessera_attributes(std::vector<Attribute>& attrs);

// Removes the `tessera::<name>(...)` attributes from `attrs` (helper attributes)
// and returns all their identifiers in order.
Result<std::vector<Ident>> extract_parenthetical_tessera_attrs(std::vector<Attribute>& attrs, std::string_view name);

// The item's flags; `is_var` selects the make_varule wording and rules.
Result<TesseraAttrs> extract_attributes_common(std::vector<Attribute>& attrs, SpanRange span, bool is_var);

// A make_varule field's optional `#[tessera::varule(Name)]`.
Result<std::optional<Ident>> extract_field_attributes(std::vector<Attribute>& attrs);

}  // namespace tessera
