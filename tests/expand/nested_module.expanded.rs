pub mod outer {
    #[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
    #[repr(C, packed)]
    pub struct Code {
        major: u8,
        minor: u8,
    }

    #[automatically_derived]
    unsafe impl tessera::ule::ULE for Code {
        #[inline]
        fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
            tessera::__derive::validate_ule::<Self, (u8, u8)>(bytes)
        }
    }

    #[automatically_derived]
    impl tessera::ule::AsULE for Code {
        type ULE = CodeULE;
        #[inline]
        fn to_unaligned(self) -> Self::ULE {
            CodeULE {
                major: <u8 as tessera::ule::AsULE>::to_unaligned(self.major),
                minor: <u8 as tessera::ule::AsULE>::to_unaligned(self.minor)
            }
        }
        #[inline]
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

    #[automatically_derived]
    unsafe impl tessera::ule::ULE for CodeULE {
        #[inline]
        fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
            tessera::__derive::validate_ule::<Self, (<u8 as tessera::ule::AsULE>::ULE, <u8 as tessera::ule::AsULE>::ULE)>(bytes)
        }
    }

    #[automatically_derived]
    impl core::cmp::PartialOrd for CodeULE {
        #[inline]
        fn partial_cmp(&self, other: &Self) -> Option<core::cmp::Ordering> {
            Some(self.cmp(other))
        }
    }

    #[automatically_derived]
    impl core::cmp::Ord for CodeULE {
        #[inline]
        fn cmp(&self, other: &Self) -> core::cmp::Ordering {
            tessera::__derive::cmp_as::<Code>(*self, *other)
        }
    }

    #[automatically_derived]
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

        #[automatically_derived]
        unsafe impl tessera::ule::VarULE for Text {
            #[inline]
            fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
                tessera::__derive::validate_var::<Self, (), str>(bytes)
            }
            #[inline]
            fn cast_byte_ptr(bytes: *mut [u8]) -> *mut Self {
                tessera::__derive::with_tail_len(bytes, tessera::__derive::tail_ptr::<str>(bytes, __IMPL_VarULE_FOR_Text_ULE_SIZE) as *mut [()]) as *mut Self
            }
        }

        fn untouched() -> u8 {
            1
        }
    }
}

const AFTER: u8 = 0;
