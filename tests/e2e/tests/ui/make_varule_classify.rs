// When no field holds variable-length data, the last field's type is
// reported with the reason it is not one of the recognised kinds.
use tessera::make_varule;

#[make_varule(AllSizedULE)]
struct AllSized {
    a: u32,
    b: u16,
}

#[make_varule(BareStrULE)]
struct BareStr(u8, str);

#[make_varule(TupleULE)]
struct Tuple {
    a: (u8, u8),
}

#[make_varule(SliceULE)]
struct Slice {
    a: [u8],
}

#[make_varule(LongPathULE)]
struct LongPath<'a> {
    a: std::borrow::Cow<'a, str>,
}

#[make_varule(ParenthesisedULE)]
struct Parenthesised {
    a: Fn(u8) -> u8,
}

#[make_varule(CowWithoutLifetimeULE)]
struct CowWithoutLifetime {
    a: Cow<str>,
}

#[make_varule(VecWithLifetimeULE)]
struct VecWithLifetime<'a> {
    a: Vec<'a, u8>,
}

#[make_varule(ThreeArgumentsULE)]
struct ThreeArguments<'a> {
    a: Tessera<'a, u32, F>,
}

#[make_varule(TwoLifetimeArgumentsULE)]
struct TwoLifetimeArguments<'a> {
    a: Cow<'a, 'a, str>,
}

#[make_varule(NoArgumentsULE)]
struct NoArguments {
    a: Vec<>,
}

#[make_varule(BoxedPathULE)]
struct BoxedPath {
    a: Box<Foo>,
}

#[make_varule(BoxedTupleULE)]
struct BoxedTuple {
    a: Box<(u8, u8)>,
}

#[make_varule(CowOfStringULE)]
struct CowOfString<'a> {
    a: Cow<'a, String>,
}

#[make_varule(RefArrayULE)]
struct RefArray<'a> {
    a: &'a [u8; 4],
}

// A custom name does not change how a reference is read.
#[make_varule(RefNumberULE)]
struct RefNumber<'a> {
    #[tessera::varule(NumberULE)]
    a: &'a u32,
}

fn main() {}
