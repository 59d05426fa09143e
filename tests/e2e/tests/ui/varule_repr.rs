// derive(VarULE) lays the sized fields and the tail out back to back, so it
// needs a layout without gaps; this check comes before every other one.
use tessera::ule::VarULE;

#[derive(VarULE)]
struct NoRepr {
    a: u8,
    tail: str,
}

#[derive(VarULE)]
#[repr(C)]
struct OnlyC {
    a: u8,
    tail: [u8],
}

#[derive(VarULE)]
#[repr(packed)]
struct OnlyPacked(u8, str);

#[derive(VarULE)]
enum NoReprEnum {
    A,
}

fn main() {}
