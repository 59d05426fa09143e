// Templates: lexed once per source text into a short program of copy runs,
// placeholders and the groups around placeholders, then expanded by running
// that program. Template tokens are permanent, so a run is copied without
// touching any reference count.
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/box.h"
#include "host/diagnostics.h"
#include "host/lexer.h"
#include "host/quote.h"

namespace tessera {
namespace {

// Placeholders per template; expand() resolves them into a fixed array.
constexpr std::size_t kMaxPlaceholders = 32;

// One step of a compiled template. The ops of a group that holds a
// placeholder follow its Open op and end with a Close op.
struct Op {
  enum class Kind : std::uint8_t { Copy, Value, Open, Close };
  Kind kind;
  Spacing spacing = Spacing::Alone;       // Value: Joint when punctuation follows the placeholder directly
  Delimiter delimiter = Delimiter::None;  // Open
  std::uint32_t index = 0;                // Value: the placeholder's number
  std::uint32_t fixed = 0;                // Open: tokens the group's own level gets from the template
  std::uint32_t length = 0;               // Copy: tokens; Open: ops up to and including the Close
  const TokenTree* first = nullptr;       // Copy: the template tokens
};

}  // namespace

struct Template::Compiled {
  TokenStream tokens;              // permanent; Copy ops point into it
  std::vector<Op> ops;             // the top level's ops
  std::uint32_t fixed = 0;         // tokens the top level gets from the template
  std::vector<std::string> names;  // placeholder names by number
};

namespace {

struct Value {
  const TokenTree* first;
  const TokenTree* last;
  bool given;
};
using Values = std::array<Value, kMaxPlaceholders>;

// Placeholders are Punct('#') tokens whose text is the name and whose span is
// their number; a group with a placeholder anywhere inside carries the text `#`.
bool is_placeholder(const TokenTree& t) { return t.kind == TokenTree::Kind::Punct && t.ch == '#' && !t.text.empty(); }
bool holds_placeholder(const TokenTree& t) { return t.is_group() && !t.text.empty(); }

// Turns `#name` into placeholder tokens and sets every other span to the
// call site. A placeholder's spacing records whether a punctuation character
// follows its name directly in the source, so that expand() can join the
// interpolated stream's last token to it as lexing the substituted text would.
class PlaceholderMarker {
 public:
  PlaceholderMarker(const SpanTable& spans, std::vector<std::string>& names) : spans_(spans), names_(names) {}

  // The marked stream, and whether it holds a placeholder.
  std::pair<TokenStream, bool> mark(TokenStream&& in) {
    TokenStream out;
    out.reserve(in.size());
    bool any = false;
    for (std::size_t i = 0; i < in.size(); ++i) {
      TokenTree& t = in[i];
      if (t.is_punct('#') && i + 1 < in.size() && in[i + 1].is_group(Delimiter::Parenthesis))
        internal_abort("template repetition `#(...)` is not supported; build the list with a loop and join()");
      if (t.is_punct('#') && i + 1 < in.size() && in[i + 1].is_ident()) {
        const TokenTree& name = in[i + 1];
        const bool joined =
            i + 2 < in.size() && in[i + 2].is_punct() && spans_.at(name.span).hi == spans_.at(in[i + 2].span).lo;
        TokenTree p = TokenTree::punct('#', joined ? Spacing::Joint : Spacing::Alone, index_of(name.text));
        p.text = name.text;
        out.push_back(std::move(p));
        any = true;
        ++i;
        continue;
      }
      if (t.is_group()) {
        auto [inner, inner_any] = mark(std::move(t.stream));
        t.stream = std::move(inner);
        if (inner_any) t.text = "#";
        any = any || inner_any;
      }
      t.span = kCallSite;
      out.push_back(std::move(t));
    }
    return {std::move(out), any};
  }

 private:
  SpanId index_of(std::string_view name) {
    for (std::size_t i = 0; i < names_.size(); ++i)
      if (names_[i] == name) return static_cast<SpanId>(i);
    if (names_.size() == kMaxPlaceholders) internal_abort("template has more than 32 distinct placeholders");
    names_.emplace_back(name);
    return static_cast<SpanId>(names_.size() - 1);
  }

