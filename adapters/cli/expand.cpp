#include "host/cli/expand.h"

#include <exception>
#include <iterator>
#include <utility>

#include "host/cli/compile_errors.h"
#include "host/cli/items.h"
#include "host/quote.h"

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

class Expander {
 public:
  explicit Expander(MacroTable macros) : macros_(macros) {}

  TokenStream expand_stream(const TokenStream& stream, const Context& ctx);
  std::optional<TokenStream> invoke(MacroName macro, const TokenStream& attr, const TokenStream& item,
                                    SpanRange call_site);
  std::vector<Diagnostic> take_diagnostics() { return std::move(diagnostics_); }

 private:
  TokenStream expand_item(RawItem item, const Context& ctx);
  TokenStream expand_attribute_macro(RawItem item, std::size_t attr_index, MacroName macro, const Context& ctx);
  TokenStream expand_derives(RawItem item, const Context& ctx);
  void report(std::string message, SpanRange span, std::optional<std::string> help = std::nullopt) {
    diagnostics_.push_back({std::move(message), span, std::move(help)});
  }

  MacroTable macros_;
  std::vector<Diagnostic> diagnostics_;
};

// Moves `from` onto the end of `to`, growing `to` geometrically: a file's
// expansion is built from thousands of such pieces.
void append_moved(TokenStream& to, TokenStream&& from) {
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

// A span that stands for the enclosing call site when it is the call site.
SpanRange resolve(SpanRange span, const Context& ctx) {
  if (span.first == kCallSite) return ctx.call_site;
  if (span.last == kCallSite) span.last = span.first;
  return span;
}

const MacroDescriptor* find_macro(MacroTable macros, MacroName name) {
  for (const MacroDescriptor& d : macros)
    if (d.name == macro_display_name(name) && (d.kind == MacroKind::Attribute) == is_attribute_macro(name)) return &d;
  return nullptr;
}

std::optional<MacroName> attribute_macro_of(const TokenStream& attr) {
  std::optional<AttributeView> view = view_attribute(attr);
  if (!view) return std::nullopt;
  return attribute_macro_for_path(view->path);
}

// The derive macro an entry of a `derive(...)` list names, if it is one of ours.
std::optional<MacroName> derive_macro_of(const TokenStream& entry) {
  std::optional<TokenPath> path = read_path(entry);
  if (!path || path->end != entry.size()) return std::nullopt;
  return derive_macro_for_path(path->segments);
}

bool is_derive_list(const TokenStream& attr) {
  std::optional<AttributeView> view = view_attribute(attr);
  return view && view->path.size() == 1 && view->path[0] == "derive" &&
         view->args_kind == AttributeView::Args::Delimited;
}

// Takes our derives out of one `#[derive(...)]` attribute; returns them in
// list order. The attribute keeps the other entries and is emptied when none
// remain.
std::vector<DeriveUse> take_derives(TokenStream& attr) {
  std::vector<DeriveUse> uses;
  TokenTree& list = attr[1].stream.back();
  std::vector<TokenStream> kept;
  for (TokenStream& entry : split_commas(list.stream)) {
    if (std::optional<MacroName> m = derive_macro_of(entry))
      uses.push_back({*m, span_of(entry)});
    else
      kept.push_back(std::move(entry));
  }
  if (uses.empty()) return uses;
  if (kept.empty())
    attr.clear();
  else
    list.stream = join(kept);
  return uses;
}

TokenStream Expander::expand_stream(const TokenStream& stream, const Context& ctx) {
  TokenStream out;
  for (RawItem& item : split_items(stream)) append_moved(out, expand_item(std::move(item), ctx));
  return out;
}

TokenStream Expander::expand_item(RawItem item, const Context& ctx) {
  for (std::size_t i = 0; i < item.attrs.size(); ++i)
    if (std::optional<MacroName> m = attribute_macro_of(item.attrs[i]))
      return expand_attribute_macro(std::move(item), i, *m, ctx);
  if (TokenTree* module = inline_module_body(item)) {
    module->stream = expand_stream(module->stream, ctx);
    return item.tokens();
  }
  return expand_derives(std::move(item), ctx);
}

TokenStream Expander::expand_attribute_macro(RawItem item, std::size_t attr_index, MacroName macro,
                                             const Context& ctx) {
  TokenStream attr = std::move(item.attrs[attr_index]);
  item.attrs.erase(item.attrs.begin() + static_cast<long>(attr_index));
  SpanRange call_site = resolve(span_of(attr), ctx);
  const std::string name = std::string("#[") + macro_display_name(macro) + "]";
  if (ctx.depth >= kRecursionLimit) {
    report("recursion limit reached while expanding `" + name + "`", call_site);
    return {};
  }
  AttributeView view = *view_attribute(attr);
  if (view.args_kind == AttributeView::Args::NameValue) {
    report("key-value macro attributes are not supported", call_site);
    return {};
  }
  std::optional<TokenStream> output = invoke(macro, view.args, item.tokens(), call_site);
  if (!output) return {};
  return expand_stream(*output, Context{ctx.depth + 1, call_site});
}

TokenStream Expander::expand_derives(RawItem item, const Context& ctx) {
  std::vector<DeriveUse> uses;
  for (TokenStream& attr : item.attrs)
    if (is_derive_list(attr))
      for (DeriveUse& use : take_derives(attr)) uses.push_back(use);
  if (uses.empty()) return item.tokens();
  std::erase_if(item.attrs, [](const TokenStream& a) { return a.empty(); });

  TokenStream out = item.tokens();
  const TokenStream input = out;
  for (const DeriveUse& use : uses) {
    SpanRange call_site = resolve(use.span, ctx);
    if (ctx.depth >= kRecursionLimit) {
      report(std::string("recursion limit reached while expanding `") + macro_display_name(use.macro) + "`", call_site);
      continue;
    }
    if (std::optional<TokenStream> output = invoke(use.macro, {}, input, call_site))
      append_moved(out, expand_stream(*output, Context{ctx.depth + 1, call_site}));
  }
  return out;
}

std::optional<TokenStream> Expander::invoke(MacroName macro, const TokenStream& attr, const TokenStream& item,
                                            SpanRange call_site) {
  const MacroDescriptor* descriptor = find_macro(macros_, macro);
  if (descriptor == nullptr) {
    report(std::string("cannot find macro `") + macro_display_name(macro) + "`", call_site);
    return std::nullopt;
  }
  const char* panicked = is_attribute_macro(macro) ? "custom attribute panicked" : "proc-macro derive panicked";
  TokenStream output;
  try {
    output = descriptor->kind == MacroKind::Derive ? descriptor->derive(item) : descriptor->attribute(attr, item);
  } catch (const std::exception& e) {
    report(panicked, call_site, std::string("message: ") + e.what());
    return std::nullopt;
  }
  for (Error& error : find_compile_errors(output)) {
    SpanRange span = resolve(error.span, Context{0, call_site});
    report(std::move(error.message), span);
  }
  return output;
}

}  // namespace

Expansion expand_file(const TokenStream& file, MacroTable macros) {
  Expander expander(macros);
  TokenStream tokens = expander.expand_stream(file, Context{});
  return Expansion{std::move(tokens), expander.take_diagnostics()};
}

Expansion expand_single(MacroName macro, const TokenStream& attr, const TokenStream& item, MacroTable macros) {
  Expander expander(macros);
  std::optional<TokenStream> output = expander.invoke(macro, attr, item, SpanRange{});
  return Expansion{output ? std::move(*output) : TokenStream{}, expander.take_diagnostics()};
}

}  // namespace tessera::cli
