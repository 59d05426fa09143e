// An attribute macro sees fields and variants before rustc evaluates their
// `#[cfg]`, so the companion could count members that do not exist (or miss
// ones that do). Every #[cfg] on a member is refused, whether it keeps the
// member or removes it, and so is a #[cfg_attr] that can expand to one.
use tessera::{make_ule, make_varule};

#[make_ule(GappyULE)]
#[tessera::skip_derive(TesseraMapKV)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
#[repr(u8)]
enum Gappy {
    A = 0,
    #[cfg(any())]
    B = 1,
    C = 2,
}

#[make_ule(KeptULE)]
#[tessera::skip_derive(TesseraMapKV)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
#[repr(u8)]
enum Kept {
    A = 0,
    #[cfg(all())]
    B = 1,
}

#[make_ule(NestedULE)]
#[tessera::skip_derive(TesseraMapKV)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
#[repr(u8)]
enum Nested {
    A = 0,
    #[cfg_attr(all(), cfg(any()))]
    B = 1,
}

#[make_ule(PointULE)]
#[tessera::skip_derive(TesseraMapKV)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
struct Point {
    x: u16,
    #[cfg(any())]
    y: u16,
    z: u16,
}

#[make_varule(NoteULE)]
#[tessera::skip_derive(TesseraMapKV)]
#[derive(PartialEq, Eq, PartialOrd, Ord)]
struct Note<'a> {
    id: u32,
    #[cfg(all())]
    text: &'a str,
}

fn main() {}
