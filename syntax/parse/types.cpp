// Types: paths, references, slices, arrays, tuples, pointers, fn pointers,
// trait objects, `impl Trait`, macros, `!`, `_` and invisible groups.
#include "syntax/parse.h"
#include "syntax/parse/grammar.h"

namespace tessera {
namespace parse {
namespace {

using Kind = Type::Kind;

// A child type, in the arena.
const Error* parse_elem(Cursor& c, bool allow_plus, const Type*& out) {
  Type* ty = new_type();
  out = ty;
  return parse_type(c, allow_plus, *ty);
}

// `&'a mut T`
const Error* parse_reference(Cursor& c, Type& out) {
  out.kind = Kind::Reference;
  c.bump();  // `&`
  if (c.is_lifetime()) {
    const std::uint32_t start = c.position();
    c.bump(2);
    out.lifetime = c.since(start);
  }
  out.mut_ = c.eat_ident("mut");
  return parse_elem(c, false, out.elem);
}

// `*const T`, `*mut T`
const Error* parse_pointer(Cursor& c, Type& out) {
  out.kind = Kind::Ptr;
  c.bump();  // `*`
  if (c.eat_ident("mut")) {
    out.mut_ = true;
  } else if (!c.eat_ident("const")) {
    return c.error("expected `mut` or `const` in raw pointer type");
  }
  return parse_elem(c, false, out.elem);
}

// `[T]` or `[T; N]`
const Error* parse_slice_or_array(Cursor& c, Type& out) {
  Cursor in = c.enter(c.bump());
  TESSERA_TRY(parse_elem(in, true, out.elem));
  if (in.eof()) {
    out.kind = Kind::Slice;
    return nullptr;
  }
  if (!in.eat_punct(';')) return in.error_here("expected `;` or `]`");
  if (in.eof()) return in.error("expected expression");
  out.kind = Kind::Array;
  out.len = in.rest();
  return nullptr;
}

// `()`, `(T)`, `(T,)`, `(A, B)`
const Error* parse_tuple_or_paren(Cursor& c, Type& out) {
  Cursor in = c.enter(c.bump());
  out.kind = Kind::Tuple;
  if (in.eof()) return nullptr;
  const Type* first = nullptr;
  TESSERA_TRY(parse_elem(in, true, first));
  if (in.eof()) {
    out.kind = Kind::Paren;
    out.elem = first;
    return nullptr;
  }
  out.elems.push(first);
  while (in.eat_punct(',')) {
    if (in.eof()) return nullptr;
    const Type* elem = nullptr;
    TESSERA_TRY(parse_elem(in, true, elem));
    out.elems.push(elem);
  }
  if (!in.eof()) return in.error_here("expected `,`");
  return nullptr;
}

// One argument of a fn pointer: `T`, `name: T`, `_: T`, `...`, `name: ...`.
const Error* parse_bare_fn_arg(Cursor& c) {
  Vec<Attribute> attrs;
  TESSERA_TRY(parse_outer_attributes(c, attrs));
  const Token* t = c.peek();
  if (t && t->is_ident() && c.is_single_colon(1)) c.bump(2);
  if (c.is_ellipsis()) {
    c.bump(3);
    return nullptr;
  }
  return skip_type(c, true);
}

// `for<'a> unsafe extern "C" fn(A, B) -> C`
const Error* parse_bare_fn(Cursor& c, Type& out) {
  out.kind = Kind::BareFn;
  if (c.is_ident("for")) TESSERA_TRY(parse_bound_lifetimes(c));
  if (!c.eat_ident("unsafe")) c.eat_ident("safe");
  if (c.eat_ident("extern") && c.is_literal()) c.bump();
  if (!c.eat_ident("fn")) return c.error("expected `fn`");
  if (!c.is_group(Delimiter::Parenthesis)) return c.error("expected `(`");
  Cursor in = c.enter(c.bump());
  while (!in.eof()) {
    TESSERA_TRY(parse_bare_fn_arg(in));
    if (in.eof()) break;
    if (!in.eat_punct(',')) return in.error("expected `,`");
  }
  if (c.is_arrow()) {
    c.bump(2);
    TESSERA_TRY(skip_type(c, false));
  }
  return nullptr;
}

bool starts_bare_fn(const Cursor& c) {
  return c.is_ident("fn") || c.is_ident("unsafe") || c.is_ident("extern") ||
         (c.is_ident("safe") && (c.is_ident("fn", 1) || c.is_ident("extern", 1)));
}

// `for<'a> ...`: a fn pointer or a bare trait object.
const Error* parse_higher_ranked(Cursor& c, bool allow_plus, Type& out) {
  const std::uint32_t start = c.position();
  TESSERA_TRY(parse_bound_lifetimes(c));
  bool fn = starts_bare_fn(c);
  c.reset(start);
  if (fn) return parse_bare_fn(c, out);
  out.kind = Kind::TraitObject;
  return parse_bounds(c, allow_plus);
}

// `dyn Bounds` or `impl Bounds`
const Error* parse_bounded(Cursor& c, bool allow_plus, Kind kind, Type& out) {
  out.kind = kind;
  c.bump();
  if (!starts_bound(c)) return c.error("expected a trait bound");
  return parse_bounds(c, allow_plus);
}

// A path, a macro invocation `m!(...)`, or a bare trait object `A + Send`.
// `named`: the path starts with an identifier that may begin one.
const Error* parse_path_like(Cursor& c, bool allow_plus, bool named, Type& out) {
  out.kind = Kind::Path;
  if (named) {
    TESSERA_TRY(parse_named_type_path(c, out.path));
  } else if (c.is_punct('<')) {
    TESSERA_TRY(parse_qualified_path(c, PathStyle::Type, out.path));
  } else {
    TESSERA_TRY(parse_type_path(c, PathStyle::Type, out.path));
  }
  // What may follow is punctuation: `!` or `+`.
  const Token* next = c.peek();
  if (!next || !next->is_punct()) return nullptr;
  const PathSegment& last = out.path.segments.back();
  if (!out.path.qself && last.args_kind == PathSegment::ArgsKind::None && c.is_punct('!') && c.peek(1) &&
      c.peek(1)->is_open() && c.peek(1)->delimiter != Delimiter::None) {
    c.bump(2);
    out.kind = Kind::Macro;
    return nullptr;
  }
  if (allow_plus && !out.path.qself && c.is_punct('+')) {
    c.bump();
    out.kind = Kind::TraitObject;
    if (starts_bound(c)) TESSERA_TRY(parse_bounds(c, true));
  }
  return nullptr;
}

const Error* parse_invisible_group(Cursor& c, Type& out) {
  out.kind = Kind::Group;
  Cursor in = c.enter(c.bump());
  TESSERA_TRY(parse_elem(in, true, out.elem));
  if (!in.eof()) return in.error_here("unexpected token");
  return nullptr;
}

// Whether `next`, the token after a name, may make it a longer type: `::`,
// `<`, `(`, `!` or `+`.
bool extends_name(const Token* next) {
  if (!next) return false;
  if (next->is_punct()) return next->ch == ':' || next->ch == '<' || next->ch == '!' || next->ch == '+';
  return next->is_open(Delimiter::Parenthesis);
}

// A type that starts with an ordinary name (none of the words tested in
// parse_type_kind), as most do. Most are that one name: `u8`, `str`, `T`.
const Error* parse_named_type(Cursor& c, bool allow_plus, Type& out) {
  if (extends_name(c.peek(1))) return parse_path_like(c, allow_plus, true, out);
  out.kind = Kind::Path;
  push_new(out.path.segments).ident = ident_of(c.bump());
  return nullptr;
}

// Any type but one that starts with an ordinary name.
const Error* parse_type_kind(Cursor& c, bool allow_plus, Type& out) {
  const Token* t = c.peek();
  if (!t) return c.error("expected type");
  if (t->is_open(Delimiter::None)) return parse_invisible_group(c, out);
  if (t->is_open(Delimiter::Parenthesis)) return parse_tuple_or_paren(c, out);
  if (t->is_open(Delimiter::Bracket)) return parse_slice_or_array(c, out);
  if (t->is_punct('&')) return parse_reference(c, out);
  if (t->is_punct('*')) return parse_pointer(c, out);
  if (t->is_punct('!')) {
    c.bump();
    out.kind = Kind::Never;
    return nullptr;
  }
  if (t->is_punct('<') || c.is_path_sep()) return parse_path_like(c, allow_plus, false, out);
  if (t->is_ident("_")) {
    c.bump();
    out.kind = Kind::Infer;
    return nullptr;
  }
  if (t->is_ident("for")) return parse_higher_ranked(c, allow_plus, out);
  if (starts_bare_fn(c)) return parse_bare_fn(c, out);
  if (t->is_ident("dyn")) return parse_bounded(c, allow_plus, Kind::TraitObject, out);
  if (t->is_ident("impl")) return parse_bounded(c, allow_plus, Kind::ImplTrait, out);
  if (starts_path(c)) return parse_path_like(c, allow_plus, false, out);
  if (t->is_ident() && !t->raw) return c.error_here(cat({"expected type, found keyword `", t->text, "`"}));
  return c.error("expected type");
}

}  // namespace

const Error* parse_type(Cursor& c, bool allow_plus, Type& out) {
  const std::uint32_t start = c.position();
  if (!c.descend()) return c.error_here("type is nested too deeply");
  const Token* t = c.peek();
  if (t && t->is_ident() && !t->raw && !is_keyword(t->text) && !(t->text == "_") && !(t->text == "safe")) {
    TESSERA_TRY(parse_named_type(c, allow_plus, out));
  } else {
    TESSERA_TRY(parse_type_kind(c, allow_plus, out));
  }
  c.ascend();
  out.tokens = c.since(start);
  out.span = c.range_since(start);
  return nullptr;
}

Type* new_type() { return make<Type>(); }

const Error* skip_type(Cursor& c, bool allow_plus) {
  Type ty;
  return parse_type(c, allow_plus, ty);
}

}  // namespace parse

const Error* parse_type(Tokens tokens, Type& out) {
  parse::Cursor c(tokens, kCallSite);
  out = Type{};
  TESSERA_TRY(parse::parse_type(c, true, out));
  if (!c.eof()) return c.error_here(kUnexpectedToken);
  return nullptr;
}

}  // namespace tessera
