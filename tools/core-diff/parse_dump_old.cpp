// Lexes every input with the current core, parses it as an item (and as a
// type and an identifier) and prints a canonical text of the results: every
// node's kind, texts and span ids, and the tokens to_tokens() prints, with
// spans and spacing. parse_dump_new prints the same format from the new core;
// compare.sh diffs the two.
#include <cstdio>
#include <string>

#include "host/lexer.h"
#include "host/parse.h"
#include "host/print.h"
#include "tools/core-diff/parse_inputs.h"

namespace {

using namespace tessera;

// Builds the text for one source in a single string and writes it to stdout when that source is
// done, while the counters gather the totals that main prints last. Control runs from main into
// one(), which lexes and parses, then lets item() walk down through attributes, generics, fields
// and variants. The walking functions append to the same `out` and take a depth, so nesting in the
// tree shows as indentation. Types nest through type(), opt_type() and type_path(), which call one
// another.
struct Counts {
  std::size_t sources = 0, lex_errors = 0, items = 0, item_errors = 0, types = 0, idents = 0;
};

// Source text must pass through here before it reaches `out`: a raw newline would split a line of
// the dump, and the fputs in one() would stop at a NUL. A newline comes out as the four characters
// \x0a.
std::string esc(std::string_view s) { return core_diff::escaped(s.data(), s.size()); }
// Flags arrive as 0 or 1 and enums as their cast integer values, so renumbering an enum changes
// the dump even when the parse is the same.
std::string num(std::size_t n) { return std::to_string(n); }
std::string span(SpanRange r) { return num(r.first) + ".." + num(r.last); }

// Puts a space before each token, so the pieces join without a separator rule. A group writes its
// delimiter and span on both sides of its contents, which are printed by recursion into the same
// string.
void tokens(std::string& out, const TokenStream& stream) {
  for (const TokenTree& t : stream) {
    switch (t.kind) {
      case TokenTree::Kind::Ident:
        out += " i:" + esc(t.text) + ":" + num(t.raw) + ":" + num(t.span);
        break;
      case TokenTree::Kind::Punct:
        // The view covers the one character stored in the token itself, which lets punctuation
        // share the escaping used for text.
        out += " p:" + esc(std::string_view(&t.ch, 1)) + ":" + (t.spacing == Spacing::Joint ? "j" : "a") + ":" +
               num(t.span);
        break;
      case TokenTree::Kind::Literal:
        out += " l:" + esc(t.text) + ":" + num(t.span);
        break;
      case TokenTree::Kind::Group:
        out += " (" + num(static_cast<int>(t.delimiter)) + ":" + num(t.span);
        tokens(out, t.stream);
        out += " )" + num(static_cast<int>(t.delimiter)) + ":" + num(t.span);
        break;
    }
  }
}

// An empty stream prints as "[ ]", which keeps it apart from the "-" that stands for an absent
// value.
std::string toks(const TokenStream& stream) {
  std::string out = "[";
  tokens(out, stream);
  return out + " ]";
}

std::string ident(const Ident& i) { return esc(i.text) + ":" + num(i.raw) + ":" + num(i.span); }

// Wraps a present token in a one-token stream so it prints in the usual form: a lone comma with
// span 7 gives "[ p:,:a:7 ]".
std::string sep(const std::optional<TokenTree>& t) {
  if (!t) return "-";
  return toks(TokenStream{*t});
}

void line(std::string& out, int depth, const std::string& text) {
  out.append(static_cast<std::size_t>(depth) * 2, ' ');
  out += text;
  out += '\n';
}

// Declared ahead because opt_type() and type_path() call it, and its own body calls both of them.
void type(std::string& out, int depth, const char* role, const Type& ty);

// A null box still gets a line with its role, so a missing type shows up in a diff instead of
// silently shifting the lines after it.
void opt_type(std::string& out, int depth, const char* role, const Box<Type>& ty) {
  if (ty) {
    type(out, depth, role, *ty);
  } else {
    line(out, depth, std::string(role) + " -");
  }
}

void type_path(std::string& out, int depth, const TypePath& p) {
  line(out, depth,
       "path leading_colon=" + num(p.leading_colon) + " qself=" + num(p.qself.has_value()) +
           " segments=" + num(p.segments.size()));
  if (p.qself) {
    line(out, depth + 1, "qself position=" + num(p.qself->position));
    opt_type(out, depth + 2, "qself.type", p.qself->type);
  }
  // Inputs and output are printed whatever args_kind says. A segment with neither shows inputs=0
  // and an "output -" line, so a stray value in an unexpected kind of segment is visible too.
  for (const PathSegment& s : p.segments) {
    line(out, depth + 1,
         "segment " + ident(s.ident) + " args_kind=" + num(static_cast<int>(s.args_kind)) +
             " args=" + num(s.args.size()) + " inputs=" + num(s.inputs.size()));
    for (const GenericArgument& a : s.args) {
      line(out, depth + 2, "arg kind=" + num(static_cast<int>(a.kind)) + " tokens=" + toks(a.tokens));
      if (a.type) type(out, depth + 3, "arg.type", *a.type);
    }
    for (const Box<Type>& in : s.inputs) opt_type(out, depth + 2, "input", in);
    opt_type(out, depth + 2, "output", s.output);
  }
}

void type(std::string& out, int depth, const char* role, const Type& ty) {
  line(out, depth,
       std::string(role) + " kind=" + num(static_cast<int>(ty.kind)) + " span=" + span(ty.span) +
           " mut=" + num(ty.mut_) + " tokens=" + toks(ty.tokens));
  if (!ty.lifetime.empty()) line(out, depth + 1, "lifetime=" + toks(ty.lifetime));
  if (!ty.len.empty()) line(out, depth + 1, "len=" + toks(ty.len));
  // A type of kind Path prints its path even with no segments, and another kind prints one only if
  // its path has segments. A path left filled in on the wrong kind therefore shows.
  if (ty.kind == Type::Kind::Path || !ty.path.segments.empty()) type_path(out, depth + 1, ty.path);
  if (ty.elem) type(out, depth + 1, "elem", *ty.elem);
  // Null entries keep their place in the list through opt_type(), while a null `elem` above prints
  // nothing at all.
  for (const Box<Type>& e : ty.elems) opt_type(out, depth + 1, "elems", e);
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
  // Both small parsers run on the arguments of every attribute, whether or not they look like a
  // list or a number. The failures are output to compare as well: the list parser's message and
  // span, and "-" for a non-integer.
  Result<std::vector<Ident>> idents = parse_ident_list(a.args);
  if (idents) {
    std::string names;
    for (const Ident& i : *idents) names += " " + ident(i);
    line(out, depth + 1, "ident_list ok [" + names + " ]");
  } else {
    line(out, depth + 1, "ident_list error " + esc(idents.error().message) + " span=" + span(idents.error().span));
  }
  std::optional<std::uint64_t> value = parse_int_literal(a.args);
  line(out, depth + 1, "int_literal " + (value ? num(*value) : std::string("-")));
}

void attributes(std::string& out, int depth, const std::vector<Attribute>& attrs) {
  line(out, depth, "attrs " + num(attrs.size()));
  for (const Attribute& a : attrs) attribute(out, depth + 1, a);
}

void fields(std::string& out, int depth, const Fields& f) {
  line(out, depth,
       "fields kind=" + num(static_cast<int>(f.kind)) + " group_span=" + num(f.group_span) +
           " trailing_comma=" + num(f.trailing_comma) + " size=" + num(f.size()));
  for (const Field& field : f.fields) {
    line(out, depth + 1,
         "field name=" + (field.name ? ident(*field.name) : std::string("-")) + " span=" + span(field.span) +
             " colon=" + sep(field.colon) + " comma=" + sep(field.comma) + " vis=" + toks(field.vis.tokens));
    attributes(out, depth + 2, field.attrs);
    type(out, depth + 2, "ty", field.ty);
    // Parses the type a second time from the tokens it kept, which exercises parse_type on a
    // stream taken out of a larger one. Only kind, span and tokens are printed, since the full
    // tree of the first parse is just above.
    Result<Type> again = parse_type(field.ty.tokens);
    if (again) {
      line(out, depth + 2,
           "reparsed kind=" + num(static_cast<int>(again->kind)) + " span=" + span(again->span) +
               " tokens=" + toks(again->tokens));
    } else {
      line(out, depth + 2, "reparsed error " + esc(again.error().message) + " span=" + span(again.error().span));
    }
    line(out, depth + 2, "printed=" + toks(to_tokens(field)));
  }
}

void generics(std::string& out, int depth, const Generics& g) {
  // The three counts come from the methods of Generics and the list below from `params`, so a
  // disagreement between the two can be seen in one dump.
  line(out, depth,
       "generics span=" + span(g.span) + " lifetimes=" + num(g.lifetimes()) + " types=" + num(g.type_params()) +
           " consts=" + num(g.const_params()) + " tokens=" + toks(g.tokens));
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

// Prints fields and variants for every item without looking at its kind. The part an item does not
// use then appears with its default values, and data landing in the wrong part is not hidden.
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
    if (v.discriminant) {
      std::optional<std::uint64_t> value = parse_int_literal(v.discriminant->tokens);
      line(out, 3,
           "discriminant span=" + span(v.discriminant->span) + " tokens=" + toks(v.discriminant->tokens) +
               " int=" + (value ? num(*value) : std::string("-")));
    }
    // print() writes into a stream it is given, so each variant gets a new one and its line holds
    // no tokens of the variant before.
    TokenStream printed;
    print(v, printed);
    line(out, 3, "printed=" + toks(printed));
  }
  line(out, 1, "printed=" + toks(to_tokens(it)));
}

