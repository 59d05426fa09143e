// derive(VarULE): a transparent wrapper (nothing sized before the tail) and a
// packed struct whose sized fields precede a slice tail.
#[derive(tessera::ule::VarULE)]
#[repr(transparent)]
pub struct Name(str);

#[derive(VarULE)]
#[repr(C, packed)]
struct Record {
    id: tessera::ule::RawBytesULE<4>,
    flag: bool,
    data: [u8],
}
