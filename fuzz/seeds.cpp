/*
 * Keeps a table of built-in Rust items and turns it into checked token streams, once per process.
 * The first call of lexed_seeds runs lex_all, which lexes the attribute and item of each entry,
 * records their wire encoding, expands them with the entry's macro and reports a finding when the
 * answer contains compile_error. Later calls get the same vector. check_seed_unchanged encodes a
 * seed again and compares the result with the recorded bytes, so the snapshot has to be taken
 * before a macro or an edit sees the tokens.
 */
#include "fuzz/seeds.h"

#include <array>
#include <string>

#include "adapters/abi/wire.h"
#include "syntax/base.h"
#include "syntax/lexer.h"

namespace tessera::fuzz {

namespace {

// The size must be kept equal to the number of entries. A 25th entry does not compile until the
// size is raised; with one entry removed and the size left at 24, the last element would be a
// zeroed Seed with an empty item, and lex_all would lex and expand it like the others.
constexpr std::array<Seed, 24> kSeeds{{
    // derive(ULE): packed named, packed tuple, transparent.
    {Macro::UleDerive, "", R"(#[repr(C, packed)] #[derive(Copy, Clone)]
      pub struct Packed { pub a: u8, b: RawBytesULE<4>, c: [u8; 3], d: CharULE })"},
    {Macro::UleDerive, "", R"(#[repr(packed, C)] struct Pair(u8, pub(crate) <u32 as AsULE>::ULE);)"},
    {Macro::UleDerive, "", R"(#[repr(transparent)] pub struct Wrap(pub RawBytesULE<2>);)"},
    {Macro::UleDerive, "", R"(#[repr(C)] #[repr(packed)] struct Where where u8: Copy { x: u8, y: bool })"},
    // derive(VarULE): sized prefix plus tail, tail alone.
    {Macro::VarUleDerive, "", R"(#[repr(C, packed)]
      pub struct Record { id: <u32 as tessera::ule::AsULE>::ULE, flag: u8, name: str })"},
    {Macro::VarUleDerive, "", R"(#[repr(transparent)] struct Bytes([u8]);)"},
    {Macro::VarUleDerive, "", R"(#[repr(C, packed)] struct Tail(u8, tessera::TesseraSlice<u16>);)"},
    // make_ule structs, with and without helper attributes.
    {Macro::MakeUle, "SpanULE", R"(#[tessera::derive(Debug, Hash)] #[derive(Copy, Clone, Debug)]
      #[tessera::skip_derive(Ord)] pub struct Span { pub start: u32, len: u16 })"},
    {Macro::MakeUle, "MarkULE", R"(#[tessera::skip_derive(Ord, TesseraMapKV)] #[derive(Copy, Clone)]
      struct Mark(u8);)"},
    {Macro::MakeUle, "ThreeULE", R"(/// Docs.
      #[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
      pub(crate) struct Three(pub char, bool, [u16; 2]);)"},
    {Macro::MakeUle, "r#WhereULE", R"(#[derive(Copy, Clone)] struct Where where u8: Copy { r#type: u64, b: i8 })"},
    // make_ule enums.
    {Macro::MakeUle, "LevelULE", R"(#[tessera::derive(Debug, Hash)] #[derive(Copy, Clone, Debug)] #[repr(u8)]
      enum Level { Low = 0, High = 1, Mid = 2 })"},
    {Macro::MakeUle, "KindULE", R"(#[derive(Copy, Clone)] #[repr(C, u8)] #[tessera::skip_derive(Ord)]
      pub enum Kind { #[doc = "a"] A = 0x0, B = 0b1, C = 2_u8, D = 0o3 })"},
    // make_varule with each unsized kind.
    {Macro::MakeVarule, "NameULE", R"(#[derive(Clone)] pub struct Name<'a> { pub id: u32, pub name: Cow<'a, str> })"},
    {Macro::MakeVarule, "BlobULE", R"(struct Blob<'a> { data: Cow<'a, [u8]> })"},
    {Macro::MakeVarule, "ListULE", R"(pub struct List<'a>(u8, Tessera<'a, u16>);)"},
    {Macro::MakeVarule, "StringsULE", R"(struct Strings<'a> { count: u16, items: VarTessera<'a, str> })"},
    {Macro::MakeVarule, "OwnedULE", R"(#[tessera::skip_derive(Ord)] struct Owned { id: u8, s: String })"},
    {Macro::MakeVarule, "VecsULE", R"(#[tessera::skip_derive(TesseraMapKV)] struct Vecs { v: Vec<u32> })"},
    {Macro::MakeVarule, "BoxedULE", R"(struct Boxed { a: char, b: Box<str>, c: Box<[u8]> })"},
    {Macro::MakeVarule, "RefsULE", R"(struct Refs<'a> { s: &'a str, b: &'a [u16] })"},
    {Macro::MakeVarule, "CustomULE", R"(struct Custom<'a> { x: u8, #[tessera::varule(InnerULE)] inner: Inner<'a> })"},
    // make_varule with several unsized fields, named and tuple, and every flag.
    {Macro::MakeVarule, "EntryULE", R"(#[tessera::derive(Serialize, Deserialize, Debug, Hash)]
      #[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]
      pub struct Entry<'a> { pub id: u32, pub name: Cow<'a, str>, pub data: Tessera<'a, u16>, tag: Cow<'a, [u8]> })"},
    {Macro::MakeVarule, "RowULE", R"(#[tessera::skip_derive(Ord, TesseraMapKV)] #[tessera::derive(Debug)]
      struct Row<'a>(u32, Cow<'a, str>, Cow<'a, [u8]>, VarTessera<'a, str>);)"},
}};

// Looks for the identifier anywhere in the answer, not for a macro call, so a seed whose expansion
// merely used that name would be reported too.
bool has_compile_error(Tokens s) {
  for (const Token& t : s)
    if (t.is_ident("compile_error")) return true;
  return false;
}

// The caller passes one span table for all seeds, so that a token's span id is not reused by
// another seed.
Tokens lex_seed(std::string_view source, SpanTable& spans) {
  Tokens tokens;
  if (const LexError* error = lex(Str(source.data(), source.size()), tokens, &spans))
    report_finding("built-in seed does not lex", text(error->message) + "\n" + std::string(source));
  return tokens;
}

void append_bytes(std::vector<std::uint8_t>& to, wire::Bytes bytes) {
  to.insert(to.end(), bytes.ptr, bytes.ptr + bytes.len);
}

// Puts the two encodings back to back with no length between them. That is enough here because the
// bytes are only compared with another result of this function, not decoded.
std::vector<std::uint8_t> encode_pair(Tokens attr, Tokens item) {
  std::vector<std::uint8_t> bytes;
  append_bytes(bytes, wire::encode(attr));
  append_bytes(bytes, wire::encode(item));
  return bytes;
}

std::vector<LexedSeed> lex_all() {
  // The seeds' tokens and their span table outlive every input: they go to
  // the permanent arena; what checking them makes goes to an arena freed
  // after each seed.
  PermanentScope permanent;
  SpanTable spans;
  std::vector<LexedSeed> out;
  for (const Seed& seed : kSeeds) {
    LexedSeed lexed{seed.macro, lex_seed(seed.attr, spans), lex_seed(seed.item, spans), {}};
    // Opened only after both lex_seed calls, so the seed's tokens stay in the permanent arena
    // while the expansion's tokens go when the iteration ends. The snapshot is a std::vector with
    // its own storage and survives the scope.
    ArenaScope scratch;
    lexed.snapshot = encode_pair(lexed.attr, lexed.item);
    const Tokens answer = Case(lexed.attr, lexed.item).expand(lexed.macro);
    if (has_compile_error(answer))
      report_finding("built-in seed is refused by its own macro",
                     std::string(seed.item) + "\nanswer: " + text(to_string(answer)));
    out.push_back(std::move(lexed));
  }
  return out;
}

}  // namespace

void check_seed_unchanged(const LexedSeed& seed) {
  if (encode_pair(seed.attr, seed.item) != seed.snapshot)
    report_finding("a built-in seed changed through an edited copy", text(to_string(seed.item)));
}

const std::vector<LexedSeed>& lexed_seeds() {
  // Initialised on the first call, under the lock the language gives local statics, so concurrent
  // first calls build the table once.
  static const std::vector<LexedSeed> seeds = lex_all();
  return seeds;
}

}  // namespace tessera::fuzz
