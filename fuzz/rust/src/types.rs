//! The user types the fuzz targets read: declared with the four macros the
//! way a user would, so the generated validators, casts, encoders and
//! conversions are what gets fuzzed together with the runtime.

use std::borrow::Cow;

use tessera::ule::{CharULE, RawBytesULE, VarULE, ULE};
use tessera::{make_ule, make_varule, Tessera, VarTessera};

/// Discriminants declared out of order; 0..=3 are valid, every other byte
/// must be refused.
#[make_ule(ColorULE)]
#[tessera::derive(Debug)]
#[repr(u8)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub enum Color {
    Blue = 2,
    Red = 0,
    Clear = 3,
    Green = 1,
}

/// `Option`s and a tuple of fixed-size values, as one `Tessera` element.
pub type Slot = (Option<Color>, Option<char>, (bool, u16));

#[make_ule(ShadeULE)]
#[repr(u8)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub enum Shade {
    Light = 0,
    Dark = 1,
}

#[make_ule(PointULE)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Point {
    pub x: i32,
    pub y: i16,
}

/// 11 bytes: 3 + 2 + 1 + 1 + 4. Used as a map key.
#[make_ule(GlyphULE)]
#[tessera::derive(Debug)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Glyph {
    pub code: char,
    pub weight: i16,
    pub visible: bool,
    pub color: Color,
    pub serial: u32,
}

/// 36 bytes of nested companions, a char array, a bool array and a float,
/// whose bits (NaNs included) must survive the round trip.
#[make_ule(StyledULE)]
#[tessera::skip_derive(Ord)]
#[derive(Copy, Clone, Debug, PartialEq)]
pub struct Styled {
    pub glyph: Glyph,
    pub shade: Shade,
    pub point: Point,
    pub pair: [char; 2],
    pub flags: [bool; 3],
    pub scale: f32,
    pub id: u64,
}

/// A companion holding a string, a nested `VarTessera<str>` and a
/// `Tessera<u32>`: three fields in a multi-field tail after a u32.
#[make_varule(DocULE)]
#[tessera::derive(Debug)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Doc<'a> {
    pub id: u32,
    pub title: Cow<'a, str>,
    pub names: VarTessera<'a, str>,
    pub pages: Tessera<'a, u32>,
}

/// Sized fields of every kind (bool, char, enum and struct companions, an
/// integer) between five unsized ones.
#[make_varule(MixedULE)]
#[tessera::derive(Debug)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Mixed<'a> {
    pub flag: bool,
    pub name: Cow<'a, str>,
    pub initial: char,
    pub data: Cow<'a, [u8]>,
    pub shade: Shade,
    pub tags: VarTessera<'a, str>,
    pub point: Point,
    pub nums: Tessera<'a, u16>,
    pub level: i64,
    pub note: &'a str,
}

/// Stored inside `Outer` through its own companion: a prefix and a
/// two-field tail of its own.
#[make_varule(BarULE)]
#[tessera::derive(Debug)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Bar<'a> {
    pub code: i16,
    pub label: Cow<'a, str>,
    pub bytes: &'a [u8],
}

/// A nested companion as the only unsized field: `BarULE` is the tail.
#[make_varule(OuterULE)]
#[tessera::derive(Debug)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Outer<'a> {
    pub flag: bool,
    pub initial: char,
    #[tessera::varule(BarULE)]
    pub bar: Bar<'a>,
}

/// Nested companions two levels deep, beside another unsized field: the
/// tail is a multi-field one whose first field is an `OuterULE`.
#[make_varule(DeepULE)]
#[tessera::derive(Debug)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Deep<'a> {
    pub shade: Shade,
    #[tessera::varule(OuterULE)]
    pub outer: Outer<'a>,
    pub note: Cow<'a, str>,
}

/// A map key type with a generated order (through `Tag`).
#[make_varule(TagULE)]
#[tessera::derive(Debug)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Tag<'a> {
    pub weight: i16,
    pub tag: &'a str,
}

/// A map value with a float: no order, bits kept as they are.
#[make_varule(MeasureULE)]
#[tessera::skip_derive(Ord)]
#[tessera::derive(Debug)]
#[derive(Clone, Debug, PartialEq)]
pub struct Measure<'a> {
    pub value: f32,
    pub unit: Cow<'a, str>,
}

/// `derive(ULE)`: 9 bytes, 2 + 3 + 1 + 1 + 2.
#[derive(ULE, Copy, Clone, PartialEq, Debug)]
#[repr(C, packed)]
pub struct Record {
    pub id: RawBytesULE<2>,
    pub letter: CharULE,
    pub flag: bool,
    pub tag: u8,
    pub pair: [bool; 2],
}

/// `derive(ULE)` on a transparent wrapper.
#[derive(ULE, Copy, Clone, PartialEq, Debug)]
#[repr(transparent)]
pub struct Letter(pub CharULE);

/// `derive(VarULE)`: a 9-byte prefix (4 + 1 + 1 + 3) and a UTF-8 tail.
#[derive(VarULE)]
#[repr(C, packed)]
pub struct Entry {
    pub id: RawBytesULE<4>,
    pub level: u8,
    pub active: bool,
    pub initial: CharULE,
    pub name: str,
}

/// `derive(VarULE)`: a 1-byte prefix and a tail of 2-byte values, whose
/// pointer metadata is an element count rather than a byte length.
#[derive(VarULE)]
#[repr(C, packed)]
pub struct Series(pub u8, pub [RawBytesULE<2>]);

/// `derive(VarULE)` on a transparent wrapper of `str`.
#[derive(VarULE)]
#[repr(transparent)]
pub struct Name(pub str);
