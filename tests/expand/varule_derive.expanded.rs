#[repr(transparent)]
pub struct Name(str);

const __IMPL_VarULE_FOR_Name_ULE_SIZE: usize = 0;

#[automatically_derived]
unsafe impl tessera::ule::VarULE for Name {
    #[inline]
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
        tessera::__derive::validate_var::<Self, (), str>(bytes)
    }
    #[inline]
    fn cast_byte_ptr(bytes: *mut [u8]) -> *mut Self {
        tessera::__derive::with_tail_len(bytes, tessera::__derive::tail_ptr::<str>(bytes, __IMPL_VarULE_FOR_Name_ULE_SIZE) as *mut [()]) as *mut Self
    }
}

#[repr(C, packed)]
struct Record {
    id: tessera::ule::RawBytesULE<4>,
    flag: bool,
    data: [u8],
}

const __IMPL_VarULE_FOR_Record_ULE_SIZE: usize = <(tessera::ule::RawBytesULE<4>, bool) as tessera::__derive::SizedFields>::SIZE;

#[automatically_derived]
unsafe impl tessera::ule::VarULE for Record {
    #[inline]
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
        tessera::__derive::validate_var::<Self, (tessera::ule::RawBytesULE<4>, bool), [u8]>(bytes)
    }
    #[inline]
    fn cast_byte_ptr(bytes: *mut [u8]) -> *mut Self {
        tessera::__derive::with_tail_len(bytes, tessera::__derive::tail_ptr::<[u8]>(bytes, __IMPL_VarULE_FOR_Record_ULE_SIZE) as *mut [()]) as *mut Self
    }
}
