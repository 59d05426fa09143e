#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Point {
    pub x: u32,
    y: i16,
}

#[automatically_derived]
impl tessera::ule::AsULE for Point {
    type ULE = PointULE;
    #[inline]
    fn to_unaligned(self) -> Self::ULE {
        PointULE {
            x: <u32 as tessera::ule::AsULE>::to_unaligned(self.x),
            y: <i16 as tessera::ule::AsULE>::to_unaligned(self.y)
        }
    }
    #[inline]
    fn from_unaligned(unaligned: Self::ULE) -> Self {
        Self {
            x: <u32 as tessera::ule::AsULE>::from_unaligned(unaligned.x),
            y: <i16 as tessera::ule::AsULE>::from_unaligned(unaligned.y)
        }
    }
}

#[repr(C, packed)]
#[derive(Copy, Clone, PartialEq, Eq)]
#[doc = "[`ULE`](tessera::ule::ULE) type for [`Point`]"]
#[allow(missing_docs)]
pub struct PointULE {
    pub x: <u32 as tessera::ule::AsULE>::ULE,
    y: <i16 as tessera::ule::AsULE>::ULE
}

#[automatically_derived]
unsafe impl tessera::ule::ULE for PointULE {
    #[inline]
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
        tessera::__derive::validate_ule::<Self, (<u32 as tessera::ule::AsULE>::ULE, <i16 as tessera::ule::AsULE>::ULE)>(bytes)
    }
}

#[automatically_derived]
impl core::cmp::PartialOrd for PointULE {
    #[inline]
    fn partial_cmp(&self, other: &Self) -> Option<core::cmp::Ordering> {
        Some(self.cmp(other))
    }
}

#[automatically_derived]
impl core::cmp::Ord for PointULE {
    #[inline]
    fn cmp(&self, other: &Self) -> core::cmp::Ordering {
        tessera::__derive::cmp_as::<Point>(*self, *other)
    }
}

#[automatically_derived]
impl<'a> tessera::maps::TesseraMapKV<'a> for Point {
    type Container = tessera::Tessera<'a, Point>;
    type Slice = tessera::TesseraSlice<Point>;
    type GetType = PointULE;
    type OwnedType = Point;
}

#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
struct Pair(u8, char);

#[automatically_derived]
impl tessera::ule::AsULE for Pair {
    type ULE = PairULE;
    #[inline]
    fn to_unaligned(self) -> Self::ULE {
        PairULE(<u8 as tessera::ule::AsULE>::to_unaligned(self.0), <char as tessera::ule::AsULE>::to_unaligned(self.1))
    }
    #[inline]
    fn from_unaligned(unaligned: Self::ULE) -> Self {
        Self(<u8 as tessera::ule::AsULE>::from_unaligned(unaligned.0), <char as tessera::ule::AsULE>::from_unaligned(unaligned.1))
    }
}

#[repr(C, packed)]
#[derive(Copy, Clone, PartialEq, Eq)]
#[doc = "[`ULE`](tessera::ule::ULE) type for [`Pair`]"]
#[allow(missing_docs)]
struct PairULE(<u8 as tessera::ule::AsULE>::ULE, <char as tessera::ule::AsULE>::ULE);

#[automatically_derived]
unsafe impl tessera::ule::ULE for PairULE {
    #[inline]
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
        tessera::__derive::validate_ule::<Self, (<u8 as tessera::ule::AsULE>::ULE, <char as tessera::ule::AsULE>::ULE)>(bytes)
    }
}

#[automatically_derived]
impl core::cmp::PartialOrd for PairULE {
    #[inline]
    fn partial_cmp(&self, other: &Self) -> Option<core::cmp::Ordering> {
        Some(self.cmp(other))
    }
}

#[automatically_derived]
impl core::cmp::Ord for PairULE {
    #[inline]
    fn cmp(&self, other: &Self) -> core::cmp::Ordering {
        tessera::__derive::cmp_as::<Pair>(*self, *other)
    }
}

#[automatically_derived]
impl<'a> tessera::maps::TesseraMapKV<'a> for Pair {
    type Container = tessera::Tessera<'a, Pair>;
    type Slice = tessera::TesseraSlice<Pair>;
    type GetType = PairULE;
    type OwnedType = Pair;
}

#[doc = r" A code unit."]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
pub(crate) struct Unit {
    pub(crate) value: u16,
}

#[automatically_derived]
impl tessera::ule::AsULE for Unit {
    type ULE = UnitULE;
    #[inline]
    fn to_unaligned(self) -> Self::ULE {
        UnitULE {
            value: <u16 as tessera::ule::AsULE>::to_unaligned(self.value)
        }
    }
    #[inline]
    fn from_unaligned(unaligned: Self::ULE) -> Self {
        Self {
            value: <u16 as tessera::ule::AsULE>::from_unaligned(unaligned.value)
        }
    }
}

#[repr(transparent)]
#[derive(Copy, Clone, PartialEq, Eq)]
#[doc = "[`ULE`](tessera::ule::ULE) type for [`Unit`]"]
#[allow(missing_docs)]
pub(crate) struct UnitULE {
    pub(crate) value: <u16 as tessera::ule::AsULE>::ULE
}

#[automatically_derived]
unsafe impl tessera::ule::ULE for UnitULE {
    #[inline]
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
        tessera::__derive::validate_ule::<Self, (<u16 as tessera::ule::AsULE>::ULE,)>(bytes)
    }
}

#[automatically_derived]
impl core::cmp::PartialOrd for UnitULE {
    #[inline]
    fn partial_cmp(&self, other: &Self) -> Option<core::cmp::Ordering> {
        Some(self.cmp(other))
    }
}

#[automatically_derived]
impl core::cmp::Ord for UnitULE {
    #[inline]
    fn cmp(&self, other: &Self) -> core::cmp::Ordering {
        tessera::__derive::cmp_as::<Unit>(*self, *other)
    }
}

#[automatically_derived]
impl<'a> tessera::maps::TesseraMapKV<'a> for Unit {
    type Container = tessera::Tessera<'a, Unit>;
    type Slice = tessera::TesseraSlice<Unit>;
    type GetType = UnitULE;
    type OwnedType = Unit;
}
