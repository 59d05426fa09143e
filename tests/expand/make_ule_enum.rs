// make_ule on fieldless #[repr(u8)] enums: discriminants in any order and in
// any integer notation, as long as they fill 0..=max.
#[make_ule(ColorULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
#[repr(u8)]
pub enum Color {
    Red = 0,
    Blue = 2,
    Green = 0x1,
}

#[make_ule(DirULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
#[repr(u8)]
enum Dir {
    North = 0u8,
    South = 1_0,
    East = 1,
    West = 2,
    Up = 3,
    Down = 4,
    Left = 5,
    Right = 6,
    Front = 7,
    Back = 8,
    Center = 9,
}
