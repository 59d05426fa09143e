// make_ule on structs: named fields with mixed visibility, a tuple struct
// (packed companion), and a single field (transparent companion).
#[make_ule(PointULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Point {
    pub x: u32,
    y: i16,
}

#[tessera::make_ule(PairULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
struct Pair(u8, char);

/// A code unit.
#[make_ule(UnitULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
pub(crate) struct Unit {
    pub(crate) value: u16,
}
