// Parsed forms of the item syntax the macros receive: items (struct, enum,
// union), attributes, visibilities, generics, fields, variants and types.
//
// Nodes are plain values in the expansion's arena. Every node keeps the
// tokens it was parsed from (a slice of the input, or of a copy where the
// parser had to split a token) so that printing it re-emits exactly what was
// written. Attribute lists are arena arrays, so helper attributes can be
// removed in place; printing an item re-emits what remains. Child types are
// pointers into the arena.
#pragma once

#include <cstdint>

#include "syntax/diagnostics.h"
#include "syntax/tokens.h"

namespace tessera {

struct Ident {
  Str text;  // without any `r#` prefix; empty for an absent name
  bool raw = false;
  SpanId span = kCallSite;

  bool present() const { return !text.empty(); }
  bool operator==(Str t) const { return text == t; }
  Token token() const { return ident_token(text, span, raw); }
};

// A simple path (attribute paths): `a::b`, `::a`.
struct Path {
  bool leading_colon = false;
  Vec<Ident> segments;
  Tokens tokens;

  // Exactly one segment with this text and no leading `::`.
  bool is_ident(Str name) const;
};

struct Attribute {
  enum class ArgsKind : std::uint8_t { None, Delimited, NameValue };

  bool inner = false;  // `#![...]`
  Path path;
  ArgsKind args_kind = ArgsKind::None;
  Delimiter args_delimiter = Delimiter::None;  // Delimited
  Tokens args;                   // Delimited: the tokens inside the delimiters; NameValue: the value tokens
  SpanId args_span = kCallSite;  // Delimited: the group's span
  Tokens tokens;                 // the whole attribute, `#` and the bracket group, as written
  SpanRange span;
};

struct Visibility {
  Tokens tokens;  // empty, `pub`, `pub(crate)`, `pub(in a::b)`, ...
  bool empty() const { return tokens.empty(); }
};

struct Type;

struct GenericArgument {
  enum class Kind : std::uint8_t { Lifetime, Type, Const, AssocType, AssocConst, Constraint };
  Kind kind = Kind::Type;
  const Type* type = nullptr;  // Kind::Type
  Tokens tokens;
};

struct PathSegment {
  enum class ArgsKind : std::uint8_t { None, AngleBracketed, Parenthesized };
  Ident ident;
  ArgsKind args_kind = ArgsKind::None;
  Vec<GenericArgument> args;     // AngleBracketed
  Vec<const Type*> inputs;       // Parenthesized
  const Type* output = nullptr;  // Parenthesized, `-> T` when present
};

struct QSelf {
  const Type* type = nullptr;  // the `T` of `<T as Trait>::X`
  std::uint32_t position = 0;  // number of leading segments that belong to the trait (0 without `as`)
};

struct TypePath {
  const QSelf* qself = nullptr;  // present for `<T as Trait>::X` and `<T>::X`
  bool leading_colon = false;
  Vec<PathSegment> segments;
};

struct Type {
  enum class Kind : std::uint8_t {
    Path,
    Reference,
    Slice,
    Array,
    Tuple,
    Ptr,
    BareFn,
    TraitObject,
    ImplTrait,
    Macro,
    Never,
    Infer,
    Paren,
    Group,  // invisible delimiters from a macro_rules fragment
  };

  Kind kind = Kind::Path;
  Tokens tokens;  // exactly as written
  SpanRange span;

  TypePath path;               // Path
  const Type* elem = nullptr;  // Reference, Slice, Array, Ptr, Paren, Group
  Tokens lifetime;             // Reference: `'a` when present
  bool mut_ = false;           // Reference, Ptr
  Vec<const Type*> elems;      // Tuple
  Tokens len;                  // Array: the length expression
};

struct GenericParam {
  enum class Kind : std::uint8_t { Lifetime, Type, Const };
  Kind kind = Kind::Type;
  Vec<Attribute> attrs;
  Ident name;                        // for a lifetime: the identifier after the quote
  Tokens lifetime;                   // Lifetime: `'a` (quote and identifier)
  bool colon = false;                // a `:` follows the name (even with nothing after it)
  Tokens bounds;                     // tokens after the `:`, up to a default or the end
  const Type* const_type = nullptr;  // Const
  Tokens default_value;              // tokens after `=`, when present
  Tokens tokens;                     // the whole parameter as written
  SpanRange span;
};

struct Generics {
  Vec<GenericParam> params;
  Tokens tokens;        // `<...>` exactly, empty when absent
  SpanRange span;       // from `<` to `>`
  Tokens where_clause;  // `where ...` exactly (without a final `;`), empty when absent

  bool has_angle() const { return !tokens.empty(); }
  std::uint32_t count(GenericParam::Kind kind) const;
  std::uint32_t type_params() const { return count(GenericParam::Kind::Type); }
  std::uint32_t lifetimes() const { return count(GenericParam::Kind::Lifetime); }
  std::uint32_t const_params() const { return count(GenericParam::Kind::Const); }
};

// A separator as written (`:`, `,`, `=`); absent when `present` is false.
struct Sep {
  Token token;
  bool present = false;
};

struct Field {
  Vec<Attribute> attrs;
  Visibility vis;
  Ident name;  // absent (empty) for a tuple field
  Type ty;
  SpanRange span;  // from the first attribute (or visibility, name, type) to the type's last token
  Sep colon;       // the `:` after the name, as written (printing makes one if absent)
  Sep comma;       // the `,` that followed the field, as written

  bool named() const { return name.present(); }
};

struct Fields {
  enum class Kind : std::uint8_t { Named, Unnamed, Unit };
  Kind kind = Kind::Unit;
  Vec<Field> fields;
  SpanId group_span = kCallSite;  // the brace or parenthesis group
  bool trailing_comma = false;

  bool empty() const { return fields.empty(); }
  std::uint32_t size() const { return fields.len; }
};

struct Expr {
  Tokens tokens;
  SpanRange span;
};

struct Variant {
  Vec<Attribute> attrs;
  Ident name;
  Fields fields;
  bool has_discriminant = false;
  Expr discriminant;  // when has_discriminant
  SpanRange span;
  Sep eq;     // the `=` before the discriminant, as written
  Sep comma;  // the `,` that followed the variant, as written
};

struct Item {
  enum class Kind : std::uint8_t { Struct, Enum, Union };

  Vec<Attribute> attrs;
  Visibility vis;
  Kind kind = Kind::Struct;
  Ident keyword;  // `struct`, `enum` or `union`
  Ident name;
  Generics generics;
  Fields fields;                     // Struct, Union
  Vec<Variant> variants;             // Enum
  SpanId variants_span = kCallSite;  // Enum: the brace group
  bool variants_trailing_comma = false;
  Sep semi;        // Struct with tuple or unit fields
  SpanRange span;  // first token (attribute included) to last

  bool is_struct() const { return kind == Kind::Struct; }
  bool is_enum() const { return kind == Kind::Enum; }
  bool is_union() const { return kind == Kind::Union; }
};

}  // namespace tessera
