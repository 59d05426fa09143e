// #[make_ule] enum discriminants must be integer literals that fill the
// range from 0 to the largest one, which must fit in a byte. As in
// make_ule_enum_shape.rs, only the first case keeps the map implementation.
use tessera::make_ule;

const ONE: u8 = 1;

#[make_ule(ConstPathULE)]
#[derive(Copy, Clone)]
#[repr(u8)]
enum ConstPath {
    A = 0,
    B = ONE,
}

#[make_ule(ComputedULE)]
#[tessera::skip_derive(TesseraMapKV)]
#[repr(u8)]
enum Computed {
    A = 1 + 1,
}

#[make_ule(GapULE)]
#[tessera::skip_derive(TesseraMapKV)]
#[repr(u8)]
enum Gap {
    A = 0,
    B = 2,
}

#[make_ule(GapsULE)]
#[tessera::skip_derive(TesseraMapKV)]
#[repr(u8)]
enum Gaps {
    F = 5,
    A = 0,
    D = 0x3,
}

#[make_ule(NoZeroULE)]
#[tessera::skip_derive(TesseraMapKV)]
#[repr(u8)]
enum NoZero {
    A = 1,
}

#[make_ule(AboveByteULE)]
#[tessera::skip_derive(TesseraMapKV)]
#[repr(u8)]
enum AboveByte {
    A = 0,
    B = 256,
}

// The check must not depend on the size of the value.
#[make_ule(HugeULE)]
#[tessera::skip_derive(TesseraMapKV)]
#[repr(u8)]
enum Huge {
    A = 0xFFFF_FFFF_FFFF_FFFF,
}

fn main() {}
