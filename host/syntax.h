// Parsed forms of the item syntax the macros receive: items (struct, enum,
// union), attributes, visibilities, generics, fields, variants and types.
//
// Every node keeps the tokens it was parsed from (or enough of them) so that
// printing it re-emits exactly what was written. Attribute lists are plain
// vectors so that helper attributes can be removed in place; printing an item
// re-emits what remains. Child types are held by Box (an owning pointer), so
// references to nodes stay valid while the item lives (generators borrow them).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/box.h"
#include "host/diagnostics.h"
#include "host/tokens.h"

namespace tessera {

struct Ident {
  Text text;  // without any `r#` prefix
  bool raw = false;
  SpanId span = kCallSite;

  bool operator==(std::string_view t) const { return text == t; }
  TokenTree token() const { return TokenTree::ident(text, span, raw); }
};

// A simple path (attribute paths): `a::b`, `::a`.
struct Path {
  bool leading_colon = false;
  std::vector<Ident> segments;
  TokenStream tokens;

  // Exactly one segment with this text and no leading `::`.
  bool is_ident(std::string_view name) const;
};

struct Attribute {
  enum class ArgsKind { None, Delimited, NameValue };

  bool inner = false;  // `#![...]`
  Path path;
  ArgsKind args_kind = ArgsKind::None;
  Delimiter args_delimiter = Delimiter::None;  // Delimited
  TokenStream args;              // Delimited: the tokens inside the delimiters; NameValue: the value tokens
  SpanId args_span = kCallSite;  // Delimited: the group's span
  TokenStream tokens;            // the whole attribute, `#` and the bracket group, as written
  SpanRange span;
};

struct Visibility {
  TokenStream tokens;  // empty, `pub`, `pub(crate)`, `pub(in a::b)`, ...
  bool empty() const { return tokens.empty(); }
};

struct Type;

struct GenericArgument {
  enum class Kind { Lifetime, Type, Const, AssocType, AssocConst, Constraint };
  Kind kind = Kind::Type;
  Box<Type> type;  // Kind::Type
  TokenStream tokens;
};

struct PathSegment {
  enum class ArgsKind { None, AngleBracketed, Parenthesized };
  Ident ident;
  ArgsKind args_kind = ArgsKind::None;
  std::vector<GenericArgument> args;  // AngleBracketed
  std::vector<Box<Type>> inputs;      // Parenthesized
  Box<Type> output;                   // Parenthesized, `-> T` when present
};

struct QSelf {
  Box<Type> type;            // the `T` of `<T as Trait>::X`
  std::size_t position = 0;  // number of leading segments that belong to the trait (0 without `as`)
};

struct TypePath {
  std::optional<QSelf> qself;
  bool leading_colon = false;
  std::vector<PathSegment> segments;
};

struct Type {
  enum class Kind {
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
  TokenStream tokens;  // exactly as written
  SpanRange span;

  TypePath path;                 // Path
  Box<Type> elem;                // Reference, Slice, Array, Ptr, Paren, Group
  TokenStream lifetime;          // Reference: `'a` when present
  bool mut_ = false;             // Reference, Ptr
  std::vector<Box<Type>> elems;  // Tuple
  TokenStream len;               // Array: the length expression
};

struct GenericParam {
  enum class Kind { Lifetime, Type, Const };
  Kind kind = Kind::Type;
  std::vector<Attribute> attrs;
  Ident name;                 // for a lifetime: the identifier after the quote
  TokenStream lifetime;       // Lifetime: `'a` (quote and identifier)
  bool colon = false;         // a `:` follows the name (even with nothing after it)
  TokenStream bounds;         // tokens after the `:`, up to a default or the end
  Box<Type> const_type;       // Const
  TokenStream default_value;  // tokens after `=`, when present
  TokenStream tokens;         // the whole parameter as written
  SpanRange span;
};

struct Generics {
  std::vector<GenericParam> params;
  TokenStream tokens;        // `<...>` exactly, empty when absent
  SpanRange span;            // from `<` to `>`
  TokenStream where_clause;  // `where ...` exactly (without a final `;`), empty when absent

  bool has_angle() const { return !tokens.empty(); }
  std::size_t count(GenericParam::Kind kind) const;
  std::size_t type_params() const { return count(GenericParam::Kind::Type); }
  std::size_t lifetimes() const { return count(GenericParam::Kind::Lifetime); }
  std::size_t const_params() const { return count(GenericParam::Kind::Const); }
};

struct Field {
  std::vector<Attribute> attrs;
  Visibility vis;
  std::optional<Ident> name;  // absent for a tuple field
  Type ty;
  SpanRange span;                  // from the first attribute (or visibility, name, type) to the type's last token
  std::optional<TokenTree> colon;  // the `:` after the name, as written (printing makes one if absent)
  std::optional<TokenTree> comma;  // the `,` that followed the field, as written
};

struct Fields {
  enum class Kind { Named, Unnamed, Unit };
  Kind kind = Kind::Unit;
  std::vector<Field> fields;
  SpanId group_span = kCallSite;  // the brace or parenthesis group
  bool trailing_comma = false;

  bool empty() const { return fields.empty(); }
  std::size_t size() const { return fields.size(); }
};

struct Expr {
  TokenStream tokens;
  SpanRange span;
};

struct Variant {
  std::vector<Attribute> attrs;
  Ident name;
  Fields fields;
  std::optional<Expr> discriminant;
  SpanRange span;
  std::optional<TokenTree> eq;     // the `=` before the discriminant, as written
  std::optional<TokenTree> comma;  // the `,` that followed the variant, as written
};

struct Item {
  enum class Kind { Struct, Enum, Union };

  std::vector<Attribute> attrs;
  Visibility vis;
  Kind kind = Kind::Struct;
  Ident keyword;  // `struct`, `enum` or `union`
  Ident name;
  Generics generics;
  Fields fields;                     // Struct, Union
  std::vector<Variant> variants;     // Enum
  SpanId variants_span = kCallSite;  // Enum: the brace group
  bool variants_trailing_comma = false;
  std::optional<TokenTree> semi;  // Struct with tuple or unit fields
  SpanRange span;                 // first token (attribute included) to last

  bool is_struct() const { return kind == Kind::Struct; }
  bool is_enum() const { return kind == Kind::Enum; }
  bool is_union() const { return kind == Kind::Union; }
};

}  // namespace tessera
