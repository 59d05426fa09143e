#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
#[repr(u8)]
pub enum Color {
    Red = 0,
    Blue = 2,
    Green = 0x1,
}

#[repr(transparent)]
#[derive(Copy, Clone)]
#[doc = "[`ULE`](tessera::ule::ULE) type for Color"]
pub struct ColorULE(Color);

#[automatically_derived]
impl core::cmp::PartialEq for ColorULE {
    #[inline]
    fn eq(&self, other: &Self) -> bool {
        self.0 as u8 == other.0 as u8
    }
}

#[automatically_derived]
impl core::cmp::Eq for ColorULE {}

#[automatically_derived]
impl core::cmp::PartialOrd for ColorULE {
    #[inline]
    fn partial_cmp(&self, other: &Self) -> Option<core::cmp::Ordering> {
        tessera::__derive::partial_cmp_total::<Self>(self, other)
    }
}

#[automatically_derived]
impl core::cmp::Ord for ColorULE {
    #[inline]
    fn cmp(&self, other: &Self) -> core::cmp::Ordering {
        tessera::__derive::cmp_bytes::<Self>(self, other)
    }
}

#[automatically_derived]
unsafe impl tessera::ule::ULE for ColorULE {
    #[inline]
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
        tessera::__derive::validate_below::<Self>(bytes, 3u8)
    }
}

#[automatically_derived]
impl tessera::ule::AsULE for Color {
    type ULE = ColorULE;
    #[inline]
    fn to_unaligned(self) -> Self::ULE {
        ColorULE(self)
    }
    #[inline]
    fn from_unaligned(other: Self::ULE) -> Self {
        other.0
    }
}

impl Color {
    #[doc = r" Attempt to construct the value from its corresponding integer,"]
    #[doc = r" returning `None` if not possible"]
    #[inline]
    pub(crate) fn new_from_u8(value: u8) -> Option<Self> {
        tessera::__derive::from_byte::<Self>(value)
    }
}

#[automatically_derived]
impl<'a> tessera::maps::TesseraMapKV<'a> for Color {
    type Container = tessera::Tessera<'a, Color>;
    type Slice = tessera::TesseraSlice<Color>;
    type GetType = ColorULE;
    type OwnedType = Color;
}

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

#[repr(transparent)]
#[derive(Copy, Clone)]
#[doc = "[`ULE`](tessera::ule::ULE) type for Dir"]
struct DirULE(Dir);

#[automatically_derived]
impl core::cmp::PartialEq for DirULE {
    #[inline]
    fn eq(&self, other: &Self) -> bool {
        self.0 as u8 == other.0 as u8
    }
}

#[automatically_derived]
impl core::cmp::Eq for DirULE {}

#[automatically_derived]
impl core::cmp::PartialOrd for DirULE {
    #[inline]
    fn partial_cmp(&self, other: &Self) -> Option<core::cmp::Ordering> {
        tessera::__derive::partial_cmp_total::<Self>(self, other)
    }
}

#[automatically_derived]
impl core::cmp::Ord for DirULE {
    #[inline]
    fn cmp(&self, other: &Self) -> core::cmp::Ordering {
        tessera::__derive::cmp_bytes::<Self>(self, other)
    }
}

#[automatically_derived]
unsafe impl tessera::ule::ULE for DirULE {
    #[inline]
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
        tessera::__derive::validate_below::<Self>(bytes, 11u8)
    }
}

#[automatically_derived]
impl tessera::ule::AsULE for Dir {
    type ULE = DirULE;
    #[inline]
    fn to_unaligned(self) -> Self::ULE {
        DirULE(self)
    }
    #[inline]
    fn from_unaligned(other: Self::ULE) -> Self {
        other.0
    }
}

impl Dir {
    #[doc = r" Attempt to construct the value from its corresponding integer,"]
    #[doc = r" returning `None` if not possible"]
    #[inline]
    pub(crate) fn new_from_u8(value: u8) -> Option<Self> {
        tessera::__derive::from_byte::<Self>(value)
    }
}

#[automatically_derived]
impl<'a> tessera::maps::TesseraMapKV<'a> for Dir {
    type Container = tessera::Tessera<'a, Dir>;
    type Slice = tessera::TesseraSlice<Dir>;
    type GetType = DirULE;
    type OwnedType = Dir;
}
