// Templates: lexed once per call site into a short program of copy runs and
// placeholders, then expanded by running that program. The program and its
// tokens live in the permanent arena, so a run, with the Opens and Closes of
// the groups around placeholders in it, is copied with one memcpy into the
// expansion's buffer, and those pairs are linked once written.
#include <csetjmp>
#include <cstdint>

#include "syntax/diagnostics.h"
#include "syntax/lexer.h"
#include "syntax/quote.h"

namespace tessera {
namespace {

// Placeholders per template; expand() resolves them into a fixed array.
constexpr std::uint32_t kMaxPlaceholders = 32;
// Nesting of the groups around placeholders; an expansion keeps their Open
// tokens in a fixed array.
constexpr std::uint32_t kMaxGroupDepth = 32;

// One step of a compiled template: a run of template tokens, possibly
// empty, then a placeholder; the last step is the template's last run and
// has none. A run may hold the Open or Close of groups around placeholders,
// whose distances an expansion sets once the group is written. The flags
// tell an expansion which spacings a placeholder's tokens settle.
struct Op {
  const Token* first = nullptr;  // the run's tokens
  std::uint32_t length = 0;
  std::uint32_t marks = 0;       // the run's first Mark
  std::uint32_t mark_count = 0;  // its Marks, in the run's order
  std::uint8_t index = 0;        // the placeholder's number
  bool first_punct = false;      // the run starts with a punctuation character
  bool joint_before = false;     // the run ends with a joint punctuation character other than `'`
  bool joint_after = false;      // punctuation follows the placeholder directly in the source
};

// Where a run holds the Open or the Close of a group around a placeholder.
struct Mark {
  std::uint32_t offset;  // in the run
  bool open;
};

}  // namespace

struct Template::Compiled {
  Tokens tokens;                              // permanent; Copy ops point into it
  Vec<Op> ops;                                // in the order of the template's tokens
  Vec<Mark> marks;                            // of all Copy ops
  std::uint32_t fixed = 0;                    // tokens an expansion gets from the template
  Vec<Str> names;                             // placeholder names by number
  std::uint32_t uses[kMaxPlaceholders] = {};  // how often each placeholder appears
  bool failed = false;                        // the source did not compile: expanding aborts with `error`
  Str error;
};

namespace {

// Placeholders are Punct('#') tokens whose text is the name and whose span is
// their number; the Open of a group with a placeholder anywhere inside
// carries the text `#`.
bool is_placeholder(const Token& t) { return t.kind == TokenKind::Punct && t.ch == '#' && !t.text.empty(); }
bool holds_placeholder(const Token& t) { return t.is_open() && !t.text.empty(); }

// Turns `#name` into placeholder tokens and sets every other span to the
// call site. A placeholder's spacing records whether a punctuation character
// follows its name directly in the source, so that expand() can join the
// interpolated tokens' last one to it as lexing the substituted text would.
class PlaceholderMarker {
 public:
  PlaceholderMarker(const SpanTable& spans, Vec<Str>& names) : spans_(spans), names_(names) {}

  // Appends the marked trees of `in` to `out`; returns whether they hold a placeholder.
  bool mark(Tokens in, TokenBuf& out) {
    bool any = false;
    for (std::uint32_t i = 0; i < in.len;) {
      const Token& t = in[i];
      const std::uint32_t next = in.next(i);
      if (t.is_punct('#') && next < in.len && in[next].is_open(Delimiter::Parenthesis))
        internal_abort("template repetition `#(...)` is not supported; build the list with a loop and join()");
      if (t.is_punct('#') && next < in.len && in[next].is_ident()) {
        const Token& name = in[next];
        const std::uint32_t after = next + 1;
        const bool joined =
            after < in.len && in[after].is_punct() && spans_.at(name.span).hi == spans_.at(in[after].span).lo;
        Token p = punct_token('#', joined ? Spacing::Joint : Spacing::Alone, index_of(name.text));
        p.text = name.text;
        out.push(p);
        any = true;
        i = after;
        continue;
      }
      if (t.is_open()) {
        const std::uint32_t open = out.size();
        out.open(t.delimiter, kCallSite);
        const bool inner_any = mark(in.inner(i), out);
        out.close();
        if (inner_any) out[open].text = "#";
        any = any || inner_any;
        i = next;
        continue;
      }
      Token copy = t;
      copy.span = kCallSite;
      out.push(copy);
      i = next;
    }
    return any;
  }

