pub mod outer {
    #[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
    #[repr(C, packed)]
    pub struct Code {
        major: u8,
        minor: u8,
    }

    unsafe impl tessera::ule::ULE for Code {
        #[inline]
        fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
            const SIZE: usize = ::core::mem::size_of::<Code>();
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
                const SIZE_1: usize = ::core::mem::size_of::<u8>();
                const OFFSET_1: usize = OFFSET_0 + SIZE_1;
                #[allow(clippy::indexing_slicing)]
                <u8 as tessera::ule::ULE>::validate_byte_slice(&chunk[OFFSET_0..OFFSET_0 + SIZE_1])?;
                ;
                debug_assert_eq!(OFFSET_1, SIZE);
            }
            Ok(())
        }
    }

    const _: () = ::core::assert!(::core::mem::size_of::<Code>() != 0, "derive(ULE) must be applied to a struct that is not zero-sized");

    const _: () = {
        trait _Check: tessera::ule::AsULE {}
        impl _Check for u8 {}
    };

    impl tessera::ule::AsULE for Code {
        type ULE = CodeULE;
        fn to_unaligned(self) -> Self::ULE {
            CodeULE {
                major: <u8 as tessera::ule::AsULE>::to_unaligned(self.major),
                minor: <u8 as tessera::ule::AsULE>::to_unaligned(self.minor)
            }
        }
        fn from_unaligned(unaligned: Self::ULE) -> Self {
            Self {
                major: <u8 as tessera::ule::AsULE>::from_unaligned(unaligned.major),
                minor: <u8 as tessera::ule::AsULE>::from_unaligned(unaligned.minor)
            }
        }
    }

    #[repr(C, packed)]
    #[derive(Copy, Clone, PartialEq, Eq)]
    #[doc = "[`ULE`](tessera::ule::ULE) type for [`Code`]"]
    #[allow(missing_docs)]
    pub struct CodeULE {
        major: <u8 as tessera::ule::AsULE>::ULE,
        minor: <u8 as tessera::ule::AsULE>::ULE
    }

    unsafe impl tessera::ule::ULE for CodeULE {
        #[inline]
        fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
            const SIZE: usize = ::core::mem::size_of::<CodeULE>();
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
                const SIZE_1: usize = ::core::mem::size_of::<<u8 as tessera::ule::AsULE>::ULE>();
                const OFFSET_1: usize = OFFSET_0 + SIZE_1;
                #[allow(clippy::indexing_slicing)]
                <<u8 as tessera::ule::AsULE>::ULE as tessera::ule::ULE>::validate_byte_slice(&chunk[OFFSET_0..OFFSET_0 + SIZE_1])?;
                ;
                debug_assert_eq!(OFFSET_1, SIZE);
            }
            Ok(())
        }
    }

    const _: () = ::core::assert!(::core::mem::size_of::<CodeULE>() != 0, "derive(ULE) must be applied to a struct that is not zero-sized");

    impl core::cmp::PartialOrd for CodeULE {
        fn partial_cmp(&self, other: &Self) -> Option<core::cmp::Ordering> {
            Some(self.cmp(other))
        }
    }

    impl core::cmp::Ord for CodeULE {
        fn cmp(&self, other: &Self) -> core::cmp::Ordering {
            let this = <Code as tessera::ule::AsULE>::from_unaligned(*self);
            let other = <Code as tessera::ule::AsULE>::from_unaligned(*other);
            <Code as core::cmp::Ord>::cmp(&this, &other)
        }
    }

    impl<'a> tessera::maps::TesseraMapKV<'a> for Code {
        type Container = tessera::Tessera<'a, Code>;
        type Slice = tessera::TesseraSlice<Code>;
        type GetType = CodeULE;
        type OwnedType = Code;
    }

    mod inner {
        #![allow(dead_code)]
        #[repr(transparent)]
        struct Text(str);

        const __IMPL_VarULE_FOR_Text_ULE_SIZE: usize = 0;

        unsafe impl tessera::ule::VarULE for Text {
            #[inline]
            fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
                if bytes.len() < __IMPL_VarULE_FOR_Text_ULE_SIZE {
                    return Err(tessera::TesseraError::parse::<Self>());
                }
                const ZERO: usize = 0;
                debug_assert_eq!(ZERO, __IMPL_VarULE_FOR_Text_ULE_SIZE);
                #[allow(clippy::indexing_slicing)]
                let last_field_bytes = &bytes[ZERO..];
                <str as tessera::ule::VarULE>::validate_byte_slice(last_field_bytes)?;
                Ok(())
            }
            #[inline]
            fn cast_byte_ptr(bytes: *mut [u8]) -> *mut Self {
                let unsized_bytes = ::core::ptr::slice_from_raw_parts_mut((bytes as *mut u8).wrapping_add(__IMPL_VarULE_FOR_Text_ULE_SIZE), bytes.len().saturating_sub(__IMPL_VarULE_FOR_Text_ULE_SIZE),);
                let unsized_ptr = <str as tessera::ule::VarULE>::cast_byte_ptr(unsized_bytes);
                let metadata = (unsized_ptr as *mut [()]).len();
                ::core::ptr::slice_from_raw_parts_mut(bytes as *mut u8, metadata) as *mut Self
            }
        }

        fn untouched() -> u8 {
            1
        }
    }
}

const AFTER: u8 = 0;
