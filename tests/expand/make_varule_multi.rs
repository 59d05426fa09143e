// make_varule with several unsized fields stored in one MultiFieldsULE tail:
// named (with getters by field name) and tuple (getters field_<n>).
use std::borrow::Cow;
use tessera::{Tessera, VarTessera};

#[make_varule(EntryULE)]
#[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Entry<'a> {
    pub id: u32,
    pub name: Cow<'a, str>,
    pub data: Tessera<'a, u16>,
}

#[make_varule(RowULE)]
#[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]
struct Row<'a>(u32, Cow<'a, str>, Cow<'a, [u8]>, VarTessera<'a, str>);
