// Classification of one field's declared type as a variable-length field, and
// the per-kind type and value fragments that encode it.
#include "macros/make_varule/unsized.h"
#include "macros/ule/ule.h"
#include "syntax/quote.h"

namespace tessera::make_varule {

const Str PATH_TYPE_IDENTITY_ERROR =
    "Can only automatically detect corresponding VarULE types for path types that are Cow, Tessera, VarTessera, "
    "Box, String, or Vec";
const Str PATH_TYPE_GENERICS_ERROR =
    "Can only automatically detect corresponding VarULE types for path types with at most one lifetime and at most "
    "one generic parameter. VarTesseraFormat\n            types are not currently supported";

namespace {

constexpr Str kNotPathOrReference =
    "Can only automatically detect corresponding VarULE types for path and reference types";
constexpr Str kMultiSegmentPath =
    "Can only automatically detect corresponding VarULE types for path types with a single path segment";
constexpr Str kParenthesizedArgs =
    "Can only automatically detect corresponding VarULE types for path types with none or angle bracketed generics";
// This prefix and the next end in a space because OwnULETy::make appends the context word, giving
// for example "inside a Box".
constexpr Str kNonStrPath = "Cannot automatically detect corresponding VarULE type for non-str path type inside a ";
constexpr Str kNonSliceOrPath =
    "Cannot automatically detect corresponding VarULE type for non-slice/path type inside a ";

// A failed classification: `text` says why.
bool message(Str& why, Str text) {
  // The result is false in every case, so a classification can fail with a single `return
  // message(...)`.
  why = text;
  return false;
}

// Matches the tokens only, since a macro cannot resolve names: `core::str`, `::str` and a type
// alias for `str` are all refused.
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

// Stores the address of `elem`, so the type must live in the parsed item and outlast the returned
// kind; never pass a temporary.
UnsizedFieldKind kind_of_elem(UnsizedFieldKind::Kind kind, const Type& elem) {
  UnsizedFieldKind out;
  out.kind = kind;
  out.ty = &elem;
  return out;
}

// Classifies the type inside a wrapper. On failure `out` keeps its earlier value and only `why` is
// set.
bool kind_of_own(UnsizedFieldKind::Kind kind, const Type& type, Str context, UnsizedFieldKind& out, Str& why) {
  OwnULETy own;
  if (!OwnULETy::make(type, context, own, why)) return false;
  out = kind_of_own(kind, own);
  return true;
}

// `Name<'a, T>` or `Name<T>`: at most one lifetime and exactly one type argument.
struct AngleArgs {
  bool lifetime = false;
  // Null doubles as "no type argument seen yet".
  const Type* type = nullptr;
};

bool angle_args(const PathSegment& segment, AngleArgs& out, Str& why) {
  // Each kind of argument is accepted once. `Cow<'a, str>` sets the lifetime and then the type; in
  // `VarTessera<'a, T, F>` the second type, `F`, falls through to the error, as would a second
  // lifetime or a const argument.
  for (const GenericArgument& arg : segment.args) {
    if (arg.kind == GenericArgument::Kind::Lifetime && !out.lifetime) {
      out.lifetime = true;
    } else if (arg.kind == GenericArgument::Kind::Type && out.type == nullptr) {
      if (!arg.type) internal_abort("type argument without a type node");
      out.type = arg.type;
    } else {
      return message(why, PATH_TYPE_GENERICS_ERROR);
    }
  }
  // Catches lists without a type, such as `Foo<'a>` or `Foo<>`, so callers may dereference `type`
  // after success.
  if (out.type == nullptr) return message(why, PATH_TYPE_GENERICS_ERROR);
  return true;
}

bool path_kind(const Type& type, const Ident& custom, UnsizedFieldKind& out, Str& why) {
  using K = UnsizedFieldKind::Kind;
  // Tested before any look at the path, so a field with a named VarULE type may have several
  // segments or arbitrary generics. The declared type is kept whole because it is the one that
  // encodes itself.
  if (custom.present()) {
    out = kind_of_elem(K::Custom, type);
    out.custom = custom;
    return true;
  }
  // Recognition goes by the bare name, so `std::borrow::Cow<'a, str>` is refused here.
  if (type.path.segments.size() != 1) return message(why, kMultiSegmentPath);
  const PathSegment& segment = type.path.segments.front();
  const Ident& name = segment.ident;
  switch (segment.args_kind) {
    case PathSegment::ArgsKind::None:
      if (name == "String") {
        out = kind_of_own(K::Growable, OwnULETy{OwnULETy::Kind::Str, nullptr});
        return true;
      }
      return message(why, PATH_TYPE_IDENTITY_ERROR);
    case PathSegment::ArgsKind::Parenthesized:
      return message(why, kParenthesizedArgs);
    case PathSegment::ArgsKind::AngleBracketed:
      break;
  }
  AngleArgs args;
  if (!angle_args(segment, args, why)) return false;
  const Type& elem = *args.type;
  // The lifetime decides which names are considered: the borrowing wrappers need one, while `Vec`
  // and `Box` must have none. `Cow<str>` and `Vec<'a, u8>` therefore both end at the identity
  // error below.
  if (args.lifetime) {
    if (name == "Tessera") {
      out = kind_of_elem(K::Tessera, elem);
      return true;
    }
    if (name == "VarTessera") {
      out = kind_of_elem(K::VarTessera, elem);
      return true;
    }
    if (name == "Cow") return kind_of_own(K::Cow, elem, "Cow", out, why);
  } else {
    if (name == "Vec") {
      // The argument of `Vec` is already the element, so `Vec<u8>` gives a slice of `u8` directly.
      // `Box<[u8]>` and `Cow<'a, [u8]>` must first have their slice unwrapped by OwnULETy::make.
      out = kind_of_own(K::Growable, OwnULETy{OwnULETy::Kind::Slice, &elem});
      return true;
    }
    if (name == "Box") return kind_of_own(K::Boxed, elem, "Box", out, why);
  }
  return message(why, PATH_TYPE_IDENTITY_ERROR);
}

}  // namespace

// Takes the type found inside the wrapper: `str` and `[T]` pass, `Box<Foo>` fails with the non-str
// message, and a tuple fails with the non-slice one.
bool OwnULETy::make(const Type& type, Str context, OwnULETy& out, Str& why) {
  switch (type.kind) {
    case Type::Kind::Path:
      if (is_plain_str(type.path)) {
        out = OwnULETy{Kind::Str, nullptr};
        return true;
      }
      return message(why, cat({kNonStrPath, context}));
    case Type::Kind::Slice:
      out = OwnULETy{Kind::Slice, type.elem};
      return true;
    default:
      return message(why, cat({kNonSliceOrPath, context}));
  }
}

Tokens OwnULETy::varule_ty() const {
  // Must come before the line below, because `elem` is null for `str`.
  if (kind == Kind::Str) return copy_one(ident_token("str"));
  return group(Delimiter::Bracket, elem->tokens);
}

bool UnsizedFieldKind::make(const Type& type, const Ident& custom, UnsizedFieldKind& out, Str& why) {
  switch (type.kind) {
    case Type::Kind::Path:
      return path_kind(type, custom, out, why);
    case Type::Kind::Reference:
      return kind_of_own(Kind::Ref, *type.elem, "reference", out, why);
    default:
      return message(why, kNotPathOrReference);
  }
}

// Depends on the data and not the wrapper: `String`, `&str`, `Box<str>` and `Cow<'a, str>` are all
// stored as `str`.
Tokens UnsizedFieldKind::varule_ty() const {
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
      return copy_one(custom.token());
  }
  unreachable_abort("unknown unsized field kind");
}

