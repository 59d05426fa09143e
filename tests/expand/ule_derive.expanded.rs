use tessera::ule::ULE;

#[derive(Copy, Clone)]
#[repr(C, packed)]
pub struct Packed {
    pub a: u8,
    b: [u8; 3],
    c: tessera::ule::RawBytesULE<4>,
}

#[automatically_derived]
unsafe impl tessera::ule::ULE for Packed {
    #[inline]
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
        tessera::__derive::validate_ule::<Self, (u8, [u8; 3], tessera::ule::RawBytesULE<4>)>(bytes)
    }
}

#[derive(Copy, Clone)]
#[repr(packed, C)]
struct Pair(u8, tessera::ule::CharULE);

#[automatically_derived]
unsafe impl tessera::ule::ULE for Pair {
    #[inline]
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
        tessera::__derive::validate_ule::<Self, (u8, tessera::ule::CharULE)>(bytes)
    }
}

#[derive(Copy, Clone)]
#[repr(transparent)]
pub(crate) struct Wrapper(bool);

#[automatically_derived]
unsafe impl tessera::ule::ULE for Wrapper {
    #[inline]
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
        tessera::__derive::validate_ule::<Self, (bool,)>(bytes)
    }
}
