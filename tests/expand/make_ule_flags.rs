// make_ule helper attributes: derive(Debug, Hash) adds implementations,
// skip_derive(Ord, TesseraMapKV) removes them; other attributes stay put.
#[make_ule(SpanULE)]
#[tessera::derive(Debug, Hash)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
#[tessera::skip_derive(Ord)]
pub struct Span {
    start: u32,
    len: u16,
}

#[make_ule(MarkULE)]
#[tessera::skip_derive(Ord, TesseraMapKV)]
#[derive(Copy, Clone)]
struct Mark(u8);

#[make_ule(LevelULE)]
#[tessera::skip_derive(Ord)]
#[tessera::derive(Debug, Hash)]
#[derive(Copy, Clone, Debug)]
#[repr(u8)]
enum Level {
    Low = 0,
    High = 1,
}
