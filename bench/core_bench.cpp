// The C++ core alone: lexing, parsing and each generator on representative
// items. Reports time per item and tokens per second.
// Each iteration runs in an arena of its own, as each expansion does; an
// internal abort ends the run with its message.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "macros/lib.h"
#include "syntax/base.h"
#include "syntax/lexer.h"
#include "syntax/parse.h"
#include "syntax/syntax.h"

namespace {

using tessera::ArenaScope;
using tessera::Tokens;

// Times the lexer, the parser and the macro entry points on fixed Rust items. Apart from the
// lexing benchmark, each one lexes its inputs once in an outer arena and then repeats the measured
// call in a fresh inner arena. The outer arena must outlive the loop because the tokens are reused
// in each iteration. After the loop, report turns a token count and the iteration number into
// rates.
constexpr std::string_view kUleItem = R"(
    #[derive(ULE)]
    #[repr(C, packed)]
    pub struct PointULE {
        pub x: tessera::ule::RawBytesULE<4>,
        pub y: tessera::ule::RawBytesULE<4>,
        pub tag: u8,
        pub flag: bool,
        pub c: tessera::ule::CharULE,
    }
)";

constexpr std::string_view kMakeUleStruct = R"(
    #[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord, Debug)]
    #[tessera::derive(Debug, Hash)]
    pub struct Point { pub x: u32, pub y: i32, pub tag: char, pub on: bool }
)";

// Explicit discriminants run from 0 to 5 without a gap, under a one-byte repr.
constexpr std::string_view kMakeUleEnum = R"(
    #[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord, Debug)]
    #[repr(u8)]
    pub enum Color { Red = 0, Green = 1, Blue = 2, Cyan = 3, Magenta = 4, Yellow = 5 }
)";

// The last field is the unsized `str`; Rust allows an unsized field only in last place.
constexpr std::string_view kVarUleItem = R"(
    #[repr(C, packed)]
    pub struct RecordULE { pub id: tessera::ule::RawBytesULE<4>, pub flag: bool, pub name: str }
)";

// Shared by the lexing, parsing and make_varule benchmarks, so an edit here shifts the results of
// all three. Three of its fields carry the lifetime `'a`.
constexpr std::string_view kMakeVarule3 = R"(
    #[derive(PartialEq, Eq, PartialOrd, Ord, Debug)]
    #[tessera::derive(Debug)]
    pub struct Record<'a> {
        pub id: u32,
        pub score: i16,
        pub name: Cow<'a, str>,
        pub tags: Tessera<'a, u16>,
        pub blob: &'a [u8],
    }
)";

tessera::Str str(std::string_view s) { return tessera::Str(s.data(), s.size()); }

// Callers open an ArenaScope first and keep it alive for as long as they use the tokens. A lexing
// error is returned rather than raised as an internal abort, so it ends the run here without the
// AbortReporter's message.
Tokens lex_or_die(std::string_view src) {
  Tokens out;
  if (tessera::lex(str(src), out) != nullptr) std::abort();
  return out;
}

// Token trees, a group counting once: every token but the Close ones.
std::size_t count_tokens(Tokens ts) {
  // For `a(b)` this gives 3: `a`, the Open token and `b`.
  std::size_t n = 0;
  for (const auto& t : ts) n += t.is_close() ? 0 : 1;
  return n;
}

// While alive, an internal abort prints its message and ends the run (in
// place of a jump back: the inputs are fixed, so an abort is a bug).
class AbortReporter {
 public:
  AbortReporter() {
    // The hook is set before the handler is pushed, so an abort never finds it without one.
    handler_.jump = &print_and_abort;
    tessera::push_abort_handler(&handler_);
  }
  ~AbortReporter() { tessera::pop_abort_handler(&handler_); }
  // The address of `handler_` is registered, so a copy would pop a handler that was never pushed.
  AbortReporter(const AbortReporter&) = delete;
  AbortReporter& operator=(const AbortReporter&) = delete;

 private:
  [[noreturn]] static void print_and_abort(tessera::AbortHandler* self) {
    // The message is a pointer with a length, so the precision bounds the print instead of a
    // terminating zero.
    std::fprintf(stderr, "internal abort: %.*s\n", static_cast<int>(self->message.len), self->message.ptr);
    std::abort();
  }
  tessera::AbortHandler handler_{};
};