void error(std::string& out, const char* what, const Error& e) {
  out += std::string(what) + " error " + esc(e.message) + " span=" + span(e.span) + "\n";
}

// Handles one source from text to output. With `full` unset only the item parser runs and a
// success prints just its tokens, which keeps the many dropped-word variants short; errors are
// printed in full either way.
void one(const core_diff::Input& input, bool full, Counts& counts) {
  std::string out = "== " + input.label + "\n";
  ++counts.sources;
  SpanTable spans;
  LexResult lexed = lex(input.text, &spans);
  // Without tokens there is nothing to parse, so this path writes its own output and leaves. The
  // source counts as a lex error and not as an item error.
  if (!lexed.ok()) {
    ++counts.lex_errors;
    out += "lex error " + esc(lexed.error->message) + " offset=" + num(lexed.error->offset) + "\n";
    std::fputs(out.c_str(), stdout);
    return;
  }
  Result<Item> parsed = parse_item(lexed.tokens);
  if (!parsed) {
    ++counts.item_errors;
    error(out, "item", parsed.error());
  } else {
    ++counts.items;
    if (full) {
      item(out, *parsed);
    } else {
      out += "item ok printed=" + toks(to_tokens(*parsed)) + "\n";
    }
  }
  // The same tokens go to the type and identifier parsers even if they formed a valid item. Their
  // failures are printed but have no counter, so the totals show only how many succeeded.
  if (full) {
    Result<Type> ty = parse_type(lexed.tokens);
    if (ty) {
      ++counts.types;
      type(out, 0, "type", *ty);
    } else {
      error(out, "type", ty.error());
    }
    Result<Ident> id = parse_ident(lexed.tokens);
    if (id) {
      ++counts.idents;
      out += "ident ok " + ident(*id) + "\n";
    } else {
      error(out, "ident", id.error());
    }
  }
  std::fputs(out.c_str(), stdout);
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before read_inputs(): it removes --drop-words from argv and lowers argc through its
  // reference. With the arguments "--drop-words f", argc falls from 3 to 2 and argv[1] becomes
  // "f".
  const core_diff::ParseOptions options = core_diff::parse_options(argc, argv);
  Counts counts;
  for (const core_diff::Input& input : core_diff::read_inputs(argc, argv)) {
    one(input, true, counts);
    // The input "a b" yields two variants, " b" and "a ", so it adds three to the source count in
    // all.
    if (options.drop_words)
      for (const core_diff::Input& variant : core_diff::drop_word_variants(input)) one(variant, false, counts);
  }
  // Sources always equal lex errors plus items plus item errors, because one() takes exactly one
  // of those three paths.
  std::printf("sources %zu, lex errors %zu, items %zu, item errors %zu, types %zu, idents %zu\n", counts.sources,
              counts.lex_errors, counts.items, counts.item_errors, counts.types, counts.idents);
  return 0;
}
