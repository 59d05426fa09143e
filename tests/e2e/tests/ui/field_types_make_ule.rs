// Field types without a fixed-size byte form: the first error for each struct
// is at the field's type and names the fix.
use std::borrow::Cow;
use tessera::make_ule;

// A string is variable-length: the note points to #[make_varule].
#[make_ule(CityULE)]
#[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct City {
    pub id: u32,
    pub name: String,
}

// A tuple of a type without a byte form: the first error is at the tuple.
#[make_ule(PosULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Pos {
    pub id: u32,
    pub pos: (u16, &'static str),
}

// A list: the note names Tessera<'a, T> under #[make_varule].
#[make_ule(IdsULE)]
#[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Ids {
    pub ids: Cow<'static, [u32]>,
}

// A float field with the default ordering: floats have no Ord.
#[make_ule(PlaceULE)]
#[derive(Copy, Clone, PartialEq, PartialOrd)]
pub struct Place {
    pub lat: f64,
}

fn main() {}