 private:
  SpanId index_of(Str name) {
    for (std::uint32_t i = 0; i < names_.len; ++i)
      if (names_[i] == name) return static_cast<SpanId>(i);
    if (names_.len == kMaxPlaceholders) internal_abort("template has more than 32 distinct placeholders");
    names_.push(name);
    return static_cast<SpanId>(names_.len - 1);
  }

  const SpanTable& spans_;
  Vec<Str>& names_;
};

// The ops of a marked (permanent) slice, read token by token: runs of
// template tokens between placeholders, groups and all. The Opens of the
// groups around placeholders lose their mark, so that a run copies them as
// they are written.
void compile_ops(Token* tokens, std::uint32_t len, Template::Compiled& compiled) {
  std::uint32_t depth = 0;  // groups around placeholders open at `i`
  Op op;                    // the step being read
  for (std::uint32_t i = 0; i < len; ++i) {
    Token& t = tokens[i];
    if (is_placeholder(t)) {
      if (op.length != 0) {
        const Token& last = op.first[op.length - 1];
        op.joint_before = last.is_punct() && last.ch != '\'' && last.spacing == Spacing::Joint;
      }
      op.index = static_cast<std::uint8_t>(t.span);
      op.joint_after = t.spacing == Spacing::Joint;
      compiled.ops.push(op);
      ++compiled.uses[op.index];
      op = Op();
      op.marks = compiled.marks.len;
      continue;
    }
    ++compiled.fixed;
    if (op.length == 0) {
      op.first = &t;
      op.first_punct = t.is_punct();
    }
    const bool opens = holds_placeholder(t);
    const bool closes = t.is_close() && holds_placeholder(tokens[i - t.match]);
    if (opens || closes) {
      compiled.marks.push(Mark{op.length, opens});
      ++op.mark_count;
    }
    ++op.length;
    if (closes) {
      tokens[i - t.match].text = {};
      --depth;
    }
    if (opens && ++depth > kMaxGroupDepth) internal_abort("template nests more than 32 groups around placeholders");
  }
  compiled.ops.push(op);
}

// Compiles `source` (already in the permanent arena) into `compiled`.
void compile(Str source, Template::Compiled& compiled) {
  SpanTable spans;
  Tokens lexed;
  if (const LexError* error = lex(source, lexed, &spans)) {
    StrBuf message;
    message.add("template does not lex: ").add(error->message);
    message.add(" at line ").add_uint(error->line).add(", column ").add_uint(error->column);
    message.add(" of:\n").add(source);
    internal_abort(message.str());
  }
  TokenBuf marked;
  marked.reserve(lexed.len);
  PlaceholderMarker(spans, compiled.names).mark(lexed, marked);
  compiled.tokens = marked.view();
  compile_ops(&marked[0], marked.size(), compiled);
}

// An abort handler that jumps back into compile_guarded(). The handler comes
// first, so the guard is found from the handler's address.
struct CompileGuard {
  AbortHandler handler;
  std::jmp_buf back;
};

[[noreturn]] void jump_back(AbortHandler* self) { std::longjmp(reinterpret_cast<CompileGuard*>(self)->back, 1); }

// Compiles into `compiled`, keeping an internal error on the way as the
// template's error: a template is built as a function-local static, which
// must not be left half-initialised by a jump out of its constructor.
void compile_guarded(Str source, Template::Compiled& compiled) {
  CompileGuard guard{};
  guard.handler.jump = &jump_back;
  push_abort_handler(&guard.handler);
  if (setjmp(guard.back) != 0) {
    // internal_abort() has already removed the handler.
    compiled.failed = true;
    compiled.error = guard.handler.message;
    return;
  }
  compile(source, compiled);
  pop_abort_handler(&guard.handler);
}

// The 8 or 4 bytes at `p` as one unaligned word.
std::uint64_t word64(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}
std::uint32_t word32(const char* p) {
  std::uint32_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// The interpolated slice of each placeholder, by number. Plain, so that the
// array an expansion keeps on its stack costs nothing to set up.
struct Value {
  const Token* ptr;
  std::uint32_t len;
};
using Values = Value[kMaxPlaceholders];

Value value_of(const Arg& arg) {
  const Tokens tokens = arg.tokens();
  return Value{tokens.ptr, tokens.len};
}

// Where expand_ops() writes: room for exactly the tokens of the expansion,
// taken from the output buffer at once.
struct Cursor {
  Token* at;
};

// Runs the ops of `compiled`, writing at `cursor`; the groups around
// placeholders get their distances when their Close is written. Where
// template and interpolated tokens meet, the left token's spacing is set as
// lexing the substituted text would set it: joint only when the two were
// written without a space and both sides are punctuation (`&#lt` gives `&'a`,
// `#ty>` gives `Vec<u8>>`, `#ty = x` keeps `>` and `=` apart). A group's
// delimiter is no punctuation: a run that starts with one settles nothing
// as joint, and a token before a placeholder is left as it is when it is one.
void expand_ops(const Template::Compiled& compiled, Cursor& cursor, const Values& values) {
  Token* at = cursor.at;
  Token* pending = nullptr;  // a punctuation character whose spacing waits for the next token
  bool pending_joined = false;
  Token* opens[kMaxGroupDepth];  // the Open tokens of the groups being written
  std::uint32_t depth = 0;
  for (const Op *op = compiled.ops.begin(), *last = compiled.ops.end() - 1;; ++op) {
    if (op->length != 0) {
      if (pending != nullptr) pending->spacing = pending_joined && op->first_punct ? Spacing::Joint : Spacing::Alone;
      copy_tokens(at, op->first, op->length);
      if (op->mark_count != 0) {
        for (const Mark *m = compiled.marks.begin() + op->marks, *end = m + op->mark_count; m != end; ++m) {
          if (m->open) {
            opens[depth++] = at + m->offset;
            continue;
          }
          Token* close = at + m->offset;
          Token* open = opens[--depth];
          const auto distance = static_cast<std::uint32_t>(close - open);
          open->match = distance;
          close->match = distance;
        }
      }
      at += op->length;
      pending = op->joint_before ? at - 1 : nullptr;
      pending_joined = true;
    }
    if (op == last) break;
    const Value value = values[op->index];
    if (value.len == 0) {
      pending_joined = pending_joined && op->joint_after;
      continue;
    }
    if (pending != nullptr)
      pending->spacing = pending_joined && value.ptr->is_punct() ? Spacing::Joint : Spacing::Alone;
    copy_tokens(at, value.ptr, value.len);
    at += value.len;
    Token* tail = at - 1;
    pending = tail->is_punct() && tail->ch != '\'' ? tail : nullptr;
    pending_joined = op->joint_after;
  }
  if (pending != nullptr) pending->spacing = Spacing::Alone;
  cursor.at = at;
}

// Fills `values` from `args` by name, with the messages of a wrong list.
void resolve_by_name(const Vec<Str>& names, std::initializer_list<Arg> args, Values& values) {
  bool given[kMaxPlaceholders] = {};
  std::uint32_t position = 0;
  for (const Arg& arg : args) {
    // Arguments are usually listed in the order their placeholders first appear.
    std::uint32_t i = position++;
    if (i >= names.len || !(names[i] == arg.name)) {
      i = 0;
      while (i < names.len && !(names[i] == arg.name)) ++i;
    }
    if (i == names.len) internal_abort(cat({"template has no placeholder `#", arg.name, "`"}));
    if (given[i]) internal_abort(cat({"template argument `", arg.name, "` is given twice"}));
    values[i] = value_of(arg);
    given[i] = true;
  }
  for (std::uint32_t i = 0; i < names.len; ++i)
    if (!given[i]) internal_abort(cat({"template argument `", names[i], "` is missing"}));
}

// Whether the `n` bytes at `a` and `b` are equal, read a word at a time:
// the names of a template's placeholders are compared on every expansion.
bool same_bytes(const char* a, const char* b, std::uint32_t n) {
  if (n > 16) return std::memcmp(a, b, n) == 0;
  if (n >= 8) return word64(a) == word64(b) && word64(a + n - 8) == word64(b + n - 8);
  if (n >= 4) return word32(a) == word32(b) && word32(a + n - 4) == word32(b + n - 4);
  return n == 0 || (a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1]);
}

bool same_name(Str a, Str b) { return a.len == b.len && same_bytes(a.ptr, b.ptr, a.len); }

// Fills `values` from `args`. The common case, every placeholder given once
// in the order of first appearance, needs one comparison per argument.
void resolve(const Vec<Str>& names, std::initializer_list<Arg> args, Values& values) {
  if (args.size() == names.len) {
    std::uint32_t i = 0;
    for (const Arg& arg : args) {
      if (!same_name(names[i], arg.name)) break;
      values[i++] = value_of(arg);
    }
    if (i == names.len) return;
  }
  resolve_by_name(names, args, values);
}

// Fills `values` from `args`; returns the number of tokens of the expansion.
std::uint32_t resolve_and_count(const Template::Compiled& compiled, std::initializer_list<Arg> args, Values& values) {
  resolve(compiled.names, args, values);
  std::uint32_t needed = compiled.fixed;
  for (std::uint32_t i = 0; i < compiled.names.len; ++i) needed += compiled.uses[i] * values[i].len;
  return needed;
}

// The compiled form outlives every expansion: none of it may point into the
// arena of the expansion that happens to build it.
const Template::Compiled* compile_permanent(Str source) {
  PermanentScope permanent;
  Template::Compiled* compiled = make<Template::Compiled>();
  compile_guarded(source, *compiled);
  return compiled;
}

}  // namespace

Template::Template(Str source) {
  PermanentScope permanent;
  compiled_ = compile_permanent(copy_str(source));
}

// Threads that race to expand a template first each compile it (to the same
// program); one of them publishes its own, the others' stay unused.
const Template::Compiled& Template::compile_first() const {
  const Compiled* mine = compile_permanent(source_);
  const Compiled* expected = nullptr;
  if (__atomic_compare_exchange_n(&compiled_, &expected, mine, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) return *mine;
  return *expected;
}

Tokens Template::expand(std::initializer_list<Arg> args) const {
  const Compiled& compiled = this->compiled();
  if (compiled.failed) internal_abort(compiled.error);
  // Without placeholders the expansion is the template's own tokens, which
  // live as long as the process.
  if (compiled.names.empty() && args.size() == 0) return compiled.tokens;
  Values values;  // only the first names.len are used
  const std::uint32_t needed = resolve_and_count(compiled, args, values);
  if (needed == 0) return {};
  // A slice of exactly the expansion's size: most expansions are small and
  // are copied into a larger one at once.
  Cursor cursor{make_raw<Token>(needed)};
  expand_ops(compiled, cursor, values);
  return Tokens(cursor.at - needed, needed);
}

void Template::expand_into(TokenBuf& out, std::initializer_list<Arg> args) const {
  const Compiled& compiled = this->compiled();
  if (compiled.failed) internal_abort(compiled.error);
  Values values;  // only the first names.len are used
  Cursor cursor{out.extend(resolve_and_count(compiled, args, values))};
  expand_ops(compiled, cursor, values);
}

}  // namespace tessera
