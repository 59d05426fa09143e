// derive(ULE) needs a layout without gaps; the representation check comes
// before every other one.
use tessera::ule::ULE;

#[derive(ULE, Clone, Copy)]
struct NoRepr {
    a: u8,
}

#[derive(ULE, Clone, Copy)]
#[repr(C)]
struct OnlyC {
    a: u8,
}

#[derive(ULE, Clone, Copy)]
#[repr(packed)]
struct OnlyPacked(u8);

#[derive(ULE, Clone, Copy)]
#[repr(C, packed(2))]
struct PackedTwo(u8);

#[derive(ULE, Clone, Copy)]
#[repr(u8)]
enum ReprU8 {
    A,
}

fn main() {}
