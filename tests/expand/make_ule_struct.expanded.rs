#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Point {
    pub x: u32,
    y: i16,
}

const _: () = {
    trait _Check: tessera::ule::AsULE {}
    impl _Check for u32 {}
};

const _: () = {
    trait _Check: tessera::ule::AsULE {}
    impl _Check for i16 {}
};

impl tessera::ule::AsULE for Point {
    type ULE = PointULE;
    fn to_unaligned(self) -> Self::ULE {
        PointULE {
            x: <u32 as tessera::ule::AsULE>::to_unaligned(self.x),
            y: <i16 as tessera::ule::AsULE>::to_unaligned(self.y)
        }
    }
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

unsafe impl tessera::ule::ULE for PointULE {
    #[inline]
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
        const SIZE: usize = ::core::mem::size_of::<PointULE>();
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
            const SIZE_1: usize = ::core::mem::size_of::<<i16 as tessera::ule::AsULE>::ULE>();
            const OFFSET_1: usize = OFFSET_0 + SIZE_1;
            #[allow(clippy::indexing_slicing)]
            <<i16 as tessera::ule::AsULE>::ULE as tessera::ule::ULE>::validate_byte_slice(&chunk[OFFSET_0..OFFSET_0 + SIZE_1])?;
            ;
            debug_assert_eq!(OFFSET_1, SIZE);
        }
        Ok(())
    }
}

const _: () = ::core::assert!(::core::mem::size_of::<PointULE>() != 0, "derive(ULE) must be applied to a struct that is not zero-sized");

impl core::cmp::PartialOrd for PointULE {
    fn partial_cmp(&self, other: &Self) -> Option<core::cmp::Ordering> {
        Some(self.cmp(other))
    }
}

impl core::cmp::Ord for PointULE {
    fn cmp(&self, other: &Self) -> core::cmp::Ordering {
        let this = <Point as tessera::ule::AsULE>::from_unaligned(*self);
        let other = <Point as tessera::ule::AsULE>::from_unaligned(*other);
        <Point as core::cmp::Ord>::cmp(&this, &other)
    }
}

impl<'a> tessera::maps::TesseraMapKV<'a> for Point {
    type Container = tessera::Tessera<'a, Point>;
    type Slice = tessera::TesseraSlice<Point>;
    type GetType = PointULE;
    type OwnedType = Point;
}

#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
struct Pair(u8, char);

const _: () = {
    trait _Check: tessera::ule::AsULE {}
    impl _Check for u8 {}
};

const _: () = {
    trait _Check: tessera::ule::AsULE {}
    impl _Check for char {}
};

impl tessera::ule::AsULE for Pair {
    type ULE = PairULE;
    fn to_unaligned(self) -> Self::ULE {
        PairULE(<u8 as tessera::ule::AsULE>::to_unaligned(self.0), <char as tessera::ule::AsULE>::to_unaligned(self.1))
    }
    fn from_unaligned(unaligned: Self::ULE) -> Self {
        Self(<u8 as tessera::ule::AsULE>::from_unaligned(unaligned.0), <char as tessera::ule::AsULE>::from_unaligned(unaligned.1))
    }
}

#[repr(C, packed)]
#[derive(Copy, Clone, PartialEq, Eq)]
#[doc = "[`ULE`](tessera::ule::ULE) type for [`Pair`]"]
#[allow(missing_docs)]
struct PairULE(<u8 as tessera::ule::AsULE>::ULE, <char as tessera::ule::AsULE>::ULE);

unsafe impl tessera::ule::ULE for PairULE {
    #[inline]
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
        const SIZE: usize = ::core::mem::size_of::<PairULE>();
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
            ;
            const SIZE_1: usize = ::core::mem::size_of::<<char as tessera::ule::AsULE>::ULE>();
            const OFFSET_1: usize = OFFSET_0 + SIZE_1;
            #[allow(clippy::indexing_slicing)]
            <<char as tessera::ule::AsULE>::ULE as tessera::ule::ULE>::validate_byte_slice(&chunk[OFFSET_0..OFFSET_0 + SIZE_1])?;
            ;
            debug_assert_eq!(OFFSET_1, SIZE);
        }
        Ok(())
    }
}

const _: () = ::core::assert!(::core::mem::size_of::<PairULE>() != 0, "derive(ULE) must be applied to a struct that is not zero-sized");

impl core::cmp::PartialOrd for PairULE {
    fn partial_cmp(&self, other: &Self) -> Option<core::cmp::Ordering> {
        Some(self.cmp(other))
    }
}

impl core::cmp::Ord for PairULE {
    fn cmp(&self, other: &Self) -> core::cmp::Ordering {
        let this = <Pair as tessera::ule::AsULE>::from_unaligned(*self);
        let other = <Pair as tessera::ule::AsULE>::from_unaligned(*other);
        <Pair as core::cmp::Ord>::cmp(&this, &other)
    }
}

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

const _: () = {
    trait _Check: tessera::ule::AsULE {}
    impl _Check for u16 {}
};

impl tessera::ule::AsULE for Unit {
    type ULE = UnitULE;
    fn to_unaligned(self) -> Self::ULE {
        UnitULE {
            value: <u16 as tessera::ule::AsULE>::to_unaligned(self.value)
        }
    }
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

unsafe impl tessera::ule::ULE for UnitULE {
    #[inline]
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
        const SIZE: usize = ::core::mem::size_of::<UnitULE>();
        #[allow(clippy::modulo_one)]
        if bytes.len() % SIZE != 0 {
            return Err(tessera::TesseraError::length::<Self>(bytes.len()));
        }
        #[allow(clippy::indexing_slicing)]
        for chunk in bytes.chunks_exact(SIZE) {
            const ZERO: usize = 0;
            ;
            const SIZE_0: usize = ::core::mem::size_of::<<u16 as tessera::ule::AsULE>::ULE>();
            const OFFSET_0: usize = ZERO + SIZE_0;
            #[allow(clippy::indexing_slicing)]
            <<u16 as tessera::ule::AsULE>::ULE as tessera::ule::ULE>::validate_byte_slice(&chunk[ZERO..ZERO + SIZE_0])?;
            ;
            debug_assert_eq!(OFFSET_0, SIZE);
        }
        Ok(())
    }
}

const _: () = ::core::assert!(::core::mem::size_of::<UnitULE>() != 0, "derive(ULE) must be applied to a struct that is not zero-sized");

impl core::cmp::PartialOrd for UnitULE {
    fn partial_cmp(&self, other: &Self) -> Option<core::cmp::Ordering> {
        Some(self.cmp(other))
    }
}

impl core::cmp::Ord for UnitULE {
    fn cmp(&self, other: &Self) -> core::cmp::Ordering {
        let this = <Unit as tessera::ule::AsULE>::from_unaligned(*self);
        let other = <Unit as tessera::ule::AsULE>::from_unaligned(*other);
        <Unit as core::cmp::Ord>::cmp(&this, &other)
    }
}

impl<'a> tessera::maps::TesseraMapKV<'a> for Unit {
    type Container = tessera::Tessera<'a, Unit>;
    type Slice = tessera::TesseraSlice<Unit>;
    type GetType = UnitULE;
    type OwnedType = Unit;
}
