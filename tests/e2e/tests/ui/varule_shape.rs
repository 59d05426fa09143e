// derive(VarULE) takes only non-generic structs with at least one field.
use tessera::ule::VarULE;

#[derive(VarULE)]
#[repr(C, packed)]
struct TypeParam<T> {
    a: T,
    tail: str,
}

#[derive(VarULE)]
#[repr(C, packed)]
struct LifetimeParam<'a> {
    a: &'a u8,
    tail: str,
}

#[derive(VarULE)]
#[repr(C, packed)]
struct ConstParam<const N: usize>([u8; N], str);

#[derive(VarULE)]
#[repr(transparent)]
enum Enum {
    A(u8),
}

#[derive(VarULE)]
#[repr(C, packed)]
union Union {
    a: u8,
}

#[derive(VarULE)]
#[repr(C, packed)]
struct Unit;

#[derive(VarULE)]
#[repr(transparent)]
struct EmptyBraces {}

#[derive(VarULE)]
#[repr(C, packed)]
struct EmptyParens();

fn main() {}
