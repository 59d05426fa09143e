// Variable-length fields of a #[make_varule] struct: how one field's declared
// type maps to the VarULE type stored in the companion (UnsizedField), and the
// code for the companion's tail that holds all of them (UnsizedFields).
#pragma once

#include <cstdint>

#include "macros/utils/field_info.h"
#include "syntax/diagnostics.h"
#include "syntax/syntax.h"
#include "syntax/tokens.h"

namespace tessera::make_varule {

// Messages returned by several classification rules.
extern const Str PATH_TYPE_IDENTITY_ERROR;
extern const Str PATH_TYPE_GENERICS_ERROR;

// Each classification returns true and fills `out`, or returns false and
// sets `why` to the message that says why the type is not a recognised
// variable-length type.

// The element kind of string or slice data.
struct OwnULETy {
  enum class Kind : std::uint8_t { Slice, Str };
  Kind kind = Kind::Str;
  const Type* elem = nullptr;  // Slice: the element type, borrowed from the item

  // `context` ("reference", "Cow", "Box") only appears in messages.
  static bool make(const Type& type, Str context, OwnULETy& out, Str& why);
  Tokens varule_ty() const;  // `[E]` or `str`
};

struct UnsizedFieldKind {
  enum class Kind : std::uint8_t { Cow, Tessera, VarTessera, Custom, Growable, Boxed, Ref };
  Kind kind = Kind::Cow;
  OwnULETy own;              // Cow, Growable, Boxed, Ref
  const Type* ty = nullptr;  // Tessera, VarTessera: the element type; Custom: the declared path type
  Ident custom;              // Custom: the VarULE type named by #[tessera::varule(..)]

  static bool make(const Type& type, const Ident& custom, UnsizedFieldKind& out, Str& why);

  Tokens varule_ty() const;                     // stored in the companion
  Tokens encodeable_ty() const;                 // whose EncodeAsVarULE writes the bytes
  Tokens encodeable_value(Tokens value) const;  // handed to that encoder
  bool has_zf() const;                          // borrowable back as the declared type
  // ule::field_check of the element type the stored form needs (`T: ULE` of
  // `[T]`, `T: AsULE` of `Tessera<'a, T>`, `T: VarULE` of `VarTessera<'a, T>`);
  // empty for `str` and custom types.
  Tokens element_check(Tokens generics) const;
};

struct UnsizedField {
  struct Encodeable {
    Tokens ty;
    Tokens value;
  };

  UnsizedFieldKind kind;
  FieldInfo field;
  // Built once by make(), as the generators use it several times each.
  Tokens varule_ty;  // kind.varule_ty()

  static bool make(const Field& field, std::uint32_t index, const Ident& custom, UnsizedField& out, Str& why);

  // The encodeable type and the encodeable value of `self.<accessor>`; only
  // the code past the runtime's tuples of unsized fields, or of sized ones,
  // names them, so they are built where asked for.
  Encodeable encodeable_tokens() const;
  // Writes `&self.<accessor>`: the field as declared, whose own
  // EncodeAsVarULE writes the stored type's bytes (the runtime's functions
  // infer it).
  void write_field_ref(TokenBuf& out) const;
  // `<Enc as tessera::ule::EncodeAsVarULE<VarTy>>::method(value, args)`.
  Tokens encode_func(Tokens method, Tokens args) const;
};

// All unsized fields of a struct, in declaration order; never empty. One field
// is the companion's tail itself; several share one MultiFieldsULE tail.
class UnsizedFields {
 public:
  // The most fields tessera::__derive's functions take as one tuple.
  static constexpr std::uint32_t kMaxMultiFields = 8;

  explicit UnsizedFields(Vec<UnsizedField> fields);

  const Vec<UnsizedField>& fields() const { return fields_; }

  Tokens varule_ty() const;
  Tokens varule_setter() const;
  Tokens varule_vis() const;
  Tokens varule_accessor() const;
  Tokens varule_validator() const;  // empty when the default check of the tail applies
  // `&A, &B`: the stored types of several fields, for the tuple that names
  // them in tessera::__derive's functions (a tuple cannot hold unsized types);
  // empty for one field or past the arity those take.
  Tokens multi_tys() const { return multi_tys_; }
  // encode_var_ule_len: the sized fields' size `size_const` plus the tail's
  // encoded length.
  Tokens encode_len(const Ident& size_const) const;
  // encode_var_ule_write when the sized fields' ULE values are the tuple
  // elements `sized_values`: the prefix, then the tail; empty past the arity
  // of the runtime's tuples of unsized fields.
  Tokens encode_all(const Ident& ule_name, Tokens sized_values) const;
  // Writes the tail into `dst`, after the sized fields were written.
  Tokens encode_write(Tokens dst) const;
  bool has_zf() const;
  // The initialisers of the unsized fields in TesseraFrom, after the sized ones.
  void write_zf_setters(ListWriter& field_inits) const;
  Tokens maybe_multi_getters() const;  // empty for one field

 private:
  bool single() const { return fields_.len == 1; }
  bool named() const { return fields_.front().field.is_named(); }
  Tokens build_multi_tys() const;
  Tokens build_field_refs() const;
  Vec<Tokens> length_exprs() const;

  Vec<UnsizedField> fields_;
  // Built once by the constructor; empty past the arity of the runtime's
  // tuples, and the types also for one field.
  Tokens multi_tys_;
  Tokens field_refs_;  // `&self.a, &self.b`, or `&self.a` for one field
};

}  // namespace tessera::make_varule
