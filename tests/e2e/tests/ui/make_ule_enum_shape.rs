// #[make_ule] enums must be #[repr(u8)], dataless, with every discriminant
// written out. The enum is kept, and so is the map implementation, which then
// fails on the missing companion; the later cases skip it to stay readable.
use tessera::make_ule;

#[make_ule(NoReprULE)]
#[derive(Copy, Clone)]
enum NoRepr {
    A = 0,
}

#[make_ule(ReprU16ULE)]
#[tessera::skip_derive(TesseraMapKV)]
#[repr(u16)]
enum ReprU16 {
    A = 0,
}

#[make_ule(ReprCULE)]
#[tessera::skip_derive(TesseraMapKV)]
#[repr(C)]
enum ReprC {
    A = 0,
}

#[make_ule(TupleVariantULE)]
#[tessera::skip_derive(TesseraMapKV)]
#[repr(u8)]
enum TupleVariant {
    A = 0,
    B(u8) = 1,
}

#[make_ule(BracedVariantULE)]
#[tessera::skip_derive(TesseraMapKV)]
#[repr(u8)]
enum BracedVariant {
    A {} = 0,
}

#[make_ule(ImplicitULE)]
#[tessera::skip_derive(TesseraMapKV)]
#[repr(u8)]
enum Implicit {
    A = 0,
    B,
}

fn main() {}
