// Field types #[make_varule] cannot store: the first error for each struct is
// at the field's type and names the fix.
use std::borrow::Cow;
use tessera::make_varule;

// A list of strings: the note names VarTessera<'a, str>.
#[make_varule(NamesULE)]
#[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]
#[tessera::skip_derive(Ord)]
pub struct Names {
    pub id: u32,
    pub names: Vec<String>,
}

// A sized field of a type without a byte form: an Option of one.
#[make_varule(MaybeULE)]
#[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Maybe<'a> {
    pub zip: Option<&'static str>,
    pub name: Cow<'a, str>,
}

// A tuple of a type without a byte form: the first error is at the tuple.
#[make_varule(PairULE)]
#[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Pair<'a> {
    pub pos: (u16, &'static str),
    pub name: Cow<'a, str>,
}

#[make_varule(TagULE)]
#[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Tag<'a> {
    pub weight: u8,
    pub text: Cow<'a, str>,
}

// A nested #[make_varule] type without #[tessera::varule(TagULE)].
#[make_varule(PostULE)]
#[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Post<'a> {
    pub id: u64,
    pub tag: Tag<'a>,
    pub body: Cow<'a, str>,
}

// Every field has a fixed size: the hint names #[make_ule].
#[make_varule(AllSizedULE)]
#[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct AllSized {
    pub id: u32,
    pub zip: u16,
}

fn main() {}