// Except for custom types, the data is encoded as the stored type itself, as in `<str as
// EncodeAsVarULE<str>>`.
Tokens UnsizedFieldKind::encodeable_ty() const {
  if (kind == Kind::Custom) return ty->tokens;
  return varule_ty();
}

// `&*` goes through the wrapper's Deref, so a `String` in `self.a` becomes `&*self.a`, a `&str`. A
// custom type encodes itself and is only borrowed.
Tokens UnsizedFieldKind::encodeable_value(Tokens value) const {
  if (kind == Kind::Custom) {
    static const Template tpl("&#value");
    return tpl.expand({{"value", value}});
  }
  static const Template tpl("&*#value");
  return tpl.expand({{"value", value}});
}

Tokens UnsizedFieldKind::element_check(Tokens generics) const {
  switch (kind) {
    case Kind::Cow:
    case Kind::Growable:
    case Kind::Boxed:
    case Kind::Ref:
      // Also guards the next line, as `own.elem` is set only for slices.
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

// `String`, `Vec` and `Box` own their data and cannot point into the companion's bytes. `Cow`
// qualifies through its borrowed variant.
bool UnsizedFieldKind::has_zf() const { return kind != Kind::Growable && kind != Kind::Boxed; }

bool UnsizedField::make(const Field& field, std::uint32_t index, const Ident& custom, UnsizedField& out, Str& why) {
  UnsizedFieldKind kind;
  if (!UnsizedFieldKind::make(field.ty, custom, kind, why)) return false;
  // Assigned only after classification succeeded. The kind holds pointers into `field.ty`, so the
  // parsed field must outlive `out`.
  out = UnsizedField{kind, FieldInfo::new_for_field(field, index), kind.varule_ty()};
  return true;
}

UnsizedField::Encodeable UnsizedField::encodeable_tokens() const {
  static const Template tpl("self.#accessor");
  Tokens value = tpl.expand({{"accessor", field.accessor}});
  return {kind.encodeable_ty(), kind.encodeable_value(value)};
}

void UnsizedField::write_field_ref(TokenBuf& out) const {
  static const Template tpl("&self.#accessor");
  tpl.expand_into(out, {{"accessor", field.accessor}});
}

// `args` may be empty: the call then ends in `value, )`, and Rust accepts the trailing comma.
// length_exprs relies on this, while encode_write passes the destination.
Tokens UnsizedField::encode_func(Tokens method, Tokens args) const {
  static const Template tpl(R"(
      <#encodeable_ty as tessera::ule::EncodeAsVarULE<#varule_ty>>::#method(#encodeable_value, #args)
  )");
  const Encodeable encodeable = encodeable_tokens();
  return tpl.expand({{"encodeable_ty", encodeable.ty},
                     {"varule_ty", varule_ty},
                     {"method", method},
                     {"encodeable_value", encodeable.value},
                     {"args", args}});
}

}  // namespace tessera::make_varule
