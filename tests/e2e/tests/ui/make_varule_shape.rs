// make_varule takes a struct with at least one field, at most one lifetime
// and no bounds on it, whose unsized fields end it if it is a tuple struct.
use tessera::make_varule;

#[make_varule(TwoLifetimesULE)]
struct TwoLifetimes<'a, 'b> {
    a: &'a str,
    b: &'b str,
}

#[make_varule(TypeParamULE)]
struct TypeParam<'a, T> {
    a: T,
    b: &'a str,
}

#[make_varule(ConstParamULE)]
struct ConstParam<const N: usize>([u8; N], String);

#[make_varule(BoundedULE)]
struct Bounded<'a: 'static> {
    a: &'a str,
}

#[make_varule(EmptyBoundULE)]
struct EmptyBound<'a:>(&'a str);

#[make_varule(EnumULE)]
enum Enum {
    A(String),
}

#[make_varule(UnionULE)]
union Union {
    a: u8,
}

#[make_varule(UnitULE)]
struct Unit;

#[make_varule(EmptyBracesULE)]
struct EmptyBraces {}

#[make_varule(EmptyParensULE)]
struct EmptyParens();

#[make_varule(UnsizedFirstULE)]
struct UnsizedFirst<'a>(u8, &'a str, u32, String);

fn main() {}
