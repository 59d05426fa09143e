// #[make_ule] takes non-generic structs and enums; a struct needs a field.
use tessera::make_ule;

#[make_ule(TypeParamULE)]
#[derive(Copy, Clone)]
struct TypeParam<T: Copy>(T);

#[make_ule(LifetimeULE)]
struct Lifetime<'a> {
    a: &'a u8,
}

#[make_ule(ConstParamULE)]
struct ConstParam<const N: usize>([u8; N]);

#[make_ule(GenericEnumULE)]
#[repr(u8)]
enum GenericEnum<T> {
    A = 0,
}

// Generics are checked before helper attributes.
#[make_ule(GenericBadHelperULE)]
#[tessera::derive(Clone)]
struct GenericBadHelper<T>(T);

#[make_ule(UnionULE)]
#[repr(C)]
union Union {
    a: u8,
}

// An empty struct is kept, and so are the map and Debug implementations,
// which then name a companion type that does not exist.
#[make_ule(UnitULE)]
#[derive(Copy, Clone)]
struct Unit;

#[make_ule(EmptyBracesULE)]
#[tessera::derive(Debug)]
#[derive(Copy, Clone, Debug)]
struct EmptyBraces {}

#[make_ule(EmptyParensULE)]
#[tessera::skip_derive(TesseraMapKV)]
struct EmptyParens();

fn main() {}
