// The C++ core alone: lexing, parsing and each generator on representative
// items. Reports time per item and tokens per second.
#include <benchmark/benchmark.h>

#include <string_view>

#include "host/lexer.h"
#include "host/parse.h"
#include "src/lib.h"

namespace {

using tessera::TokenStream;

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

constexpr std::string_view kMakeUleEnum = R"(
    #[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord, Debug)]
    #[repr(u8)]
    pub enum Color { Red = 0, Green = 1, Blue = 2, Cyan = 3, Magenta = 4, Yellow = 5 }
)";

constexpr std::string_view kVarUleItem = R"(
    #[repr(C, packed)]
    pub struct RecordULE { pub id: tessera::ule::RawBytesULE<4>, pub flag: bool, pub name: str }
)";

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

TokenStream lex_or_die(std::string_view src) {
  tessera::LexResult r = tessera::lex(src);
  if (!r.ok()) std::abort();
  return std::move(r.tokens);
}

std::size_t count_tokens(const TokenStream& ts) {
  std::size_t n = 0;
  for (const auto& t : ts) n += 1 + (t.is_group() ? count_tokens(t.stream) : 0);
  return n;
}

void report(benchmark::State& state, std::size_t tokens_per_item) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  state.counters["tokens/s"] =
      benchmark::Counter(static_cast<double>(tokens_per_item * state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Lex(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(tessera::lex(kMakeVarule3));
  report(state, count_tokens(lex_or_die(kMakeVarule3)));
}
BENCHMARK(BM_Lex);

void BM_ParseItem(benchmark::State& state) {
  TokenStream input = lex_or_die(kMakeVarule3);
  for (auto _ : state) benchmark::DoNotOptimize(tessera::parse_item(input));
  report(state, count_tokens(input));
}
BENCHMARK(BM_ParseItem);

// Parse plus generate, from tokens, as rustc calls the core.
void BM_DeriveUle(benchmark::State& state) {
  TokenStream input = lex_or_die(kUleItem);
  for (auto _ : state) benchmark::DoNotOptimize(tessera::entry::ule_derive(input));
  report(state, count_tokens(tessera::entry::ule_derive(input)));
}
BENCHMARK(BM_DeriveUle);

void BM_DeriveVarUle(benchmark::State& state) {
  TokenStream input = lex_or_die(kVarUleItem);
  for (auto _ : state) benchmark::DoNotOptimize(tessera::entry::varule_derive(input));
  report(state, count_tokens(tessera::entry::varule_derive(input)));
}
BENCHMARK(BM_DeriveVarUle);

void BM_MakeUleStruct(benchmark::State& state) {
  TokenStream input = lex_or_die(kMakeUleStruct);
  TokenStream attr = lex_or_die("PointULE");
  for (auto _ : state) benchmark::DoNotOptimize(tessera::entry::make_ule(attr, input));
  report(state, count_tokens(tessera::entry::make_ule(attr, input)));
}
BENCHMARK(BM_MakeUleStruct);

void BM_MakeUleEnum(benchmark::State& state) {
  TokenStream input = lex_or_die(kMakeUleEnum);
  TokenStream attr = lex_or_die("ColorULE");
  for (auto _ : state) benchmark::DoNotOptimize(tessera::entry::make_ule(attr, input));
  report(state, count_tokens(tessera::entry::make_ule(attr, input)));
}
BENCHMARK(BM_MakeUleEnum);

void BM_MakeVarule3Unsized(benchmark::State& state) {
  TokenStream input = lex_or_die(kMakeVarule3);
  TokenStream attr = lex_or_die("RecordULE");
  for (auto _ : state) benchmark::DoNotOptimize(tessera::entry::make_varule(attr, input));
  report(state, count_tokens(tessera::entry::make_varule(attr, input)));
}
BENCHMARK(BM_MakeVarule3Unsized);

}  // namespace