// Call this after the timing loop, when the iteration count is final. kIsRate divides by the
// measured time: 50 tokens over 1000 iterations in 0.01 seconds give 5 million tokens per second.
void report(benchmark::State& state, std::size_t tokens_per_item) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  state.counters["tokens/s"] =
      benchmark::Counter(static_cast<double>(tokens_per_item * state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Lex(benchmark::State& state) {
  AbortReporter aborts;
  for (auto _ : state) {
    // The arena is opened and closed inside the timed loop, so its cost is part of the result and
    // memory does not pile up over iterations.
    ArenaScope arena;
    Tokens out;
    benchmark::DoNotOptimize(tessera::lex(str(kMakeVarule3), out));
    benchmark::DoNotOptimize(out);
  }
  // The arenas of the loop are gone by now, so counting needs another one.
  ArenaScope arena;
  report(state, count_tokens(lex_or_die(kMakeVarule3)));
}
BENCHMARK(BM_Lex);

void BM_ParseItem(benchmark::State& state) {
  AbortReporter aborts;
  // Declared after the reporter, so the handler already covers the lexing of the input and is
  // popped only after this arena has closed.
  ArenaScope inputs;
  Tokens input = lex_or_die(kMakeVarule3);
  for (auto _ : state) {
    ArenaScope arena;
    tessera::Item item;
    benchmark::DoNotOptimize(tessera::parse_item(input, item));
    benchmark::DoNotOptimize(item);
  }
  // Counts the tokens read, as BM_Lex does, so these two rates can be compared with each other.
  report(state, count_tokens(input));
}
BENCHMARK(BM_ParseItem);

// Parse plus generate, from tokens, as rustc calls the core.
void BM_DeriveUle(benchmark::State& state) {
  AbortReporter aborts;
  ArenaScope inputs;
  Tokens input = lex_or_die(kUleItem);
  for (auto _ : state) {
    ArenaScope arena;
    benchmark::DoNotOptimize(tessera::entry::ule_derive(input));
  }
  // One more run outside the timing supplies the count. The rate is therefore in generated tokens,
  // unlike the input tokens of BM_Lex and BM_ParseItem.
  report(state, count_tokens(tessera::entry::ule_derive(input)));
}
BENCHMARK(BM_DeriveUle);

void BM_DeriveVarUle(benchmark::State& state) {
  AbortReporter aborts;
  ArenaScope inputs;
  Tokens input = lex_or_die(kVarUleItem);
  for (auto _ : state) {
    ArenaScope arena;
    benchmark::DoNotOptimize(tessera::entry::varule_derive(input));
  }
  // This extra result is allocated in `inputs`, the only arena still open, and is counted before
  // that closes.
  report(state, count_tokens(tessera::entry::varule_derive(input)));
}
BENCHMARK(BM_DeriveVarUle);

void BM_MakeUleStruct(benchmark::State& state) {
  AbortReporter aborts;
  ArenaScope inputs;
  Tokens input = lex_or_die(kMakeUleStruct);
  // The attribute is lexed outside the loop like the item, so neither adds to the measured time.
  Tokens attr = lex_or_die("PointULE");
  for (auto _ : state) {
    ArenaScope arena;
    benchmark::DoNotOptimize(tessera::entry::make_ule(attr, input));
  }
  report(state, count_tokens(tessera::entry::make_ule(attr, input)));
}
BENCHMARK(BM_MakeUleStruct);

// Uses the same entry point as BM_MakeUleStruct, so the difference between the two comes from the
// item and not from the call.
void BM_MakeUleEnum(benchmark::State& state) {
  AbortReporter aborts;
  ArenaScope inputs;
  Tokens input = lex_or_die(kMakeUleEnum);
  Tokens attr = lex_or_die("ColorULE");
  for (auto _ : state) {
    ArenaScope arena;
    benchmark::DoNotOptimize(tessera::entry::make_ule(attr, input));
  }
  report(state, count_tokens(tessera::entry::make_ule(attr, input)));
}
BENCHMARK(BM_MakeUleEnum);

void BM_MakeVarule3Unsized(benchmark::State& state) {
  AbortReporter aborts;
  ArenaScope inputs;
  Tokens input = lex_or_die(kMakeVarule3);
  Tokens attr = lex_or_die("RecordULE");
  for (auto _ : state) {
    ArenaScope arena;
    benchmark::DoNotOptimize(tessera::entry::make_varule(attr, input));
  }
  // Output tokens again, so the rate depends on how much code is generated as well as on speed;
  // compare time per item when the generated code changes.
  report(state, count_tokens(tessera::entry::make_varule(attr, input)));
}
BENCHMARK(BM_MakeVarule3Unsized);

}  // namespace
