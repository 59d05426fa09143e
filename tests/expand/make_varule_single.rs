// make_varule with one unsized field: borrowed kinds (Cow, slices, Tessera),
// a tuple struct, an unsized field before a sized one, and an owned field
// (no borrowing conversion) in a struct without a lifetime.
use std::borrow::Cow;
use tessera::Tessera;

#[make_varule(PersonULE)]
#[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Person<'a> {
    pub id: u32,
    pub name: Cow<'a, str>,
}

#[make_varule(ListULE)]
#[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]
struct List<'a>(u8, Tessera<'a, u16>);

#[make_varule(LabelULE)]
#[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]
pub(crate) struct Label<'a> {
    pub(crate) text: &'a [u8],
    weight: u16,
}

#[make_varule(OwnedULE)]
#[tessera::skip_derive(Ord)]
struct Owned {
    tag: char,
    text: String,
}
