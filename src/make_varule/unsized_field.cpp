// Classification of one field's declared type as a variable-length field, and
// the per-kind type and value fragments that encode it.
#include <string>

#include "host/quote.h"
#include "src/make_varule/unsized.h"
#include "src/ule/ule.h"

namespace tessera::make_varule {

// Returned for a bare name other than `String`, and for a bracketed type whose name does not fit
// its arguments, such as `Cow<str>` without a lifetime.
const std::string_view PATH_TYPE_IDENTITY_ERROR =
    "Can only automatically detect corresponding VarULE types for path types that are Cow, Tessera, VarTessera, "
    "Box, String, or Vec";
const std::string_view PATH_TYPE_GENERICS_ERROR =
    "Can only automatically detect corresponding VarULE types for path types with at most one lifetime and at most "
    "one generic parameter. VarTesseraFormat\n            types are not currently supported";

namespace {

constexpr std::string_view kNotPathOrReference =
    "Can only automatically detect corresponding VarULE types for path and reference types";
constexpr std::string_view kMultiSegmentPath =
    "Can only automatically detect corresponding VarULE types for path types with a single path segment";
constexpr std::string_view kParenthesizedArgs =
    "Can only automatically detect corresponding VarULE types for path types with none or angle bracketed generics";
// This prefix and the next end in a space because OwnULETy::make appends the context word, giving
// "... inside a Cow".
constexpr std::string_view kNonStrPath =
    "Cannot automatically detect corresponding VarULE type for non-str path type inside a ";
constexpr std::string_view kNonSliceOrPath =
    "Cannot automatically detect corresponding VarULE type for non-slice/path type inside a ";

Message message(std::string_view text) { return Message{std::string(text)}; }

// Compares spelling only: `::str`, `std::str` and `str<T>` all fail, as does an alias of `str`.
bool is_plain_str(const TypePath& path) {
  return !path.leading_colon && path.segments.size() == 1 &&
         path.segments.front().args_kind == PathSegment::ArgsKind::None && path.segments.front().ident == "str";
}

UnsizedFieldKind kind_of_own(UnsizedFieldKind::Kind kind, OwnULETy own) {
  UnsizedFieldKind out;
  out.kind = kind;
  out.own = own;
  return out;
}

// Keeps the address of `elem`, so the syntax tree it belongs to must outlive the returned kind.
UnsizedFieldKind kind_of_elem(UnsizedFieldKind::Kind kind, const Type& elem) {
  UnsizedFieldKind out;
  out.kind = kind;
  out.ty = &elem;
  return out;
}

// Lets path_kind and UnsizedFieldKind::make wrap an OwnULETy::make result in one expression,
// passing a failure's message through unchanged.
Classified<UnsizedFieldKind> kind_of_own(UnsizedFieldKind::Kind kind, Classified<OwnULETy> own) {
  if (!own.ok()) return message(own.message());
  // `own.value()` is a plain OwnULETy, an exact match for the overload above, so this does not
  // recurse through Classified's implicit constructor.
  return kind_of_own(kind, own.value());
}

// `Name<'a, T>` or `Name<T>`: at most one lifetime and exactly one type argument.
struct AngleArgs {
  bool lifetime = false;
  const Type* type = nullptr;
};

// A second lifetime, a second type or an argument of another kind falls into the error branch.
// `Cow<'a, str>` yields lifetime = true and type `str`; `Vec<u8, A>` fails at `A`, because the
// type slot is already taken.
Classified<AngleArgs> angle_args(const PathSegment& segment) {
  AngleArgs out;
  for (const GenericArgument& arg : segment.args) {
    if (arg.kind == GenericArgument::Kind::Lifetime && !out.lifetime) {
      out.lifetime = true;
    } else if (arg.kind == GenericArgument::Kind::Type && out.type == nullptr) {
      if (!arg.type) internal_abort("type argument without a type node");
      out.type = arg.type.get();
    } else {
      return message(PATH_TYPE_GENERICS_ERROR);
    }
  }
  // Reached with no type for `Cow<'a>` or an empty `<>`. Past this check `type` is non-null, which
  // path_kind relies on when it dereferences it.
  if (out.type == nullptr) return message(PATH_TYPE_GENERICS_ERROR);
  return out;
}

Classified<UnsizedFieldKind> path_kind(const Type& type, std::optional<Ident> custom) {
  using K = UnsizedFieldKind::Kind;
  // The attribute is consulted before the path's shape, so a custom type may have several segments
  // or any generics, which the rules below would reject. Setting `ty` and `custom` together here
  // is what lets the Custom branches elsewhere dereference both unchecked.
  if (custom) {
    UnsizedFieldKind out = kind_of_elem(K::Custom, type);
    out.custom = std::move(custom);
    return out;
  }
  if (type.path.segments.size() != 1) return message(kMultiSegmentPath);
  const PathSegment& segment = type.path.segments.front();
  const Ident& name = segment.ident;
  switch (segment.args_kind) {
    case PathSegment::ArgsKind::None:
      // `String` is the one type recognised without arguments; its element kind is fixed, so there
      // is nothing to classify.
      if (name == "String") return kind_of_own(K::Growable, OwnULETy{OwnULETy::Kind::Str, nullptr});
      return message(PATH_TYPE_IDENTITY_ERROR);
    case PathSegment::ArgsKind::Parenthesized:
      return message(kParenthesizedArgs);
    case PathSegment::ArgsKind::AngleBracketed:
      break;
  }
  Classified<AngleArgs> args = angle_args(segment);
  if (!args.ok()) return message(args.message());
  // Refers to a node of the item's tree, not to anything inside the local `args`, so the returned
  // kind may keep its address.
  const Type& elem = *args.value().type;
  // The lifetime decides which names can match: `Tessera<T>` and `Vec<'a, u8>` both drop through
  // to the identity error at the end.
  if (args.value().lifetime) {
    if (name == "Tessera") return kind_of_elem(K::Tessera, elem);
    if (name == "VarTessera") return kind_of_elem(K::VarTessera, elem);
    if (name == "Cow") return kind_of_own(K::Cow, OwnULETy::make(elem, "Cow"));
  } else {
    // Unlike Box and Cow, Vec takes its argument directly as the slice element. `Vec<u16>` is
    // therefore classified as variable-length whatever its element is, and the element's ULE bound
    // is left to element_check. `Box<u16>` fails instead, since a box must hold `str` or a slice.
    if (name == "Vec") return kind_of_own(K::Growable, OwnULETy{OwnULETy::Kind::Slice, &elem});
    if (name == "Box") return kind_of_own(K::Boxed, OwnULETy::make(elem, "Box"));
  }
  return message(PATH_TYPE_IDENTITY_ERROR);
}

const char* kind_name(UnsizedFieldKind::Kind kind) {
  switch (kind) {
    case UnsizedFieldKind::Kind::Cow:
      return "Cow";
    case UnsizedFieldKind::Kind::Tessera:
      return "Tessera";
    case UnsizedFieldKind::Kind::VarTessera:
      return "VarTessera";
    case UnsizedFieldKind::Kind::Custom:
      return "Custom";
    case UnsizedFieldKind::Kind::Growable:
      return "Growable";
    case UnsizedFieldKind::Kind::Boxed:
      return "Boxed";
    case UnsizedFieldKind::Kind::Ref:
      return "Ref";
  }
  unreachable_abort("unknown unsized field kind");
}

}  // namespace

// Accepts what can stand behind a pointer as raw data: `str` or `[T]`. For `Cow<'a, [u8]>` the
// argument is the slice `[u8]` and `elem` points at its `u8` node, which the item still owns.
Classified<OwnULETy> OwnULETy::make(const Type& type, std::string_view context) {
  switch (type.kind) {
    case Type::Kind::Path:
      if (is_plain_str(type.path)) return OwnULETy{Kind::Str, nullptr};
      return message(std::string(kNonStrPath) + std::string(context));
    case Type::Kind::Slice:
      return OwnULETy{Kind::Slice, type.elem.get()};
    default:
      return message(std::string(kNonSliceOrPath) + std::string(context));
  }
}

// `Vec<u8>` and `&[u8]` both give `[u8]`. `elem` is null for Str, so that case has to return
// first.
TokenStream OwnULETy::varule_ty() const {
  if (kind == Kind::Str) return {make_ident("str")};
  return {group(Delimiter::Bracket, elem->tokens)};
}

// A failure here is not yet an error for the user: split_fields in the driver treats such a field
// as sized, and the message surfaces only when no field is variable-length.
Classified<UnsizedFieldKind> UnsizedFieldKind::make(const Type& type, std::optional<Ident> custom) {
  switch (type.kind) {
    case Type::Kind::Path:
      return path_kind(type, std::move(custom));
    case Type::Kind::Reference:
      // Classifies what the reference points to, so `&'a str` and `&'a [u8]` pass while `&'a Foo`
      // is rejected.
      return kind_of_own(Kind::Ref, OwnULETy::make(*type.elem, "reference"));
    default:
      return message(kNotPathOrReference);
  }
}

// The declared lifetime is dropped, since the companion has none: `Tessera<'a, T>` becomes
// `tessera::TesseraSlice<T>`, and `Cow<'a, str>` becomes `str`.
TokenStream UnsizedFieldKind::varule_ty() const {
  switch (kind) {
    case Kind::Cow:
    case Kind::Growable:
    case Kind::Boxed:
    case Kind::Ref:
      return own.varule_ty();
    case Kind::Tessera: {
      static const Template tpl("tessera::TesseraSlice<#elem>");
      return tpl.expand({{"elem", *ty}});
    }
    case Kind::VarTessera: {
      static const Template tpl("tessera::VarTesseraSlice<#elem>");
      return tpl.expand({{"elem", *ty}});
    }
    case Kind::Custom:
      return {custom->token()};
  }
  unreachable_abort("unknown unsized field kind");
}

// A custom field is encoded by its declared type, which must implement EncodeAsVarULE for the
// named companion. For the other kinds the stored type acts as its own encoder, as in `<str as
// EncodeAsVarULE<str>>`.
TokenStream UnsizedFieldKind::encodeable_ty() const {
  if (kind == Kind::Custom) return ty->tokens;
  return varule_ty();
}

// Must agree with encodeable_ty, whose encoder receives this reference. `&*self.name` goes through
// the String, Vec, Box, Cow or reference to the data behind it, so a String yields `&str`; a
// custom value is borrowed as it is, because its declared type does the encoding.
TokenStream UnsizedFieldKind::encodeable_value(const TokenStream& value) const {
  if (kind == Kind::Custom) {
    static const Template tpl("&#value");
    return tpl.expand({{"value", value}});
  }
  static const Template tpl("&*#value");
  return tpl.expand({{"value", value}});
}

TokenStream UnsizedFieldKind::element_check(const TokenStream& generics) const {
  switch (kind) {
    case Kind::Cow:
    case Kind::Growable:
    case Kind::Boxed:
    case Kind::Ref:
      // `str` has no element to check and a null `elem`, so this return also guards the
      // dereference below.
      if (own.kind != OwnULETy::Kind::Slice) return {};
      return ule::field_check(own.elem->tokens, ule::FieldTrait::ULE, generics);
    case Kind::Tessera:
      return ule::field_check(ty->tokens, ule::FieldTrait::AsULE, generics);
    case Kind::VarTessera:
      return ule::field_check(ty->tokens, ule::FieldTrait::VarULE, generics);
    case Kind::Custom:
      return {};
  }
  unreachable_abort("unknown unsized field kind");
}

// Growable and Boxed fields own their data and so cannot borrow from the companion's bytes; one
// such field is enough to leave out the borrowing conversion.
bool UnsizedFieldKind::has_zf() const { return kind != Kind::Growable && kind != Kind::Boxed; }

// The result points into `field`, through the kind's element type and through FieldInfo, so the
// field must stay in place while the result is used. The message carries no span; the caller adds
// one when it reports it.
Classified<UnsizedField> UnsizedField::make(const Field& field, std::size_t index, std::optional<Ident> custom) {
  Classified<UnsizedFieldKind> kind = UnsizedFieldKind::make(field.ty, std::move(custom));
  if (!kind.ok()) return message(kind.message());
  return UnsizedField{std::move(kind).value(), FieldInfo::new_for_field(field, index)};
}

std::pair<TokenStream, TokenStream> UnsizedField::encodeable_tokens() const {
  static const Template tpl("self.#accessor");
  TokenStream value = tpl.expand({{"accessor", field.accessor}});
  return {kind.encodeable_ty(), kind.encodeable_value(value)};
}

// For a String field with accessor `name` this gives `<str as
// tessera::ule::EncodeAsVarULE<str>>::method(&*self.name, args)`. The value always comes first, so
// `args` holds just what follows it; empty `args` leave a trailing comma, which Rust accepts.
TokenStream UnsizedField::encode_func(TokenStream method, TokenStream args) const {
  static const Template tpl(R"(
      <#encodeable_ty as tessera::ule::EncodeAsVarULE<#varule_ty>>::#method(#encodeable_value, #args)
  )");
  auto [encodeable_ty, encodeable_value] = encodeable_tokens();
  return tpl.expand({{"encodeable_ty", encodeable_ty},
                     {"varule_ty", kind.varule_ty()},
                     {"method", std::move(method)},
                     {"encodeable_value", encodeable_value},
                     {"args", std::move(args)}});
}

std::ostream& operator<<(std::ostream& os, const OwnULETy& ty) {
  if (ty.kind == OwnULETy::Kind::Str) return os << "Str";
  return os << "Slice(" << to_string(ty.elem->tokens) << ")";
}

// Prints the classification for debugging, for example `Cow(Str)` or `Growable(Slice(u8))`.
std::ostream& operator<<(std::ostream& os, const UnsizedFieldKind& kind) {
  os << kind_name(kind.kind) << "(";
  switch (kind.kind) {
    case UnsizedFieldKind::Kind::Tessera:
    case UnsizedFieldKind::Kind::VarTessera:
      os << to_string(kind.ty->tokens);
      break;
    case UnsizedFieldKind::Kind::Custom:
      os << to_string(kind.ty->tokens) << ", " << kind.custom->text;
      break;
    // Cow, Growable, Boxed and Ref keep their data in `own`; the cases above leave it at its
    // default and print `ty` instead.
    default:
      os << kind.own;
  }
  return os << ")";
}

std::ostream& operator<<(std::ostream& os, const UnsizedField& field) {
  return os << "UnsizedField { kind: " << field.kind
            << ", field: FieldInfo { accessor: " << to_string(field.field.accessor) << ", index: " << field.field.index
            << " } }";
}

}  // namespace tessera::make_varule
