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
    fn cast_byte_ptr(bytes: *mut [u8]) -> *mut Self {
        let unsized_bytes = ::core::ptr::slice_from_raw_parts_mut((bytes as *mut u8).wrapping_add(__IMPL_VarULE_FOR_Name_ULE_SIZE), bytes.len().saturating_sub(__IMPL_VarULE_FOR_Name_ULE_SIZE),);
        let unsized_ptr = <str as tessera::ule::VarULE>::cast_byte_ptr(unsized_bytes);
        let metadata = (unsized_ptr as *mut [()]).len();
        ::core::ptr::slice_from_raw_parts_mut(bytes as *mut u8, metadata) as *mut Self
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
    fn cast_byte_ptr(bytes: *mut [u8]) -> *mut Self {
        let unsized_bytes = ::core::ptr::slice_from_raw_parts_mut((bytes as *mut u8).wrapping_add(__IMPL_VarULE_FOR_Record_ULE_SIZE), bytes.len().saturating_sub(__IMPL_VarULE_FOR_Record_ULE_SIZE),);
        let unsized_ptr = <[u8] as tessera::ule::VarULE>::cast_byte_ptr(unsized_bytes);
        let metadata = (unsized_ptr as *mut [()]).len();
        ::core::ptr::slice_from_raw_parts_mut(bytes as *mut u8, metadata) as *mut Self
    }
}
