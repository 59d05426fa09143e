#include "adapters/cli/expand.h"

#include <csetjmp>
#include <utility>

#include "adapters/cli/compile_errors.h"
#include "adapters/cli/items.h"
#include "syntax/quote.h"

namespace tessera::cli {

namespace {

// Where an expansion happens: its nesting depth and the call site that
// call-site spans in its tokens stand for.
struct Context {
  int depth = 0;
  SpanRange call_site;
};

// One use of a derive found in an item's `#[derive(...)]` lists.
struct DeriveUse {
  MacroName macro;
  SpanRange span;  // the path in the list
};

// A macro's output, held outside the arenas: the arena of its call is freed
// when the call returns, and these tokens once they are expanded. Their texts
// are in `texts` until settle() copies them into the run's arena, which
// outlives both.
struct HeldOutput {
  std::vector<Token> tokens;
  std::vector<std::size_t> text_at;  // where each token's text starts in `texts`
  std::string texts;

  Tokens view() const { return Tokens(tokens.data(), static_cast<std::uint32_t>(tokens.size())); }
};

class Expander {
 public:
  explicit Expander(MacroTable macros) : macros_(macros) {}

  // Each expands onto the end of `out`: a file's expansion is built from
  // thousands of pieces, in one buffer grown geometrically.
  void expand_stream(Tokens stream, const Context& ctx, TokenBuf& out);
  std::optional<HeldOutput> invoke(MacroName macro, Tokens attr, Tokens item, SpanRange call_site);
  std::vector<Diagnostic> take_diagnostics() { return std::move(diagnostics_); }

 private:
  void expand_item(RawItem item, const Context& ctx, TokenBuf& out);
  void expand_attribute_macro(RawItem item, std::size_t attr_index, MacroName macro, const Context& ctx, TokenBuf& out);
  void expand_derives(RawItem item, const Context& ctx, TokenBuf& out);
  void report(std::string message, SpanRange span, std::optional<std::string> help = std::nullopt) {
    diagnostics_.push_back({std::move(message), span, std::move(help)});
  }

