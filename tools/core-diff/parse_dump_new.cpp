// parse_dump_old's format from the new core: the same inputs, the same lines.
#include <cstdio>
#include <string>

#include "syntax/lexer.h"
#include "syntax/parse.h"
#include "syntax/print.h"
#include "tools/core-diff/parse_inputs.h"

namespace {

using namespace tessera;

// Totals for the closing summary line. Each source ends up in exactly one of lex_errors, items and
// item_errors, so 10 sources with 1 lex error leave 9 split between the other two. types and
// idents count successes from full dumps only, and their failures show up only in the text.
struct Counts {
  std::size_t sources = 0, lex_errors = 0, items = 0, item_errors = 0, types = 0, idents = 0;
};

std::string esc(Str s) { return core_diff::escaped(s.ptr, s.len); }
// Flags and enum casts come through here as well: a bool converts implicitly and prints as 0 or 1.
// Enums therefore appear by numeric value, so renumbering enumerators changes the dump.
std::string num(std::size_t n) { return std::to_string(n); }
std::string span(SpanRange r) { return num(r.first) + ".." + num(r.last); }

// Flat tokens: an Open and a Close stand where the old dump enters and leaves a group.
std::string toks(Tokens stream) {
  // Every entry brings its own leading space and the closing bracket adds one, so an empty stream
  // prints as "[ ]".
  std::string out = "[";
  for (const Token& t : stream) {
    switch (t.kind) {
      case TokenKind::Ident:
        out += " i:" + esc(t.text) + ":" + num(t.raw) + ":" + num(t.span);
        break;
      // The character is stored in the token itself, so it is wrapped as a one-character Str to go
      // through the same escaping as text. The letter after it keeps the spacing: j for Joint, a
      // for anything else.
      case TokenKind::Punct:
        out += " p:" + esc(Str(&t.ch, 1)) + ":" + (t.spacing == Spacing::Joint ? "j" : "a") + ":" + num(t.span);
        break;
      case TokenKind::Literal:
        out += " l:" + esc(t.text) + ":" + num(t.span);
        break;
      // The bracket printed is the same for every delimiter; the number tells them apart.
      // Delimiter value 1 at span 7 gives " (1:7".
      case TokenKind::Open:
        out += " (" + num(static_cast<int>(t.delimiter)) + ":" + num(t.span);
        break;
      case TokenKind::Close:
        out += " )" + num(static_cast<int>(t.delimiter)) + ":" + num(t.span);
        break;
    }
  }
  return out + " ]";
}

std::string ident(const Ident& i) { return esc(i.text) + ":" + num(i.raw) + ":" + num(i.span); }

// An absent separator prints "-", while a present one prints as a one-token list, so the two can't
// be confused.
std::string sep(const Sep& s) {
  if (!s.present) return "-";
  // This is not the dump function of the same name further down: it takes a token, and its result
  // is passed to toks.
  return toks(one(s.token));
}

// Two spaces per level, so depth 2 indents by four. depth must not be negative, because the cast
// to size_t would turn it into a huge count.
void line(std::string& out, int depth, const std::string& text) {
  out.append(static_cast<std::size_t>(depth) * 2, ' ');
  out += text;
  out += '\n';
}

// Declared ahead because type, type_path and opt_type call one another: a type can hold a path
// whose arguments are types again.
void type(std::string& out, int depth, const char* role, const Type& ty);

// A null type still takes a line, "<role> -", so a missing child stays visible in its place.
void opt_type(std::string& out, int depth, const char* role, const Type* ty) {
  if (ty) {
    type(out, depth, role, *ty);
  } else {
    line(out, depth, std::string(role) + " -");
  }
}

// Recurses into type for the qself, the typed arguments, the inputs and the output. Every segment
// prints an output line, "output -" when there is none, whatever its args_kind.
void type_path(std::string& out, int depth, const TypePath& p) {
  line(out, depth,
       "path leading_colon=" + num(p.leading_colon) + " qself=" + num(p.qself != nullptr) +
           " segments=" + num(p.segments.size()));
  if (p.qself) {
    line(out, depth + 1, "qself position=" + num(p.qself->position));
    opt_type(out, depth + 2, "qself.type", p.qself->type);
  }
  for (const PathSegment& s : p.segments) {
    line(out, depth + 1,
         "segment " + ident(s.ident) + " args_kind=" + num(static_cast<int>(s.args_kind)) +
             " args=" + num(s.args.size()) + " inputs=" + num(s.inputs.size()));
    for (const GenericArgument& a : s.args) {
      line(out, depth + 2, "arg kind=" + num(static_cast<int>(a.kind)) + " tokens=" + toks(a.tokens));
      // The arg line above already shows the tokens, so an argument without a parsed type adds
      // nothing here.
      if (a.type) type(out, depth + 3, "arg.type", *a.type);
    }
    for (const Type* in : s.inputs) opt_type(out, depth + 2, "input", in);
    opt_type(out, depth + 2, "output", s.output);
  }
}

void type(std::string& out, int depth, const char* role, const Type& ty) {
  line(out, depth,
       std::string(role) + " kind=" + num(static_cast<int>(ty.kind)) + " span=" + span(ty.span) +
           " mut=" + num(ty.mut_) + " tokens=" + toks(ty.tokens));
  if (!ty.lifetime.empty()) line(out, depth + 1, "lifetime=" + toks(ty.lifetime));
  if (!ty.len.empty()) line(out, depth + 1, "len=" + toks(ty.len));
  // A Path type prints its path even with no segments; other kinds print it only when segments
  // were filled in.
  if (ty.kind == Type::Kind::Path || !ty.path.segments.empty()) type_path(out, depth + 1, ty.path);
  // A null elem is left out altogether, whereas a null entry in elems prints "elems -", which
  // keeps the list's length and positions readable.
  if (ty.elem) type(out, depth + 1, "elem", *ty.elem);
  for (const Type* e : ty.elems) opt_type(out, depth + 1, "elems", e);
}

void attribute(std::string& out, int depth, const Attribute& a) {
  std::string segs;
  for (const Ident& s : a.path.segments) segs += " " + ident(s);
  line(out, depth,
       "attr inner=" + num(a.inner) + " span=" + span(a.span) + " args_kind=" + num(static_cast<int>(a.args_kind)) +
           " delim=" + num(static_cast<int>(a.args_delimiter)) + " args_span=" + num(a.args_span));
  line(out, depth + 1,
       "path leading_colon=" + num(a.path.leading_colon) + " segments=[" + segs + " ] tokens=" + toks(a.path.tokens));
  line(out, depth + 1, "args=" + toks(a.args));
  line(out, depth + 1, "tokens=" + toks(a.tokens));
  // Both argument parsers run on every attribute, whatever its args look like. A failure is
  // ordinary output here, recorded with its message and span, and does not stop the dump.
  Vec<Ident> idents;
  if (const Error* e = parse_ident_list(a.args, idents)) {
    line(out, depth + 1, "ident_list error " + esc(e->message) + " span=" + span(e->span));
  } else {
    std::string names;
    for (const Ident& i : idents) names += " " + ident(i);
    line(out, depth + 1, "ident_list ok [" + names + " ]");
  }
  std::uint64_t value = 0;
  // The condition is evaluated before either branch, so value is read only after a successful
  // parse has set it.
  line(out, depth + 1, "int_literal " + (parse_int_literal(a.args, value) ? num(value) : std::string("-")));
}

void attributes(std::string& out, int depth, const Vec<Attribute>& attrs) {
  line(out, depth, "attrs " + num(attrs.size()));
  for (const Attribute& a : attrs) attribute(out, depth + 1, a);
}

void fields(std::string& out, int depth, const Fields& f) {
  line(out, depth,
       "fields kind=" + num(static_cast<int>(f.kind)) + " group_span=" + num(f.group_span) +
           " trailing_comma=" + num(f.trailing_comma) + " size=" + num(f.size()));
  for (const Field& field : f.fields) {
    line(out, depth + 1,
         "field name=" + (field.named() ? ident(field.name) : std::string("-")) + " span=" + span(field.span) +
             " colon=" + sep(field.colon) + " comma=" + sep(field.comma) + " vis=" + toks(field.vis.tokens));
    attributes(out, depth + 2, field.attrs);
    type(out, depth + 2, "ty", field.ty);
    // Parses the field's own type tokens a second time and prints kind, span and tokens, to be
    // read against the "ty" line above. Nothing is compared here; a difference shows only in the
    // text.
    Type again;
    if (const Error* e = parse_type(field.ty.tokens, again)) {
      line(out, depth + 2, "reparsed error " + esc(e->message) + " span=" + span(e->span));
    } else {
      line(out, depth + 2,
           "reparsed kind=" + num(static_cast<int>(again.kind)) + " span=" + span(again.span) +
               " tokens=" + toks(again.tokens));
    }
    line(out, depth + 2, "printed=" + toks(to_tokens(field)));
  }
}

void generics(std::string& out, int depth, const Generics& g) {
  line(out, depth,
       "generics span=" + span(g.span) + " lifetimes=" + num(g.lifetimes()) + " types=" + num(g.type_params()) +
           " consts=" + num(g.const_params()) + " tokens=" + toks(g.tokens));
  // Empty token lists are printed as "[ ]" rather than skipped, here and for each parameter's
  // lifetime, bounds and default, so every parameter has the same set of lines.
  line(out, depth + 1, "where=" + toks(g.where_clause));
  for (const GenericParam& p : g.params) {
    line(out, depth + 1,
         "param kind=" + num(static_cast<int>(p.kind)) + " name=" + ident(p.name) + " colon=" + num(p.colon) +
             " span=" + span(p.span) + " tokens=" + toks(p.tokens));
    attributes(out, depth + 2, p.attrs);
    line(out, depth + 2, "lifetime=" + toks(p.lifetime));
    line(out, depth + 2, "bounds=" + toks(p.bounds));
    line(out, depth + 2, "default=" + toks(p.default_value));
    opt_type(out, depth + 2, "const_type", p.const_type);
  }
}

// Prints every section whatever the item's kind, so an item without variants still gets a
// "variants 0" line. The order of the calls is the order of the output, and must stay fixed for
// dumps to line up.
void item(std::string& out, const Item& it) {
  line(out, 0,
       "item kind=" + num(static_cast<int>(it.kind)) + " span=" + span(it.span) + " keyword=" + ident(it.keyword) +
           " name=" + ident(it.name) + " vis=" + toks(it.vis.tokens) + " semi=" + sep(it.semi));
  attributes(out, 1, it.attrs);
  generics(out, 1, it.generics);
  fields(out, 1, it.fields);
  line(out, 1,
       "variants " + num(it.variants.size()) + " span=" + num(it.variants_span) +
           " trailing_comma=" + num(it.variants_trailing_comma));
  for (const Variant& v : it.variants) {
    line(out, 2,
         "variant name=" + ident(v.name) + " span=" + span(v.span) + " eq=" + sep(v.eq) + " comma=" + sep(v.comma));
    attributes(out, 3, v.attrs);
    fields(out, 3, v.fields);
    if (v.has_discriminant) {
      std::uint64_t value = 0;
      // A discriminant that is not an integer literal prints "int=-"; its tokens are on the same
      // line either way.
      const bool is_int = parse_int_literal(v.discriminant.tokens, value);
      line(out, 3,
           "discriminant span=" + span(v.discriminant.span) + " tokens=" + toks(v.discriminant.tokens) +
               " int=" + (is_int ? num(value) : std::string("-")));
    }
    // A new buffer for each variant, so the printed line holds that variant's tokens alone.
    TokenBuf printed;
    print(v, printed);
    line(out, 3, "printed=" + toks(printed.view()));
  }
  line(out, 1, "printed=" + toks(to_tokens(it)));
}

void error(std::string& out, const char* what, const Error& e) {
  out += std::string(what) + " error " + esc(e.message) + " span=" + span(e.span) + "\n";
}

void one(const core_diff::Input& input, bool full, Counts& counts) {
  // Opened before the tokens and parse results below, so it is destroyed after them. Each input
  // gets its own scope, and only the text in out is carried to stdout.
  ArenaScope scope;
  std::string out = "== " + input.label + "\n";
  ++counts.sources;
  SpanTable spans;
  Tokens tokens;
  // Without tokens there is nothing to parse, so a lex error ends this input, after writing out
  // what has been gathered.
  if (const LexError* e = lex(Str(input.text.data(), input.text.size()), tokens, &spans)) {
    ++counts.lex_errors;
    out += "lex error " + esc(e->message) + " offset=" + num(e->offset) + "\n";
    std::fputs(out.c_str(), stdout);
    return;
  }
  Item parsed;
  if (const Error* e = parse_item(tokens, parsed)) {
    ++counts.item_errors;
    error(out, "item", *e);
  } else {
    ++counts.items;
    if (full) {
      item(out, parsed);
    } else {
      out += "item ok printed=" + toks(to_tokens(parsed)) + "\n";
    }
  }
  // The type and ident parsers get the same whole token stream, even when the item parse failed.
  // One source can therefore add to several of the counts.
  if (full) {
    Type ty;
    if (const Error* e = parse_type(tokens, ty)) {
      error(out, "type", *e);
    } else {
      ++counts.types;
      type(out, 0, "type", ty);
    }
    Ident id;
    if (const Error* e = parse_ident(tokens, id)) {
      error(out, "ident", *e);
    } else {
      ++counts.idents;
      out += "ident ok " + ident(id) + "\n";
    }
  }
  std::fputs(out.c_str(), stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const core_diff::ParseOptions options = core_diff::parse_options(argc, argv);
  Counts counts;
  for (const core_diff::Input& input : core_diff::read_inputs(argc, argv)) {
    one(input, true, counts);
    // Variants of an input follow it directly and use the short form: one result line for the
    // item, with no type or ident attempt. They still count as sources.
    if (options.drop_words)
      for (const core_diff::Input& variant : core_diff::drop_word_variants(input)) one(variant, false, counts);
  }
  // Goes to stdout after the dumps, so it is part of the output being compared. Parse failures do
  // not affect the exit status.
  std::printf("sources %zu, lex errors %zu, items %zu, item errors %zu, types %zu, idents %zu\n", counts.sources,
              counts.lex_errors, counts.items, counts.item_errors, counts.types, counts.idents);
  return 0;
}
