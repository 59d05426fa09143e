// Expands the cases of quote_cases.h with the new core's templates and runs
// its builders, in quote_dump_old's format, for the two to be diffed.
// Internal errors come back through an abort handler of this tool's own.
#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

#include "syntax/diagnostics.h"
#include "syntax/lexer.h"
#include "syntax/quote.h"
#include "tools/core-diff/quote_cases.h"

namespace {

using namespace tessera;

// Prints flat token runs, or the message of an internal error, for each template case and then for
// each builder input. Calls expected to fail go through guarded(), which takes a plain function
// and a context pointer, so the small `_of` functions and expand() exist to give each call that
// shape. An abort comes back by longjmp, which runs no destructors, so owners such as Items are
// built by the caller outside the guarded call. The two counters cover the whole run and are
// printed by main.
std::size_t g_tokens = 0, g_aborts = 0;

void dump(Tokens s) {
  for (const Token& t : s) {
    ++g_tokens;
    switch (t.kind) {
      case TokenKind::Ident:
        std::printf("  ident %s raw=%d span=%u\n", core_diff::escaped(t.text.ptr, t.text.len).c_str(), t.raw ? 1 : 0,
                    t.span);
        break;
      case TokenKind::Punct:
        std::printf("  punct %c spacing=%d span=%u\n", t.ch, static_cast<int>(t.spacing), t.span);
        break;
      case TokenKind::Literal:
        std::printf("  literal %s span=%u\n", core_diff::escaped(t.text.ptr, t.text.len).c_str(), t.span);
        break;
      case TokenKind::Open:
        std::printf("  open %d span=%u\n", static_cast<int>(t.delimiter), t.span);
        break;
      case TokenKind::Close:
        std::printf("  close %d span=%u\n", static_cast<int>(t.delimiter), t.span);
        break;
    }
  }
}

// The handler has to stay the first member: jump_back() receives a pointer to it and casts that to
// the whole Guard to reach the jump buffer.
struct Guard {
  AbortHandler handler;
  std::jmp_buf back;
};

[[noreturn]] void jump_back(AbortHandler* self) { std::longjmp(reinterpret_cast<Guard*>(self)->back, 1); }

// Runs `f(context)` (which must leave nothing with a destructor alive where it
// may abort) and prints its tokens or its internal error.
void guarded(Tokens (*f)(const void*), const void* context) {
  // The guard lives in this frame, which is still active whenever `f` aborts, so the jump target
  // is valid for the whole call.
  Guard guard{};
  guard.handler.jump = &jump_back;
  push_abort_handler(&guard.handler);
  // setjmp returns 0 when first reached and 1 when jump_back() lands here, so this branch runs
  // only after an abort. No token of the failed call is printed, as dump() comes after `f` has
  // returned.
  if (setjmp(guard.back) != 0) {
    ++g_aborts;
    // Up to a NUL byte, as the C ABI hands a message over (and the old core's messages are C strings).
    const Str message = guard.handler.message.substr(0, guard.handler.message.find('\0'));
    std::printf("  abort %s\n", core_diff::escaped(message.ptr, message.len).c_str());
    return;
  }
  const Tokens out = f(context);
  pop_abort_handler(&guard.handler);
  dump(out);
}

// Spans in flat order from `next`, a group's Close sharing its Open's.
Tokens number_spans(Tokens s, SpanId next) {
  Token* out = make_raw<Token>(s.len);
  for (std::uint32_t i = 0; i < s.len; ++i) {
    out[i] = s[i];
    // For a Close, `match` is the distance back to its Open, whose span is already set because the
    // loop runs forward. The value "(y)" at index 9 starts at 1000 and gets 1000, 1001, 1000.
    out[i].span = s[i].is_close() ? out[i - s[i].match].span : next++;
  }
  return Tokens(out, s.len);
}

Tokens value_of(std::size_t index) {
  const core_diff::ValueSpec& spec = core_diff::value_specs()[index];
  Tokens t;
  if (lex(Str::of(spec.source), t) != nullptr) {
    std::printf("value %s does not lex\n", spec.source);
    std::exit(1);
  }
  // Takes one flat token off the end. This equals removing a whole tree only while such values end
  // in a plain token; a value ending in a group would lose just its Close.
  if (spec.drop_last) t.len -= 1;
  // Each value has its own block of a hundred spans, so a span in the output tells which value the
  // token came from. Index 0 starts at 100 and index 5 at 600.
  return number_spans(t, static_cast<SpanId>(100 * (index + 1)));
}

// Five slots are the most a case can need: four placeholder names, plus one unknown or repeated
// argument. More placeholders in quote_cases.h need larger arrays here and more cases in expand().
struct Expansion {
  Str source;
  Str names[5];
  Tokens values[5];
  std::size_t count;
};

Tokens expand(const void* context) {
  const Expansion& e = *static_cast<const Expansion*>(context);
  // The template is built inside the guarded call, so an internal error from building it is caught
  // just like one from expanding it.
  const Template tpl(e.source);
  const Str* n = e.names;
  const Tokens* v = e.values;
  switch (e.count) {
    case 0:
      return tpl.expand({});
    case 1:
      return tpl.expand({{n[0], v[0]}});
    case 2:
      return tpl.expand({{n[0], v[0]}, {n[1], v[1]}});
    case 3:
      return tpl.expand({{n[0], v[0]}, {n[1], v[1]}, {n[2], v[2]}});
    case 4:
      return tpl.expand({{n[0], v[0]}, {n[1], v[1]}, {n[2], v[2]}, {n[3], v[3]}});
    default:
      return tpl.expand({{n[0], v[0]}, {n[1], v[1]}, {n[2], v[2]}, {n[3], v[3]}, {n[4], v[4]}});
  }
}

void run_templates() {
  std::size_t index = 0;
  for (const core_diff::QuoteCase& c : core_diff::quote_cases()) {
    std::printf("== template %zu: %s\n", index++, core_diff::escaped(c.source.data(), c.source.size()).c_str());
    ArenaScope scope;
    Expansion e{};
    // Source and names are pointers into the case's own strings, which the vector being looped
    // over keeps alive until the loop ends.
    e.source = Str(c.source.data(), c.source.size());
    for (const auto& [name, value] : c.args) {
      e.names[e.count] = Str(name.data(), name.size());
      e.values[e.count++] = value_of(value);
    }
    guarded(&expand, &e);
  }
}

struct Text {
  Str text;
};
Tokens ident_of(const void* c) {
  // The token is placed in make_raw storage, not in a local, because the returned Tokens is read
  // after this function has ended.
  return one(*new (make_raw<Token>(1)) Token(make_ident(static_cast<const Text*>(c)->text, 3)));
}
Tokens punct_seq_of(const void* c) { return punct_seq(static_cast<const Text*>(c)->text, 4); }
Tokens lifetime_of(const void* c) { return lifetime(static_cast<const Text*>(c)->text, 5); }
Tokens u8_of(const void* c) {
  return one(*new (make_raw<Token>(1)) Token(lit_u8(*static_cast<const std::uint64_t*>(c), 3)));
}

struct Items {
  Vec<Tokens> items;
  char sep;
};
Tokens join_of(const void* c) { return join(static_cast<const Items*>(c)->items, static_cast<const Items*>(c)->sep); }
Tokens join_terminated_of(const void* c) {
  return join_terminated(static_cast<const Items*>(c)->items, static_cast<const Items*>(c)->sep);
}

void run_builders() {
  for (const std::string& text : core_diff::builder_texts()) {
    std::printf("== builders of %s\n", core_diff::escaped(text.data(), text.size()).c_str());
    ArenaScope scope;
    const Text t{Str(text.data(), text.size())};
    const Str literal = string_literal(t.text);
    std::printf("  string_literal %s\n", core_diff::escaped(literal.ptr, literal.len).c_str());
    guarded(&ident_of, &t);
    guarded(&punct_seq_of, &t);
    guarded(&lifetime_of, &t);
    const Token lit = lit_str(t.text, 6);
    dump(one(lit));
    dump(to_compile_error(Error{t.text, {7, 8}}));
  }
  for (std::uint64_t v : {0ull, 1ull, 42ull, 255ull, 256ull, 18446744073709551615ull}) {
    std::printf("== integer %llu\n", static_cast<unsigned long long>(v));
    ArenaScope scope;
    const Token both[2] = {lit_int(v, 1), lit_usize(v, 2)};
    dump(Tokens(both, 2));
    // The list goes past 255, more than a u8 can hold, so this builder is guarded while the two
    // wider ones above are not.
    guarded(&u8_of, &v);
  }
  const std::size_t n = core_diff::value_specs().size();
  for (char sep : {',', ';', '+', '|', '\'', 'x', '\0'}) {
    for (std::size_t first = 0; first <= n; ++first) {
      for (std::size_t count : {0, 1, 2, 3}) {
        // Keeps the run inside the value list. With 24 values, `first` may reach 24 only for count
        // 0, which gives 25 + 24 + 23 + 22 = 94 runs per separator.
        if (first + count > n) continue;
        ArenaScope scope;
        Items items{{}, sep};
        for (std::size_t i = first; i < first + count; ++i) items.items.push(value_of(i));
        std::printf("== join sep=%d first=%zu count=%zu\n", sep, first, count);
        guarded(&join_of, &items);
        guarded(&join_terminated_of, &items);
        // tuple_elems() takes no separator, so running it for one of them is enough.
        if (sep == ',') dump(tuple_elems(items.items));
      }
    }
  }
}

}  // namespace

int main() {
  run_templates();
  run_builders();
  std::printf("tokens %zu aborts %zu\n", g_tokens, g_aborts);
}
