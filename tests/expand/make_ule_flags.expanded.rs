#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Span {
    start: u32,
    len: u16,
}

const _: () = {
    trait _Check: tessera::ule::AsULE {}
    impl _Check for u32 {}
};

const _: () = {
    trait _Check: tessera::ule::AsULE {}
    impl _Check for u16 {}
};

impl tessera::ule::AsULE for Span {
    type ULE = SpanULE;
    fn to_unaligned(self) -> Self::ULE {
        SpanULE {
            start: <u32 as tessera::ule::AsULE>::to_unaligned(self.start),
            len: <u16 as tessera::ule::AsULE>::to_unaligned(self.len)
        }
    }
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

unsafe impl tessera::ule::ULE for SpanULE {
    #[inline]
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
        const SIZE: usize = ::core::mem::size_of::<SpanULE>();
        #[allow(clippy::modulo_one)]
        if bytes.len() % SIZE != 0 {
            return Err(tessera::TesseraError::length::<Self>(bytes.len()));
        }
        #[allow(clippy::indexing_slicing)]
        for chunk in bytes.chunks_exact(SIZE) {
            const ZERO: usize = 0;
            ;
            const SIZE_0: usize = ::core::mem::size_of::<<u32 as tessera::ule::AsULE>::ULE>();
            const OFFSET_0: usize = ZERO + SIZE_0;
            #[allow(clippy::indexing_slicing)]
            <<u32 as tessera::ule::AsULE>::ULE as tessera::ule::ULE>::validate_byte_slice(&chunk[ZERO..ZERO + SIZE_0])?;
            ;
            ;
            const SIZE_1: usize = ::core::mem::size_of::<<u16 as tessera::ule::AsULE>::ULE>();
            const OFFSET_1: usize = OFFSET_0 + SIZE_1;
            #[allow(clippy::indexing_slicing)]
            <<u16 as tessera::ule::AsULE>::ULE as tessera::ule::ULE>::validate_byte_slice(&chunk[OFFSET_0..OFFSET_0 + SIZE_1])?;
            ;
            debug_assert_eq!(OFFSET_1, SIZE);
        }
        Ok(())
    }
}

const _: () = ::core::assert!(::core::mem::size_of::<SpanULE>() != 0, "derive(ULE) must be applied to a struct that is not zero-sized");

#[allow(clippy::derive_hash_xor_eq)]
impl core::hash::Hash for SpanULE {
    fn hash<H>(&self, state: &mut H) where H: core::hash::Hasher {
        state.write(<SpanULE as tessera::ule::ULE>::as_byte_slice(&[*self]));
    }
}

impl core::fmt::Debug for SpanULE {
    fn fmt(&self, f: &mut core::fmt::Formatter) -> core::fmt::Result {
        let this = <Span as tessera::ule::AsULE>::from_unaligned(*self);
        <Span as core::fmt::Debug>::fmt(&this, f)
    }
}

impl<'a> tessera::maps::TesseraMapKV<'a> for Span {
    type Container = tessera::Tessera<'a, Span>;
    type Slice = tessera::TesseraSlice<Span>;
    type GetType = SpanULE;
    type OwnedType = Span;
}

#[derive(Copy, Clone)]
struct Mark(u8);

const _: () = {
    trait _Check: tessera::ule::AsULE {}
    impl _Check for u8 {}
};

impl tessera::ule::AsULE for Mark {
    type ULE = MarkULE;
    fn to_unaligned(self) -> Self::ULE {
        MarkULE(<u8 as tessera::ule::AsULE>::to_unaligned(self.0))
    }
    fn from_unaligned(unaligned: Self::ULE) -> Self {
        Self(<u8 as tessera::ule::AsULE>::from_unaligned(unaligned.0))
    }
}

#[repr(transparent)]
#[derive(Copy, Clone, PartialEq, Eq)]
#[doc = "[`ULE`](tessera::ule::ULE) type for [`Mark`]"]
#[allow(missing_docs)]
struct MarkULE(<u8 as tessera::ule::AsULE>::ULE);

unsafe impl tessera::ule::ULE for MarkULE {
    #[inline]
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
        const SIZE: usize = ::core::mem::size_of::<MarkULE>();
        #[allow(clippy::modulo_one)]
        if bytes.len() % SIZE != 0 {
            return Err(tessera::TesseraError::length::<Self>(bytes.len()));
        }
        #[allow(clippy::indexing_slicing)]
        for chunk in bytes.chunks_exact(SIZE) {
            const ZERO: usize = 0;
            ;
            const SIZE_0: usize = ::core::mem::size_of::<<u8 as tessera::ule::AsULE>::ULE>();
            const OFFSET_0: usize = ZERO + SIZE_0;
            #[allow(clippy::indexing_slicing)]
            <<u8 as tessera::ule::AsULE>::ULE as tessera::ule::ULE>::validate_byte_slice(&chunk[ZERO..ZERO + SIZE_0])?;
            ;
            debug_assert_eq!(OFFSET_0, SIZE);
        }
        Ok(())
    }
}

const _: () = ::core::assert!(::core::mem::size_of::<MarkULE>() != 0, "derive(ULE) must be applied to a struct that is not zero-sized");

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

impl core::cmp::PartialEq for LevelULE {
    #[inline]
    fn eq(&self, other: &Self) -> bool {
        self.0 as u8 == other.0 as u8
    }
}

impl core::cmp::Eq for LevelULE {}

impl core::hash::Hash for LevelULE {
    #[inline]
    fn hash<H>(&self, state: &mut H) where H: core::hash::Hasher {
        core::hash::Hash::hash(&(self.0 as u8), state)
    }
}

unsafe impl tessera::ule::ULE for LevelULE {
    #[inline]
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
        for byte in bytes {
            if *byte >= 2u8 { return Err(tessera::TesseraError::parse::<Self>()) }
        }
        Ok(())
    }
}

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
    pub(crate) fn new_from_u8(value: u8) -> Option<Self> {
        const VARIANTS: [Level; 2usize] = [Level::Low, Level::High];
        VARIANTS.get(usize::from(value)).copied()
    }
}

impl core::fmt::Debug for LevelULE {
    fn fmt(&self, f: &mut core::fmt::Formatter) -> core::fmt::Result {
        let this = <Level as tessera::ule::AsULE>::from_unaligned(*self);
        <Level as core::fmt::Debug>::fmt(&this, f)
    }
}

impl<'a> tessera::maps::TesseraMapKV<'a> for Level {
    type Container = tessera::Tessera<'a, Level>;
    type Slice = tessera::TesseraSlice<Level>;
    type GetType = LevelULE;
    type OwnedType = Level;
}
