// Variable-length fields of a #[make_varule] struct: how one field's declared
// type maps to the VarULE type stored in the companion (UnsizedField), and the
// code for the companion's tail that holds all of them (UnsizedFields).
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/diagnostics.h"
#include "host/syntax.h"
#include "host/tokens.h"
#include "src/utils/field_info.h"

namespace tessera::make_varule {

// Messages returned by several classification rules.
extern const std::string_view PATH_TYPE_IDENTITY_ERROR;
extern const std::string_view PATH_TYPE_GENERICS_ERROR;

// Why a field type is not a recognised variable-length type.
struct Message {
  std::string text;
};

// A classification: the value, or the message that says why it failed.
template <class T>
class [[nodiscard]] Classified {
 public:
  Classified(T value) : value_(std::move(value)) {}              // NOLINT: implicit by design
  Classified(Message message) : message_(std::move(message)) {}  // NOLINT

  bool ok() const { return value_.has_value(); }
  T& value() & { return value_.value(); }
  const T& value() const& { return value_.value(); }
  T&& value() && { return std::move(value_).value(); }
  const std::string& message() const { return message_.text; }

 private:
  // Like Result: no std::variant, which costs compile time.
  std::optional<T> value_;
  Message message_;
};

// The element kind of string or slice data.
struct OwnULETy {
  enum class Kind { Slice, Str };
  Kind kind = Kind::Str;
  const Type* elem = nullptr;  // Slice: the element type, borrowed from the item

  // `context` ("reference", "Cow", "Box") only appears in messages.
  static Classified<OwnULETy> make(const Type& type, std::string_view context);
  TokenStream varule_ty() const;  // `[E]` or `str`
};

struct UnsizedFieldKind {
  enum class Kind { Cow, Tessera, VarTessera, Custom, Growable, Boxed, Ref };
  Kind kind = Kind::Cow;
  OwnULETy own;                 // Cow, Growable, Boxed, Ref
  const Type* ty = nullptr;     // Tessera, VarTessera: the element type; Custom: the declared path type
  std::optional<Ident> custom;  // Custom: the VarULE type named by #[tessera::varule(..)]

  static Classified<UnsizedFieldKind> make(const Type& type, std::optional<Ident> custom);

  TokenStream varule_ty() const;                                 // stored in the companion
  TokenStream encodeable_ty() const;                             // whose EncodeAsVarULE writes the bytes
  TokenStream encodeable_value(const TokenStream& value) const;  // handed to that encoder
  bool has_zf() const;                                           // borrowable back as the declared type
  // ule::field_check of the element type the stored form needs (`T: ULE` of
  // `[T]`, `T: AsULE` of `Tessera<'a, T>`, `T: VarULE` of `VarTessera<'a, T>`);
  // empty for `str` and custom types.
  TokenStream element_check(const TokenStream& generics) const;
};

struct UnsizedField {
  UnsizedFieldKind kind;
  FieldInfo field;

  static Classified<UnsizedField> make(const Field& field, std::size_t index, std::optional<Ident> custom);

  // The encodeable type and the encodeable value of `self.<accessor>`.
  std::pair<TokenStream, TokenStream> encodeable_tokens() const;
  // `<Enc as tessera::ule::EncodeAsVarULE<VarTy>>::method(value, args)`.
  TokenStream encode_func(TokenStream method, TokenStream args) const;
};

std::ostream& operator<<(std::ostream& os, const OwnULETy& ty);
std::ostream& operator<<(std::ostream& os, const UnsizedFieldKind& kind);
std::ostream& operator<<(std::ostream& os, const UnsizedField& field);

// All unsized fields of a struct, in declaration order; never empty. One field
// is the companion's tail itself; several share one MultiFieldsULE tail.
class UnsizedFields {
 public:
  // The most fields tessera::__derive's functions take as one tuple.
  static constexpr std::size_t kMaxMultiFields = 8;

  explicit UnsizedFields(std::vector<UnsizedField> fields);

  const std::vector<UnsizedField>& fields() const { return fields_; }

  TokenStream varule_ty() const;
  TokenStream varule_setter() const;
  TokenStream varule_vis() const;
  TokenStream varule_accessor() const;
  std::optional<TokenStream> varule_validator() const;
  // `&A, &B`: the stored types of several fields, for the tuple that names
  // them in tessera::__derive's functions (a tuple cannot hold unsized types);
  // none for one field or past the arity those take.
  std::optional<TokenStream> multi_tys() const;
  TokenStream encode_len() const;
  TokenStream encode_write(const TokenStream& dst) const;
  bool has_zf() const;
  void push_zf_setters(const TokenStream& lt, std::vector<TokenStream>& field_inits) const;
  std::optional<TokenStream> maybe_multi_getters() const;

 private:
  bool single() const { return fields_.size() == 1; }
  bool named() const { return fields_.front().field.is_named(); }
  std::vector<TokenStream> length_exprs() const;
  TokenStream encodeable_values_tuple() const;

  std::vector<UnsizedField> fields_;
};

}  // namespace tessera::make_varule
