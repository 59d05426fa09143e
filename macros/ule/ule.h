// derive(ULE), plus the per-field validators and companion field declarations
// that other generators reuse.
#pragma once

#include <cstdint>

#include "macros/utils/field_info.h"
#include "macros/utils/offsets.h"
#include "syntax/syntax.h"
#include "syntax/tokens.h"

namespace tessera::ule {

Tokens derive_impl(const Item& item);

// Validation of each field over `slice`: the code and the offset identifier
// just past the last field.
FieldOffsets generate_ule_validators(const Vec<FieldInfo>& fields, const Ident& slice);

// The most sized fields tessera::__derive::SizedFields takes as one tuple.
inline constexpr std::uint32_t kMaxSizedFields = 12;

// `A, B`: the fields' declared types, for a `(A, B)` tuple that
// tessera::__derive's functions validate or measure in one call. Sets
// `fits` to false (and returns nothing) when there are more than
// kMaxSizedFields (the code then goes field by field).
Tokens sized_fields_tuple(const Vec<Field>& fields, bool& fits);

// `#vis #setter <#ty as tessera::ule::AsULE>::ULE`: the field's declaration
// in a companion, appended to `out`. Returns where its type starts in `out`.
std::uint32_t write_ule_field(const FieldInfo& field, TokenBuf& out);
// Room for a declaration beyond its field's type and visibility: its name,
// the tokens around the type and a comma.
inline constexpr std::uint32_t kUleFieldExtraTokens = 16;

// The trait a field's type must implement for its place in a companion.
enum class FieldTrait : std::uint8_t { AsULE, ULE, VarULE };

// `const _: () = { trait _Check: tessera::ule::AsULE {} impl #generics _Check
// for #ty {} };` (or `ULE`, `VarULE`). rustc checks this impl before the
// companion that follows it and reports a missing implementation at `#ty`
// itself, so a field type without a byte form is first reported at that type.
// `generics` (`<'a>` or empty) declares the lifetimes `ty` may name.
Tokens field_check(Tokens ty, FieldTrait trait, Tokens generics = {});

// The checks in order, each written once: two fields of one type need one check.
Tokens distinct_checks(const Vec<Tokens>& checks);

// The tuples the runtime implements AsULE for, by their number of elements.
inline constexpr std::uint32_t kMinTupleArity = 2;
inline constexpr std::uint32_t kMaxTupleArity = 6;

// Whether no crate can implement AsULE for `ty`: a tuple of another number of
// elements, a slice, pointer, fn pointer, trait object, `impl Trait` or `!`
// (the runtime implements AsULE for none of these, and other crates may not).
bool never_as_ule(const Type& ty);

}  // namespace tessera::ule
