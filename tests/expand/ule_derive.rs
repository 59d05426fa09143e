// derive(ULE) on packed and transparent structs, named and tuple, written bare
// and by path; the other derives in the list stay on the item.
use tessera::ule::ULE;

#[derive(ULE, Copy, Clone)]
#[repr(C, packed)]
pub struct Packed {
    pub a: u8,
    b: [u8; 3],
    c: tessera::ule::RawBytesULE<4>,
}

#[derive(tessera::ule::ULE)]
#[derive(Copy, Clone)]
#[repr(packed, C)]
struct Pair(u8, tessera::ule::CharULE);

#[derive(Copy, Clone, ::tessera::ule::ULE)]
#[repr(transparent)]
pub(crate) struct Wrapper(bool);