  const SpanTable& spans_;
  std::vector<std::string>& names_;
};

// Appends the ops of one level of a marked (permanent) stream; returns how
// many tokens that level gets from the template.
std::uint32_t compile_level(const TokenStream& level, std::vector<Op>& ops) {
  std::uint32_t fixed = 0;
  const TokenTree* const end = level.end();
  for (const TokenTree* t = level.begin(); t != end;) {
    if (is_placeholder(*t)) {
      Op op{Op::Kind::Value};
      op.spacing = t->spacing;
      op.index = t->span;
      ops.push_back(op);
      ++t;
    } else if (holds_placeholder(*t)) {
      const std::size_t open = ops.size();
      Op op{Op::Kind::Open};
      op.delimiter = t->delimiter;
      ops.push_back(op);
      ops[open].fixed = compile_level(t->stream, ops);
      ops.push_back(Op{Op::Kind::Close});
      ops[open].length = static_cast<std::uint32_t>(ops.size() - open);
      ++fixed;
      ++t;
    } else {
      const TokenTree* run = t;
      while (t != end && !is_placeholder(*t) && !holds_placeholder(*t)) ++t;
      Op op{Op::Kind::Copy};
      op.first = run;
      op.length = static_cast<std::uint32_t>(t - run);
      ops.push_back(op);
      fixed += op.length;
    }
  }
  return fixed;
}

Box<Template::Compiled> compile(std::string_view source) {
  SpanTable spans;
  LexResult lexed = lex(source, &spans);
  if (!lexed.ok()) {
    std::string message = "template does not lex: ";
    message += lexed.error->message;
    message += " at line " + std::to_string(lexed.error->line) + ", column " + std::to_string(lexed.error->column);
    message += " of:\n";
    message += source;
    internal_abort(std::move(message));
  }
  auto compiled = Box<Template::Compiled>::make();
  compiled->tokens = PlaceholderMarker(spans, compiled->names).mark(std::move(lexed.tokens)).first;
  compiled->tokens.make_permanent();
  compiled->fixed = compile_level(compiled->tokens, compiled->ops);
  return compiled;
}

// Every template's compiled form with its source text. Deliberately never
// freed: expansions share its permanent tokens for the rest of the process.
// A list under a spin lock rather than a map under a std::mutex, whose
// headers cost compile time: each template is looked up once, when its
// static is first built, and the lock is held for one lexing at most.
const Template::Compiled* compiled_template(std::string_view source) {
  static std::atomic_flag busy;
  static auto* registry = new std::vector<std::pair<std::string, Box<Template::Compiled>>>();
  struct Lock {
    Lock() {
      while (busy.test_and_set(std::memory_order_acquire)) {
      }
    }
    ~Lock() { busy.clear(std::memory_order_release); }
  } lock;
  for (const auto& [text, compiled] : *registry) {
    if (text == source) return compiled.get();
  }
  registry->emplace_back(std::string(source), compile(source));
  return registry->back().second.get();
}

std::size_t size_of(const Value& v) { return static_cast<std::size_t>(v.last - v.first); }

// Room for `extra` more tokens in `out`, growing geometrically so that
// expanding into the same stream again and again stays linear.
void reserve_more(TokenStream& out, std::size_t extra) {
  const std::size_t needed = out.size() + extra;
  if (needed <= out.capacity() && out.unique()) return;
  out.reserve(needed > 2 * out.capacity() ? needed : 2 * out.capacity());
}

// Runs the ops of one level, [op, end), into `out`. Where template and
// interpolated tokens meet, the left token's spacing is set as lexing the
// substituted text would set it: joint only when the two were written
// without a space and both sides are punctuation (`&#lt` gives `&'a`,
// `#ty>` gives `Vec<u8>>`, `#ty = x` keeps `>` and `=` apart).
void expand_level(const Op* op, const Op* end, std::size_t fixed, TokenStream& out, const Values& values) {
  std::size_t needed = fixed;
  for (const Op* o = op; o != end; o += o->kind == Op::Kind::Open ? o->length : 1)
    if (o->kind == Op::Kind::Value) needed += size_of(values[o->index]);
  reserve_more(out, needed);

  std::size_t pending = 0;  // index in `out` of a token whose spacing waits for the next token
  bool has_pending = false;
  bool pending_joined = false;
  const auto settle = [&](bool next_is_punct) {
    if (!has_pending) return;
    has_pending = false;
    TokenTree& t = out[pending];
    if (t.is_punct() && t.ch != '\'') t.spacing = pending_joined && next_is_punct ? Spacing::Joint : Spacing::Alone;
  };

  bool last_from_template = false;
  while (op != end) {
    switch (op->kind) {
      case Op::Kind::Copy:
        settle(op->first->is_punct());
        out.append_copies(op->first, op->first + op->length);
        last_from_template = true;
        ++op;
        break;
      case Op::Kind::Open: {
        settle(false);
        TokenTree g = TokenTree::group(op->delimiter, {}, kCallSite);
        expand_level(op + 1, op + op->length - 1, op->fixed, g.stream, values);
        out.push_back(std::move(g));
        last_from_template = true;
        op += op->length;
        break;
      }
      case Op::Kind::Value: {
        const Value& value = values[op->index];
        if (last_from_template) {
          pending = out.size() - 1, has_pending = true;
          pending_joined = std::as_const(out).back().spacing == Spacing::Joint;
        }
        last_from_template = false;
        if (value.first == value.last) {
          pending_joined = pending_joined && op->spacing == Spacing::Joint;
        } else {
          settle(value.first->is_punct());
          out.append_copies(value.first, value.last);
          pending = out.size() - 1, has_pending = true;
          pending_joined = op->spacing == Spacing::Joint;
        }
        ++op;
        break;
      }
      case Op::Kind::Close:
        unreachable_abort("template group closed twice");
    }
  }
  settle(false);
}

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

}  // namespace

Template::Template(std::string_view source) : compiled_(compiled_template(source)) {}

TokenStream Template::expand(std::initializer_list<Arg> args) const {
  TokenStream out;
  expand_into(out, args);
  return out;
}

void Template::expand_into(TokenStream& out, std::initializer_list<Arg> args) const {
  const std::vector<std::string>& names = compiled_->names;
  Values values;  // only the first names.size() are used
  for (std::size_t i = 0; i < names.size(); ++i) values[i] = Value{nullptr, nullptr, false};
  std::size_t position = 0;
  for (const Arg& arg : args) {
    // Arguments are usually listed in the order their placeholders first appear.
    std::size_t i = position++;
    if (i >= names.size() || !same_name(names[i], arg.name)) {
      i = 0;
      while (i < names.size() && !same_name(names[i], arg.name)) ++i;
    }
    if (i == names.size()) internal_abort("template has no placeholder `#" + std::string(arg.name) + "`");
    if (values[i].given) internal_abort("template argument `" + std::string(arg.name) + "` is given twice");
    values[i] = Value{arg.value.begin(), arg.value.end(), true};
  }
  for (std::size_t i = 0; i < names.size(); ++i)
    if (!values[i].given) internal_abort("template argument `" + names[i] + "` is missing");
  const std::vector<Op>& ops = compiled_->ops;
  expand_level(ops.data(), ops.data() + ops.size(), compiled_->fixed, out, values);
}

}  // namespace tessera