  MacroTable macros_;
  std::vector<Diagnostic> diagnostics_;
};

std::string str(Str s) { return std::string(s.ptr, s.len); }

// A span that stands for the enclosing call site when it is the call site.
SpanRange resolve(SpanRange span, const Context& ctx) {
  if (span.first == kCallSite) return ctx.call_site;
  if (span.last == kCallSite) span.last = span.first;
  return span;
}

const MacroDescriptor* find_macro(MacroTable macros, MacroName name) {
  for (const MacroDescriptor& d : macros)
    if (d.name == Str::of(macro_display_name(name)) && (d.kind == MacroKind::Attribute) == is_attribute_macro(name))
      return &d;
  return nullptr;
}

void hold(Tokens output, HeldOutput& held) {
  held.tokens.assign(output.begin(), output.end());
  held.text_at.resize(output.size());
  for (std::uint32_t i = 0; i < output.size(); ++i) {
    held.text_at[i] = held.texts.size();
    held.texts.append(output[i].text.ptr, output[i].text.len);
  }
}

// Copies the held output's texts into the current arena, where the tokens
// point to them from now on.
void settle(HeldOutput& held) {
  const Str texts = copy_str(Str(held.texts.data(), held.texts.size()));
  for (std::size_t i = 0; i < held.tokens.size(); ++i)
    held.tokens[i].text = Str(texts.ptr + held.text_at[i], held.tokens[i].text.len);
  held.texts.clear();
  held.text_at.clear();
}

// An abort handler that jumps back into call_guarded. The handler comes
// first, so the guard is found from the handler's address.
struct Guard {
  AbortHandler handler;
  std::jmp_buf back;
};

[[noreturn]] void jump_back(AbortHandler* self) { std::longjmp(reinterpret_cast<Guard*>(self)->back, 1); }

// Runs the macro in an arena of its own, freed when it returns, so that a
// file's expansion keeps only the macros' outputs (in `held`). An internal
// abort inside it ends the call with its message instead. Only the core's
// frames, which own nothing with a destructor, lie between the setjmp and
// the abort.
bool call_guarded(const MacroDescriptor& macro, Tokens attr, Tokens item, HeldOutput& held,
                  std::string& abort_message) {
  ArenaScope call;
  Guard guard{};
  guard.handler.jump = &jump_back;
  push_abort_handler(&guard.handler);
  if (setjmp(guard.back) != 0) {
    // internal_abort() has already removed the handler.
    abort_message = str(guard.handler.message);
    return false;
  }
  const Tokens output = macro.kind == MacroKind::Derive ? macro.derive(item) : macro.attribute(attr, item);
  pop_abort_handler(&guard.handler);
  hold(output, held);
  return true;
}

std::optional<MacroName> attribute_macro_of(Tokens attr) {
  std::optional<AttributeView> view = view_attribute(attr);
  if (!view) return std::nullopt;
  return attribute_macro_for_path(view->path);
}

// The derive macro an entry of a `derive(...)` list names, if it is one of ours.
std::optional<MacroName> derive_macro_of(Tokens entry) {
  const Trees trees(entry);
  std::optional<TokenPath> path = read_path(trees);
  if (!path || path->end != trees.size()) return std::nullopt;
  return derive_macro_for_path(path->segments);
}

bool is_derive_list(Tokens attr) {
  std::optional<AttributeView> view = view_attribute(attr);
  return view && view->path.size() == 1 && view->path[0] == "derive" &&
         view->args_kind == AttributeView::Args::Delimited;
}

// Takes our derives out of one `#[derive(...)]` attribute; returns them in
// list order. The attribute keeps the other entries and is emptied when none
// remain.
std::vector<DeriveUse> take_derives(Tokens& attr) {
  std::vector<DeriveUse> uses;
  const Trees trees(attr);  // `#` and the bracket group
  const Trees bracket(trees.inner(1));
  const std::size_t list = bracket.size() - 1;
  std::vector<Tokens> kept;
  for (Tokens entry : split_commas(bracket.inner(list))) {
    if (std::optional<MacroName> m = derive_macro_of(entry))
      uses.push_back({*m, span_of(entry)});
    else
      kept.push_back(entry);
  }
  if (uses.empty()) return uses;
  if (kept.empty()) {
    attr = Tokens();
    return uses;
  }
  Vec<Tokens> entries;
  for (Tokens entry : kept) entries.push(entry);
  TokenBuf rebuilt;
  rebuilt.push(trees[0]);
  rebuilt.open(trees[1].delimiter, trees[1].span);
  rebuilt.append(bracket.slice(0, list));
  rebuilt.group(bracket[list].delimiter, join(entries), bracket[list].span);
  rebuilt.close();
  attr = rebuilt.view();
  return uses;
}

// An item's tokens, as they stand, onto the end of `out`.
void append(const RawItem& item, TokenBuf& out) {
  for (Tokens a : item.attrs) out.append(a);
  out.append(item.body);
}

void Expander::expand_stream(Tokens stream, const Context& ctx, TokenBuf& out) {
  for (RawItem& item : split_items(stream)) expand_item(std::move(item), ctx, out);
}

void Expander::expand_item(RawItem item, const Context& ctx, TokenBuf& out) {
  for (std::size_t i = 0; i < item.attrs.size(); ++i)
    if (std::optional<MacroName> m = attribute_macro_of(item.attrs[i])) {
      expand_attribute_macro(std::move(item), i, *m, ctx, out);
      return;
    }
  if (const Token* module = inline_module_body(item)) {
    // The module's brace group is the body's last tree.
    const auto at = static_cast<std::uint32_t>(module - item.body.ptr);
    const Tokens contents = item.body.inner(at);
    item.body = item.body.slice(0, at);
    append(item, out);
    out.open(module->delimiter, module->span);
    expand_stream(contents, ctx, out);
    out.close();
    return;
  }
  expand_derives(std::move(item), ctx, out);
}

void Expander::expand_attribute_macro(RawItem item, std::size_t attr_index, MacroName macro, const Context& ctx,
                                      TokenBuf& out) {
  Tokens attr = item.attrs[attr_index];
  item.attrs.erase(item.attrs.begin() + static_cast<long>(attr_index));
  SpanRange call_site = resolve(span_of(attr), ctx);
  const std::string name = std::string("#[") + macro_display_name(macro) + "]";
  if (ctx.depth >= kRecursionLimit) {
    report("recursion limit reached while expanding `" + name + "`", call_site);
    return;
  }
  AttributeView view = *view_attribute(attr);
  if (view.args_kind == AttributeView::Args::NameValue) {
    report("key-value macro attributes are not supported", call_site);
    return;
  }
  std::optional<HeldOutput> output = invoke(macro, view.args, item.tokens(), call_site);
  if (!output) return;
  expand_stream(output->view(), Context{ctx.depth + 1, call_site}, out);
}

void Expander::expand_derives(RawItem item, const Context& ctx, TokenBuf& out) {
  std::vector<DeriveUse> uses;
  for (Tokens& attr : item.attrs)
    if (is_derive_list(attr))
      for (DeriveUse& use : take_derives(attr)) uses.push_back(use);
  if (uses.empty()) {
    append(item, out);
    return;
  }
  std::erase_if(item.attrs, [](Tokens a) { return a.empty(); });

  const Tokens input = item.tokens();
  out.append(input);
  for (const DeriveUse& use : uses) {
    SpanRange call_site = resolve(use.span, ctx);
    if (ctx.depth >= kRecursionLimit) {
      report(std::string("recursion limit reached while expanding `") + macro_display_name(use.macro) + "`", call_site);
      continue;
    }
    if (std::optional<HeldOutput> output = invoke(use.macro, {}, input, call_site))
      expand_stream(output->view(), Context{ctx.depth + 1, call_site}, out);
  }
}

std::optional<HeldOutput> Expander::invoke(MacroName macro, Tokens attr, Tokens item, SpanRange call_site) {
  const MacroDescriptor* descriptor = find_macro(macros_, macro);
  if (descriptor == nullptr) {
    report(std::string("cannot find macro `") + macro_display_name(macro) + "`", call_site);
    return std::nullopt;
  }
  const char* panicked = is_attribute_macro(macro) ? "custom attribute panicked" : "proc-macro derive panicked";
  HeldOutput held;
  std::string abort_message;
  if (!call_guarded(*descriptor, attr, item, held, abort_message)) {
    report(panicked, call_site, "message: " + abort_message);
    return std::nullopt;
  }
  settle(held);
  for (const Error& error : find_compile_errors(held.view())) {
    SpanRange span = resolve(error.span, Context{0, call_site});
    report(str(error.message), span);
  }
  return held;
}

}  // namespace

Expansion expand_file(Tokens file, MacroTable macros) {
  Expander expander(macros);
  TokenBuf tokens;
  expander.expand_stream(file, Context{}, tokens);
  return Expansion{tokens.view(), expander.take_diagnostics()};
}

Expansion expand_single(MacroName macro, Tokens attr, Tokens item, MacroTable macros) {
  Expander expander(macros);
  std::optional<HeldOutput> output = expander.invoke(macro, attr, item, SpanRange{});
  // The output's tokens, into the arena with their texts.
  return Expansion{output ? concat({output->view()}) : Tokens(), expander.take_diagnostics()};
}

}  // namespace tessera::cli
