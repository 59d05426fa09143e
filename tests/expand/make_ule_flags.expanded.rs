#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Span {
    start: u32,
    len: u16,
}

#[automatically_derived]
impl tessera::ule::AsULE for Span {
    type ULE = SpanULE;
    #[inline]
    fn to_unaligned(self) -> Self::ULE {
        SpanULE {
            start: <u32 as tessera::ule::AsULE>::to_unaligned(self.start),
            len: <u16 as tessera::ule::AsULE>::to_unaligned(self.len)
        }
    }
    #[inline]
    fn from_unaligned(unaligned: Self::ULE) -> Self {
        Self {
            start: <u32 as tessera::ule::AsULE>::from_unaligned(unaligned.start),
            len: <u16 as tessera::ule::AsULE>::from_unaligned(unaligned.len)
        }
    }
}

#[repr(C, packed)]
#[derive(Copy, Clone, PartialEq, Eq)]
#[doc = "[`ULE`](tessera::ule::ULE) type for [`Span`]"]
#[allow(missing_docs)]
pub struct SpanULE {
    start: <u32 as tessera::ule::AsULE>::ULE,
    len: <u16 as tessera::ule::AsULE>::ULE
}

#[automatically_derived]
unsafe impl tessera::ule::ULE for SpanULE {
    #[inline]
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
        tessera::__derive::validate_ule::<Self, (<u32 as tessera::ule::AsULE>::ULE, <u16 as tessera::ule::AsULE>::ULE)>(bytes)
    }
}

#[allow(clippy::derive_hash_xor_eq)]
#[automatically_derived]
impl core::hash::Hash for SpanULE {
    #[inline]
    fn hash<H>(&self, state: &mut H) where H: core::hash::Hasher {
        state.write(<SpanULE as tessera::ule::ULE>::as_byte_slice(&[*self]));
    }
}

#[automatically_derived]
impl core::fmt::Debug for SpanULE {
    fn fmt(&self, f: &mut core::fmt::Formatter) -> core::fmt::Result {
        <Span as core::fmt::Debug>::fmt(&<Span as tessera::ule::AsULE>::from_unaligned(*self), f)
    }
}

#[automatically_derived]
impl<'a> tessera::maps::TesseraMapKV<'a> for Span {
    type Container = tessera::Tessera<'a, Span>;
    type Slice = tessera::TesseraSlice<Span>;
    type GetType = SpanULE;
    type OwnedType = Span;
}

#[derive(Copy, Clone)]
struct Mark(u8);

#[automatically_derived]
impl tessera::ule::AsULE for Mark {
    type ULE = MarkULE;
    #[inline]
    fn to_unaligned(self) -> Self::ULE {
        MarkULE(<u8 as tessera::ule::AsULE>::to_unaligned(self.0))
    }
    #[inline]
    fn from_unaligned(unaligned: Self::ULE) -> Self {
        Self(<u8 as tessera::ule::AsULE>::from_unaligned(unaligned.0))
    }
}

#[repr(transparent)]
#[derive(Copy, Clone, PartialEq, Eq)]
#[doc = "[`ULE`](tessera::ule::ULE) type for [`Mark`]"]
#[allow(missing_docs)]
struct MarkULE(<u8 as tessera::ule::AsULE>::ULE);

#[automatically_derived]
unsafe impl tessera::ule::ULE for MarkULE {
    #[inline]
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
        tessera::__derive::validate_ule::<Self, (<u8 as tessera::ule::AsULE>::ULE,)>(bytes)
    }
}

#[derive(Copy, Clone, Debug)]
#[repr(u8)]
enum Level {
    Low = 0,
    High = 1,
}

#[repr(transparent)]
#[derive(Copy, Clone)]
#[doc = "[`ULE`](tessera::ule::ULE) type for Level"]
struct LevelULE(Level);

#[automatically_derived]
impl core::cmp::PartialEq for LevelULE {
    #[inline]
    fn eq(&self, other: &Self) -> bool {
        self.0 as u8 == other.0 as u8
    }
}

#[automatically_derived]
impl core::cmp::Eq for LevelULE {}

#[automatically_derived]
impl core::hash::Hash for LevelULE {
    #[inline]
    fn hash<H>(&self, state: &mut H) where H: core::hash::Hasher {
        core::hash::Hash::hash(&(self.0 as u8), state)
    }
}

#[automatically_derived]
unsafe impl tessera::ule::ULE for LevelULE {
    #[inline]
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
        tessera::__derive::validate_below::<Self>(bytes, 2u8)
    }
}

#[automatically_derived]
impl tessera::ule::AsULE for Level {
    type ULE = LevelULE;
    #[inline]
    fn to_unaligned(self) -> Self::ULE {
        LevelULE(self)
    }
    #[inline]
    fn from_unaligned(other: Self::ULE) -> Self {
        other.0
    }
}

impl Level {
    #[doc = r" Attempt to construct the value from its corresponding integer,"]
    #[doc = r" returning `None` if not possible"]
    #[inline]
    pub(crate) fn new_from_u8(value: u8) -> Option<Self> {
        tessera::__derive::from_byte::<Self>(value)
    }
}

#[automatically_derived]
impl core::fmt::Debug for LevelULE {
    fn fmt(&self, f: &mut core::fmt::Formatter) -> core::fmt::Result {
        <Level as core::fmt::Debug>::fmt(&<Level as tessera::ule::AsULE>::from_unaligned(*self), f)
    }
}

#[automatically_derived]
impl<'a> tessera::maps::TesseraMapKV<'a> for Level {
    type Container = tessera::Tessera<'a, Level>;
    type Slice = tessera::TesseraSlice<Level>;
    type GetType = LevelULE;
    type OwnedType = Level;
}
