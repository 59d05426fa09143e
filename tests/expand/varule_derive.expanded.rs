#[repr(transparent)]
pub struct Name(str);

const __IMPL_VarULE_FOR_Name_ULE_SIZE: usize = 0;

unsafe impl tessera::ule::VarULE for Name {
    #[inline]
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
        if bytes.len() < __IMPL_VarULE_FOR_Name_ULE_SIZE {
            return Err(tessera::TesseraError::parse::<Self>());
        }
        const ZERO: usize = 0;
        debug_assert_eq!(ZERO, __IMPL_VarULE_FOR_Name_ULE_SIZE);
        #[allow(clippy::indexing_slicing)]
        let last_field_bytes = &bytes[ZERO..];
        <str as tessera::ule::VarULE>::validate_byte_slice(last_field_bytes)?;
        Ok(())
    }
    #[inline]
    unsafe fn from_byte_slice_unchecked(bytes: &[u8]) -> &Self {
        #[allow(clippy::indexing_slicing)]
        let unsized_bytes = &bytes[__IMPL_VarULE_FOR_Name_ULE_SIZE..];
        let unsized_ref = <str as tessera::ule::VarULE>::from_byte_slice_unchecked(unsized_bytes);
        let (_ptr, metadata): (usize, usize) = ::core::mem::transmute(unsized_ref);
        let entire_struct_as_slice: *const [u8] = ::core::slice::from_raw_parts(bytes.as_ptr(), metadata);
        &*(entire_struct_as_slice as *const Self)
    }
}

#[repr(C, packed)]
struct Record {
    id: tessera::ule::RawBytesULE<4>,
    flag: bool,
    data: [u8],
}

const __IMPL_VarULE_FOR_Record_ULE_SIZE: usize = 0 + ::core::mem::size_of::<tessera::ule::RawBytesULE<4>>() + ::core::mem::size_of::<bool>();

unsafe impl tessera::ule::VarULE for Record {
    #[inline]
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
        if bytes.len() < __IMPL_VarULE_FOR_Record_ULE_SIZE {
            return Err(tessera::TesseraError::parse::<Self>());
        }
        const ZERO: usize = 0;
        ;
        const SIZE_0: usize = ::core::mem::size_of::<tessera::ule::RawBytesULE<4>>();
        const OFFSET_0: usize = ZERO + SIZE_0;
        #[allow(clippy::indexing_slicing)]
        <tessera::ule::RawBytesULE<4> as tessera::ule::ULE>::validate_byte_slice(&bytes[ZERO..ZERO + SIZE_0])?;
        ;
        ;
        const SIZE_1: usize = ::core::mem::size_of::<bool>();
        const OFFSET_1: usize = OFFSET_0 + SIZE_1;
        #[allow(clippy::indexing_slicing)]
        <bool as tessera::ule::ULE>::validate_byte_slice(&bytes[OFFSET_0..OFFSET_0 + SIZE_1])?;
        ;
        debug_assert_eq!(OFFSET_1, __IMPL_VarULE_FOR_Record_ULE_SIZE);
        #[allow(clippy::indexing_slicing)]
        let last_field_bytes = &bytes[OFFSET_1..];
        <[u8] as tessera::ule::VarULE>::validate_byte_slice(last_field_bytes)?;
        Ok(())
    }
    #[inline]
    unsafe fn from_byte_slice_unchecked(bytes: &[u8]) -> &Self {
        #[allow(clippy::indexing_slicing)]
        let unsized_bytes = &bytes[__IMPL_VarULE_FOR_Record_ULE_SIZE..];
        let unsized_ref = <[u8] as tessera::ule::VarULE>::from_byte_slice_unchecked(unsized_bytes);
        let (_ptr, metadata): (usize, usize) = ::core::mem::transmute(unsized_ref);
        let entire_struct_as_slice: *const [u8] = ::core::slice::from_raw_parts(bytes.as_ptr(), metadata);
        &*(entire_struct_as_slice as *const Self)
    }
}
