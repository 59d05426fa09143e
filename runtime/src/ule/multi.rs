use super::{EncodeAsVarULE, VarULE};
use crate::varfmt::{self, Parts};
use crate::{Step, TesseraError};

/// The variable-length fields of a generated companion type, stored one after
/// another behind an index.
///
/// The bytes use the same layout as [`VarTesseraSlice`](crate::VarTesseraSlice):
/// a little-endian `u32` field count, one little-endian `u32` start offset
/// per field (relative to the start of the data, the first one 0,
/// non-decreasing, none past the end), then the fields' bytes. No fields are
/// encoded as no bytes.
///
/// The header says how long each field is but not what type it has:
/// [`parse_byte_slice`](Self::parse_byte_slice) checks only the header, and
/// each field is checked with [`validate_field`](Self::validate_field) using
/// the type the caller knows it to have.
///
/// The header also stores how many fields there are, so a reader that
/// expects `n` fields should check [`len`](Self::len) as well: otherwise bytes
/// carrying extra trailing fields would be accepted.
#[repr(transparent)]
#[derive(Debug, PartialEq, Eq, Hash, PartialOrd, Ord)]
pub struct MultiFieldsULE {
    bytes: [u8],
}

impl MultiFieldsULE {
    /// The length of the encoding of fields of the given byte lengths.
    ///
    /// # Panics
    ///
    /// If there are more than `u32::MAX` fields or a field starts more than
    /// `u32::MAX` bytes into the data.
    #[inline]
    pub fn compute_encoded_len_for(lengths: &[usize]) -> usize {
        varfmt::encoded_len(lengths)
    }

    /// Writes the header for fields of the given lengths into `output`, whose
    /// field bytes are then filled in with [`set_field_at`](Self::set_field_at).
    ///
    /// # Panics
    ///
    /// If `output.len()` is not `compute_encoded_len_for(lengths)`.
    pub fn new_from_lengths_partially_initialized<'a>(
        lengths: &[usize],
        output: &'a mut [u8],
    ) -> &'a mut MultiFieldsULE {
        varfmt::write_header(lengths, output);
        // SAFETY: MultiFieldsULE is a transparent wrapper of [u8], so the
        // pointer cast keeps address, length and provenance.
        unsafe { &mut *(output as *mut [u8] as *mut MultiFieldsULE) }
    }

    /// Writes the encoding of `value` as field `idx`.
    ///
    /// # Safety
    ///
    /// The caller must later read field `idx` only as `T` (or validate it
    /// first). `idx` must be below the field count and the encoded length of
    /// `value` must equal the length given for `idx` at construction; both
    /// are checked, and a mismatch panics.
    pub unsafe fn set_field_at<T: VarULE + ?Sized, E: EncodeAsVarULE<T> + ?Sized>(
        &mut self,
        idx: usize,
        value: &E,
    ) {
        let parts = Parts::split(&self.bytes).expect("MultiFieldsULE header is valid");
        let range = parts.range(idx).expect("field index out of range");
        let data_start = self.bytes.len() - parts.data.len();
        let field = &mut self.bytes[data_start + range.start..data_start + range.end];
        assert_eq!(
            value.encode_var_ule_len(),
            field.len(),
            "encoded length differs from the length given for the field"
        );
        value.encode_var_ule_write(field);
    }

    /// Reads `bytes` as a set of fields, checking the header and offsets.
    pub fn parse_byte_slice(bytes: &[u8]) -> Result<&MultiFieldsULE, TesseraError> {
        <Self as VarULE>::parse_byte_slice(bytes)
    }

    /// The number of fields.
    #[inline]
    pub fn len(&self) -> usize {
        self.parts().count
    }

    /// Whether there are no fields.
    #[inline]
    pub fn is_empty(&self) -> bool {
        self.bytes.is_empty()
    }

    /// Checks that field `index` is a valid `T`.
    ///
    /// An index past the field count is an error, not a panic. An error
    /// inside the field has [`Step::Field(index)`](Step::Field) put in front
    /// of its path.
    ///
    /// # Safety
    ///
    /// None: validation is safe. The function is `unsafe` only to mirror
    /// [`get_field`](Self::get_field), which generated code calls for the
    /// same fields.
    pub unsafe fn validate_field<T: VarULE + ?Sized>(
        &self,
        index: usize,
    ) -> Result<(), TesseraError> {
        match self.parts().get(index) {
            Some(field) => match T::validate_byte_slice(field) {
                Ok(()) => Ok(()),
                Err(err) => Err(err.within(Step::Field(index))),
            },
            None => Err(TesseraError::parse::<Self>()),
        }
    }

    /// Reads field `index` as a `T`.
    ///
    /// # Safety
    ///
    /// Field `index` must have been accepted by
    /// [`validate_field::<T>`](Self::validate_field) or written as a `T` by
    /// [`set_field_at`](Self::set_field_at).
    ///
    /// # Panics
    ///
    /// If `index` is not below the field count.
    pub unsafe fn get_field<T: VarULE + ?Sized>(&self, index: usize) -> &T {
        let field = self.parts().get(index).expect("field index out of range");
        // SAFETY: the caller guarantees the field is a valid T.
        unsafe { T::from_byte_slice_unchecked(field) }
    }

    #[inline]
    fn parts(&self) -> Parts<'_> {
        // The header was validated (or written) when this value was made, so
        // the fallback is never taken.
        Parts::split(&self.bytes).unwrap_or(Parts::EMPTY)
    }
}

// SAFETY: a transparent wrapper of [u8]: alignment 1, no padding, metadata is
// the byte length. Validation accepts exactly canonical headers (the format
// leaves field contents to the caller), and the cast keeps pointer and length.
unsafe impl VarULE for MultiFieldsULE {
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), TesseraError> {
        match Parts::validate(bytes) {
            Some(_) => Ok(()),
            None => Err(TesseraError::parse::<Self>()),
        }
    }

    #[inline]
    fn cast_byte_ptr(bytes: *mut [u8]) -> *mut Self {
        // A transparent wrapper of [u8]: the metadata is the byte length.
        bytes as *mut MultiFieldsULE
    }

    #[inline]
    unsafe fn from_byte_slice_unchecked(bytes: &[u8]) -> &Self {
        // SAFETY: transparent wrapper of [u8]; the cast keeps address and length.
        unsafe { &*(bytes as *const [u8] as *const MultiFieldsULE) }
    }

    #[inline]
    fn as_byte_slice(&self) -> &[u8] {
        &self.bytes
    }
}
