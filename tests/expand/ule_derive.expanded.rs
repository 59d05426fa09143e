use tessera::ule::ULE;

#[derive(Copy, Clone)]
#[repr(C, packed)]
pub struct Packed {
    pub a: u8,
    b: [u8; 3],
    c: tessera::ule::RawBytesULE<4>,
}

unsafe impl tessera::ule::ULE for Packed {
    #[inline]
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
        const SIZE: usize = ::core::mem::size_of::<Packed>();
        #[allow(clippy::modulo_one)]
        if bytes.len() % SIZE != 0 {
            return Err(tessera::TesseraError::length::<Self>(bytes.len()));
        }
        #[allow(clippy::indexing_slicing)]
        for chunk in bytes.chunks_exact(SIZE) {
            const ZERO: usize = 0;
            ;
            const SIZE_0: usize = ::core::mem::size_of::<u8>();
            const OFFSET_0: usize = ZERO + SIZE_0;
            #[allow(clippy::indexing_slicing)]
            <u8 as tessera::ule::ULE>::validate_byte_slice(&chunk[ZERO..ZERO + SIZE_0])?;
            ;
            ;
            const SIZE_1: usize = ::core::mem::size_of::<[u8; 3]>();
            const OFFSET_1: usize = OFFSET_0 + SIZE_1;
            #[allow(clippy::indexing_slicing)]
            <[u8; 3] as tessera::ule::ULE>::validate_byte_slice(&chunk[OFFSET_0..OFFSET_0 + SIZE_1])?;
            ;
            ;
            const SIZE_2: usize = ::core::mem::size_of::<tessera::ule::RawBytesULE<4>>();
            const OFFSET_2: usize = OFFSET_1 + SIZE_2;
            #[allow(clippy::indexing_slicing)]
            <tessera::ule::RawBytesULE<4> as tessera::ule::ULE>::validate_byte_slice(&chunk[OFFSET_1..OFFSET_1 + SIZE_2])?;
            ;
            debug_assert_eq!(OFFSET_2, SIZE);
        }
        Ok(())
    }
}

const _: () = ::core::assert!(::core::mem::size_of::<Packed>() != 0, "derive(ULE) must be applied to a struct that is not zero-sized");

#[derive(Copy, Clone)]
#[repr(packed, C)]
struct Pair(u8, tessera::ule::CharULE);

unsafe impl tessera::ule::ULE for Pair {
    #[inline]
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
        const SIZE: usize = ::core::mem::size_of::<Pair>();
        #[allow(clippy::modulo_one)]
        if bytes.len() % SIZE != 0 {
            return Err(tessera::TesseraError::length::<Self>(bytes.len()));
        }
        #[allow(clippy::indexing_slicing)]
        for chunk in bytes.chunks_exact(SIZE) {
            const ZERO: usize = 0;
            ;
            const SIZE_0: usize = ::core::mem::size_of::<u8>();
            const OFFSET_0: usize = ZERO + SIZE_0;
            #[allow(clippy::indexing_slicing)]
            <u8 as tessera::ule::ULE>::validate_byte_slice(&chunk[ZERO..ZERO + SIZE_0])?;
            ;
            ;
            const SIZE_1: usize = ::core::mem::size_of::<tessera::ule::CharULE>();
            const OFFSET_1: usize = OFFSET_0 + SIZE_1;
            #[allow(clippy::indexing_slicing)]
            <tessera::ule::CharULE as tessera::ule::ULE>::validate_byte_slice(&chunk[OFFSET_0..OFFSET_0 + SIZE_1])?;
            ;
            debug_assert_eq!(OFFSET_1, SIZE);
        }
        Ok(())
    }
}

const _: () = ::core::assert!(::core::mem::size_of::<Pair>() != 0, "derive(ULE) must be applied to a struct that is not zero-sized");

#[derive(Copy, Clone)]
#[repr(transparent)]
pub(crate) struct Wrapper(bool);

unsafe impl tessera::ule::ULE for Wrapper {
    #[inline]
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
        const SIZE: usize = ::core::mem::size_of::<Wrapper>();
        #[allow(clippy::modulo_one)]
        if bytes.len() % SIZE != 0 {
            return Err(tessera::TesseraError::length::<Self>(bytes.len()));
        }
        #[allow(clippy::indexing_slicing)]
        for chunk in bytes.chunks_exact(SIZE) {
            const ZERO: usize = 0;
            ;
            const SIZE_0: usize = ::core::mem::size_of::<bool>();
            const OFFSET_0: usize = ZERO + SIZE_0;
            #[allow(clippy::indexing_slicing)]
            <bool as tessera::ule::ULE>::validate_byte_slice(&chunk[ZERO..ZERO + SIZE_0])?;
            ;
            debug_assert_eq!(OFFSET_0, SIZE);
        }
        Ok(())
    }
}

const _: () = ::core::assert!(::core::mem::size_of::<Wrapper>() != 0, "derive(ULE) must be applied to a struct that is not zero-sized");
