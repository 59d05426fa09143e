// A zero-sized type has no byte form to validate: refused at compile time,
// directly and as a make_ule companion.
use tessera::make_ule;
use tessera::ule::ULE;

#[derive(ULE, Clone, Copy)]
#[repr(C, packed)]
struct Nothing {
    a: [u8; 0],
}

#[make_ule(NoneULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
struct Empty {
    a: [u8; 0],
}

fn main() {}
