// A borrowing conversion needs the struct's lifetime. Its error stands in
// the conversion's place: the rest is still generated, and the ordering,
// which goes through the conversion, then fails to compile too.
use std::borrow::Cow;
use tessera::make_varule;

#[make_varule(StaticStrULE)]
#[tessera::skip_derive(Ord)]
struct StaticStr {
    id: u32,
    text: &'static str,
}

#[make_varule(StaticCowULE)]
#[derive(PartialEq, Eq, PartialOrd, Ord)]
struct StaticCow(u8, Cow<'static, str>);

fn main() {}
