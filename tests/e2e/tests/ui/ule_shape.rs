// derive(ULE) takes only non-generic structs with at least one field.
use tessera::ule::ULE;

#[derive(ULE, Clone, Copy)]
#[repr(C, packed)]
struct TypeParam<T: Copy + 'static> {
    a: T,
}

#[derive(ULE, Clone, Copy)]
#[repr(C, packed)]
struct LifetimeOnly<'a> {
    a: &'a u8,
}

#[derive(ULE, Clone, Copy)]
#[repr(transparent)]
struct ConstOnly<const N: usize>([u8; N]);

#[derive(ULE, Clone, Copy)]
#[repr(transparent)]
enum Enum {
    A(u8),
}

#[derive(ULE, Clone, Copy)]
#[repr(C, packed)]
union Union {
    a: u8,
}

#[derive(ULE, Clone, Copy)]
#[repr(C, packed)]
struct Unit;

#[derive(ULE, Clone, Copy)]
#[repr(C, packed)]
struct EmptyBraces {}

fn main() {}
