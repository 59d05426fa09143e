// With several unsized fields the companion holds them in a field named
// `unsized_fields`, so a sized field cannot have that name.
use tessera::make_varule;

#[make_varule(ClashULE)]
#[derive(PartialEq, Eq, PartialOrd, Ord)]
pub struct Clash<'a> {
    pub unsized_fields: u8,
    pub a: &'a str,
    pub b: &'a str,
}

fn main() {}
