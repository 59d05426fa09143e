//! Unaligned little-endian ("ULE") forms of values and the traits that tie
//! them to ordinary Rust types.
//!
//! * [`ULE`] is implemented by fixed-size types whose bytes can be read in
//!   place from any address (alignment 1, no padding).
//! * [`AsULE`] links an ordinary type (`u32`, `char`, a user struct, ...) to
//!   its [`ULE`] form.
//! * [`VarULE`] is implemented by unsized types read in place from a byte
//!   slice of any length (`str`, `[T]`, the container slices, user DSTs).
//! * [`EncodeAsVarULE`] writes the bytes of a [`VarULE`] value from some other
//!   representation (`String` for `str`, `Vec<T>` for `[T]`, ...).

use alloc::borrow::Cow;
use alloc::boxed::Box;
use alloc::string::String;
use alloc::vec;
use alloc::vec::Vec;
use core::cmp::Ordering;
use core::mem::size_of;

use crate::TesseraError;

mod multi;
mod option;
mod tuple;
pub use multi::MultiFieldsULE;
pub use option::OptionULE;
pub use tuple::{Tuple2ULE, Tuple3ULE, Tuple4ULE, Tuple5ULE, Tuple6ULE};

#[cfg(feature = "derive")]
pub use tessera_derive::{VarULE, ULE};

/// A fixed-size type whose values can be read in place from unaligned bytes.
///
/// # Safety
///
/// Implementors promise all of the following, and code in this crate (and
/// generated code) relies on them to turn validated bytes into references:
///
/// 1. `Self` has alignment 1 (`core::mem::align_of::<Self>() == 1`).
/// 2. `Self` has no padding: every byte of a value is initialized and part of
///    its encoding.
/// 3. [`validate_byte_slice`](ULE::validate_byte_slice) returns `Ok` only when
///    the length is a multiple of `size_of::<Self>()` (for a zero-sized
///    `Self`, only for an empty slice) and every `size_of::<Self>()`-byte
///    chunk is a valid bit pattern of `Self`. It must refuse everything else,
///    and must not panic.
/// 4. Every bit pattern it accepts decodes to exactly one value, and that
///    value's bytes are exactly those bits (no two encodings of one value).
/// 5. If every bit pattern is valid, validation may only check the length.
/// 6. The provided methods are not overridden with different behaviour.
#[diagnostic::on_unimplemented(
    message = "`{Self}` cannot be read in place from unaligned bytes: it does not implement `ULE`",
    label = "not `ULE`",
    note = "`ULE` types are `u8`, `i8`, `bool`, `RawBytesULE<N>`, `CharULE`, arrays of them, `#[derive(ULE)]` structs and the companions of `#[make_ule]` types",
    note = "a `Vec<T>`, `Box<[T]>` or `Cow<'a, [T]>` field of `#[make_varule]` needs `T: ULE`: for other `T: AsULE` use `Tessera<'a, T>`, for strings `VarTessera<'a, str>`"
)]
pub unsafe trait ULE: Sized + Copy + 'static {
    /// Checks that `bytes` holds a whole number of valid values of `Self`.
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), TesseraError>;

    /// Validates `bytes` and reads them in place as a slice of `Self`.
    #[inline]
    fn parse_byte_slice(bytes: &[u8]) -> Result<&[Self], TesseraError> {
        Self::validate_byte_slice(bytes)?;
        // SAFETY: the bytes were validated just above.
        Ok(unsafe { Self::from_byte_slice_unchecked(bytes) })
    }

    /// Reads `bytes` in place as a slice of `Self` without validating them.
    ///
    /// # Safety
    ///
    /// `bytes` must have been accepted by
    /// [`validate_byte_slice`](ULE::validate_byte_slice).
    #[inline]
    unsafe fn from_byte_slice_unchecked(bytes: &[u8]) -> &[Self] {
        // A zero-sized type has nothing to read: its slices encode to no bytes.
        let len = bytes.len().checked_div(size_of::<Self>()).unwrap_or(0);
        // SAFETY: `Self` has alignment 1, so any address is aligned; `len`
        // values occupy at most `bytes.len()` bytes; the caller guarantees the
        // bytes are valid values of `Self`.
        unsafe { core::slice::from_raw_parts(bytes.as_ptr() as *const Self, len) }
    }

    /// The bytes of a slice of `Self`.
    #[inline]
    fn as_byte_slice(slice: &[Self]) -> &[u8] {
        // SAFETY: `Self` has no padding, so all `size_of_val(slice)` bytes are
        // initialized, and u8 has alignment 1.
        unsafe {
            core::slice::from_raw_parts(slice.as_ptr() as *const u8, core::mem::size_of_val(slice))
        }
    }

    /// Validates one value at the front of `bytes` and reads it in place;
    /// also returns the bytes after it. For reading a record out of a larger
    /// buffer, such as a file header.
    ///
    /// ```
    /// use tessera::ule::{AsULE, RawBytesULE, ULE};
    ///
    /// let bytes = [0x34, 0x12, 1, 0xAA];
    /// let (id, rest) = RawBytesULE::<2>::parse_prefix(&bytes).unwrap();
    /// assert_eq!(id.get::<u16>(), 0x1234);
    /// let (flag, rest) = bool::parse_prefix(rest).unwrap();
    /// assert!(*flag);
    /// assert_eq!(rest, [0xAA]);
    /// assert!(bool::parse_prefix(rest).is_err()); // 0xAA is no bool
    /// assert!(RawBytesULE::<2>::parse_prefix(&bytes[3..]).is_err()); // too short
    /// ```
    #[inline]
    fn parse_prefix(bytes: &[u8]) -> Result<(&Self, &[u8]), TesseraError> {
        let size = size_of::<Self>();
        if bytes.len() < size {
            return Err(TesseraError::length::<Self>(bytes.len()));
        }
        let (head, rest) = bytes.split_at(size);
        match Self::parse_byte_slice(head)? {
            [value] => Ok((value, rest)),
            // A zero-sized type: the empty head holds no value to borrow.
            _ => Err(TesseraError::length::<Self>(bytes.len())),
        }
    }

    /// The bytes of one value, for writing it out.
    ///
    /// ```
    /// use tessera::ule::{AsULE, ULE};
    ///
    /// let ule = 0x0102_0304u32.to_unaligned();
    /// assert_eq!(ule.as_ule_bytes(), [4, 3, 2, 1]);
    /// ```
    #[inline]
    fn as_ule_bytes(&self) -> &[u8] {
        Self::as_byte_slice(core::slice::from_ref(self))
    }
}

/// Where in `bytes`, refused with `err`, the first invalid `T` is:
/// validation runs again value by value, on the error path only.
#[cold]
#[inline(never)]
fn locate<T: ULE>(bytes: &[u8], err: TesseraError) -> TesseraError {
    let size = size_of::<T>();
    if size == 0 || bytes.len() % size != 0 {
        return err;
    }
    for (index, chunk) in bytes.chunks_exact(size).enumerate() {
        if let Err(inner) = T::validate_byte_slice(chunk) {
            return inner.in_element(index);
        }
    }
    err
}

/// Refuses a byte length that is not a whole number of `T`s.
#[inline]
fn check_len<T>(bytes: &[u8]) -> Result<(), TesseraError> {
    // For a zero-sized T only the empty slice is a multiple. (Not
    // `usize::is_multiple_of`, which needs Rust 1.87.)
    let whole = match bytes.len().checked_rem(size_of::<T>()) {
        Some(rest) => rest == 0,
        None => bytes.is_empty(),
    };
    if whole {
        Ok(())
    } else {
        Err(TesseraError::length::<T>(bytes.len()))
    }
}

// SAFETY: u8 has alignment 1, no padding, and every bit pattern is valid.
unsafe impl ULE for u8 {
    #[inline]
    fn validate_byte_slice(_bytes: &[u8]) -> Result<(), TesseraError> {
        Ok(())
    }
}

// SAFETY: i8 has alignment 1, no padding, and every bit pattern is valid.
unsafe impl ULE for i8 {
    #[inline]
    fn validate_byte_slice(_bytes: &[u8]) -> Result<(), TesseraError> {
        Ok(())
    }
}

// SAFETY: bool has size and alignment 1; validation refuses every byte other
// than 0 and 1, the only valid bit patterns.
unsafe impl ULE for bool {
    #[inline]
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), TesseraError> {
        if bytes.iter().all(|&b| b <= 1) {
            Ok(())
        } else {
            Err(TesseraError::parse::<bool>())
        }
    }
}

/// `N` raw bytes with alignment 1; the unaligned form of multi-byte integers
/// and floats, stored little-endian.
#[repr(transparent)]
#[derive(Copy, Clone, PartialEq, Eq, Hash, Debug, PartialOrd, Ord)]
pub struct RawBytesULE<const N: usize>(pub [u8; N]);

impl<const N: usize> RawBytesULE<N> {
    /// The value these bytes hold, as any type whose unaligned form they are
    /// (`u32`, `i32` or `f32` for `RawBytesULE<4>`, ...).
    ///
    /// ```
    /// use tessera::ule::{AsULE, RawBytesULE};
    ///
    /// let raw = RawBytesULE([0xFF, 0xFF]);
    /// assert_eq!(raw.get::<u16>(), 0xFFFF);
    /// assert_eq!(raw.get::<i16>(), -1);
    /// let value: u16 = raw.into();
    /// assert_eq!(RawBytesULE::from(value), raw);
    /// ```
    #[inline]
    pub fn get<T: AsULE<ULE = Self>>(self) -> T {
        T::from_unaligned(self)
    }
}

macro_rules! raw_bytes_from {
    ($($t:ty => $n:literal),*) => {$(
        impl From<RawBytesULE<$n>> for $t {
            #[inline]
            fn from(raw: RawBytesULE<$n>) -> $t {
                <$t as AsULE>::from_unaligned(raw)
            }
        }
        impl From<$t> for RawBytesULE<$n> {
            #[inline]
            fn from(value: $t) -> RawBytesULE<$n> {
                value.to_unaligned()
            }
        }
    )*};
}

raw_bytes_from!(
    u16 => 2, i16 => 2, u32 => 4, i32 => 4, u64 => 8, i64 => 8, u128 => 16, i128 => 16,
    f32 => 4, f64 => 8
);

// SAFETY: a transparent wrapper of [u8; N]: alignment 1, no padding, every bit
// pattern valid; validation checks the length.
unsafe impl<const N: usize> ULE for RawBytesULE<N> {
    #[inline]
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), TesseraError> {
        check_len::<Self>(bytes)
    }
}

/// The unaligned form of `char`: its scalar value as 3 little-endian bytes.
///
/// Only Unicode scalar values are valid: not surrogates (U+D800..=U+DFFF)
/// and nothing above U+10FFFF. Values are ordered like the `char`s they hold.
#[repr(transparent)]
#[derive(Copy, Clone, PartialEq, Eq, Hash, Debug)]
pub struct CharULE([u8; 3]);

impl CharULE {
    /// The unaligned form of `c`.
    #[inline]
    pub const fn from_aligned(c: char) -> Self {
        let [a, b, c, _] = (c as u32).to_le_bytes();
        CharULE([a, b, c])
    }

    /// The `char` this value holds.
    #[inline]
    pub fn to_char(self) -> char {
        // Every way to build a CharULE yields a scalar value, so the fallback
        // is never taken; it keeps this function free of panics and `unsafe`.
        char::from_u32(self.scalar()).unwrap_or(char::REPLACEMENT_CHARACTER)
    }

    #[inline]
    fn scalar(self) -> u32 {
        let [a, b, c] = self.0;
        u32::from_le_bytes([a, b, c, 0])
    }
}

impl From<CharULE> for char {
    #[inline]
    fn from(ule: CharULE) -> char {
        ule.to_char()
    }
}

impl From<char> for CharULE {
    #[inline]
    fn from(c: char) -> CharULE {
        CharULE::from_aligned(c)
    }
}

impl PartialOrd for CharULE {
    fn partial_cmp(&self, other: &Self) -> Option<Ordering> {
        Some(self.cmp(other))
    }
}

impl Ord for CharULE {
    fn cmp(&self, other: &Self) -> Ordering {
        self.scalar().cmp(&other.scalar())
    }
}

// SAFETY: a transparent wrapper of [u8; 3]: alignment 1, no padding.
// Validation checks the length and refuses every chunk that is not a Unicode
// scalar value, so each accepted chunk is the encoding of exactly one char.
unsafe impl ULE for CharULE {
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), TesseraError> {
        check_len::<Self>(bytes)?;
        for chunk in bytes.chunks_exact(3) {
            let scalar = u32::from_le_bytes([chunk[0], chunk[1], chunk[2], 0]);
            if char::from_u32(scalar).is_none() {
                return Err(TesseraError::parse::<Self>());
            }
        }
        Ok(())
    }
}

// SAFETY: an array of ULE values has the alignment of T (1) and no padding.
// Its bytes are those of N * k consecutive T values, so checking the length
// against the array size and then each T is exactly the array's validity.
unsafe impl<T: ULE, const N: usize> ULE for [T; N] {
    #[inline]
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), TesseraError> {
        check_len::<Self>(bytes)?;
        T::validate_byte_slice(bytes)
    }
}

/// A type with a fixed-size unaligned form, stored in [`Tessera`](crate::Tessera).
///
/// `from_unaligned(to_unaligned(x))` must give back `x`.
#[diagnostic::on_unimplemented(
    message = "`{Self}` has no fixed-size unaligned form: it does not implement `AsULE`",
    label = "not `AsULE`",
    note = "integers, floats, `bool`, `char`, arrays, `Option`s and tuples of them and `#[make_ule]` types implement `AsULE`",
    note = "for a `String`, `Vec<T>` or other variable-length field, use `#[make_varule]` instead of `#[make_ule]`; there a list of `T: AsULE` is a `Tessera<'a, T>` and a list of strings a `VarTessera<'a, str>`",
    note = "a `#[make_varule]` field that holds another `#[make_varule]` type `Bar` needs `#[tessera::varule(BarULE)]`"
)]
pub trait AsULE: Copy {
    /// The unaligned form of `Self`.
    type ULE: ULE;

    /// Converts to the unaligned form.
    fn to_unaligned(self) -> Self::ULE;

    /// Converts from the unaligned form.
    fn from_unaligned(unaligned: Self::ULE) -> Self;
}

macro_rules! identity_as_ule {
    ($($t:ty),*) => {$(
        impl AsULE for $t {
            type ULE = $t;
            #[inline]
            fn to_unaligned(self) -> Self::ULE {
                self
            }
            #[inline]
            fn from_unaligned(unaligned: Self::ULE) -> Self {
                unaligned
            }
        }
    )*};
}

identity_as_ule!(u8, i8, bool);

macro_rules! int_as_ule {
    ($($t:ty => $n:literal),*) => {$(
        impl AsULE for $t {
            type ULE = RawBytesULE<$n>;
            #[inline]
            fn to_unaligned(self) -> Self::ULE {
                RawBytesULE(self.to_le_bytes())
            }
            #[inline]
            fn from_unaligned(unaligned: Self::ULE) -> Self {
                <$t>::from_le_bytes(unaligned.0)
            }
        }
    )*};
}

int_as_ule!(u16 => 2, i16 => 2, u32 => 4, i32 => 4, u64 => 8, i64 => 8, u128 => 16, i128 => 16);

macro_rules! float_as_ule {
    ($($t:ty, $bits:ty => $n:literal),*) => {$(
        impl AsULE for $t {
            type ULE = RawBytesULE<$n>;
            #[inline]
            fn to_unaligned(self) -> Self::ULE {
                RawBytesULE(self.to_le_bytes())
            }
            #[inline]
            fn from_unaligned(unaligned: Self::ULE) -> Self {
                <$t>::from_bits(<$bits>::from_le_bytes(unaligned.0))
            }
        }
    )*};
}

float_as_ule!(f32, u32 => 4, f64, u64 => 8);

impl AsULE for char {
    type ULE = CharULE;
    #[inline]
    fn to_unaligned(self) -> Self::ULE {
        CharULE::from_aligned(self)
    }
    #[inline]
    fn from_unaligned(unaligned: Self::ULE) -> Self {
        unaligned.to_char()
    }
}

impl<T: AsULE, const N: usize> AsULE for [T; N] {
    type ULE = [T::ULE; N];
    #[inline]
    fn to_unaligned(self) -> Self::ULE {
        self.map(T::to_unaligned)
    }
    #[inline]
    fn from_unaligned(unaligned: Self::ULE) -> Self {
        unaligned.map(T::from_unaligned)
    }
}

/// An unsized type whose values can be read in place from a byte slice.
///
/// # Safety
///
/// Implementors promise all of the following:
///
/// 1. `Self` has alignment 1 and no padding.
/// 2. [`validate_byte_slice`](VarULE::validate_byte_slice) accepts exactly
///    the byte slices that encode a value of `Self`, refuses all others, and
///    never panics. Each value has exactly one encoding.
/// 3. For validated `bytes`, [`cast_byte_ptr`](VarULE::cast_byte_ptr)
///    returns a pointer with the address and the provenance of `bytes` whose
///    referent covers exactly those bytes (`core::mem::size_of_val` of it is
///    `bytes.len()`), built with pointer casts only: it never reads `bytes`
///    and never makes a reference. For other input it returns some pointer
///    and does not panic.
/// 4. [`from_byte_slice_unchecked`](VarULE::from_byte_slice_unchecked)
///    returns the same pointer as `cast_byte_ptr`, as a reference.
/// 5. The provided methods are not overridden with different behaviour.
///
/// Types used as the last field of another `VarULE` type must also be
/// slice-like DSTs whose pointer metadata is a `usize` element count (for
/// example `str`, `[T]` or a `#[repr(transparent)]` wrapper of one).
#[diagnostic::on_unimplemented(
    message = "`{Self}` is not a variable-size unaligned type: it does not implement `VarULE`",
    label = "not `VarULE`",
    note = "`VarULE` types are `str`, `[T]` of `ULE` types, `TesseraSlice<T>`, `VarTesseraSlice<T>`, `#[derive(VarULE)]` structs and the companions of `#[make_varule]` types",
    note = "a `#[make_varule]` field that holds another `#[make_varule]` type `Bar` needs `#[tessera::varule(BarULE)]`"
)]
pub unsafe trait VarULE: 'static {
    /// Checks that `bytes` is a valid encoding of a value of `Self`.
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), TesseraError>;

    /// The pointer `bytes` as a pointer to `Self`: the same address and
    /// provenance, with the metadata that makes it cover exactly those bytes.
    ///
    /// Making the pointer is safe; reading through it is sound only if the
    /// bytes were accepted by
    /// [`validate_byte_slice`](VarULE::validate_byte_slice). Owners of the
    /// bytes (a `Box<[u8]>` turned into a `Box<Self>`) use it to keep the
    /// allocation's own pointer, which a reference would restrict to reads.
    fn cast_byte_ptr(bytes: *mut [u8]) -> *mut Self;

    /// Reads `bytes` in place as `Self` without validating them.
    ///
    /// # Safety
    ///
    /// `bytes` must have been accepted by
    /// [`validate_byte_slice`](VarULE::validate_byte_slice).
    #[inline]
    unsafe fn from_byte_slice_unchecked(bytes: &[u8]) -> &Self {
        let ptr = Self::cast_byte_ptr(bytes as *const [u8] as *mut [u8]);
        // SAFETY: `cast_byte_ptr` keeps the address and provenance of `bytes`
        // and covers exactly its bytes (trait contract, point 3), `Self` has
        // alignment 1, and the caller guarantees the bytes are a valid `Self`.
        // The pointer is only read through the shared reference made here.
        unsafe { &*ptr }
    }

    /// Validates `bytes` and reads them in place as `Self`.
    #[inline]
    fn parse_byte_slice(bytes: &[u8]) -> Result<&Self, TesseraError> {
        Self::validate_byte_slice(bytes)?;
        // SAFETY: the bytes were validated just above.
        Ok(unsafe { Self::from_byte_slice_unchecked(bytes) })
    }

    /// The bytes of this value.
    #[inline]
    fn as_byte_slice(&self) -> &[u8] {
        // SAFETY: `Self` has no padding, so its `size_of_val` bytes are all
        // initialized and form its encoding.
        unsafe {
            core::slice::from_raw_parts(
                self as *const Self as *const u8,
                core::mem::size_of_val(self),
            )
        }
    }

    /// Copies this value into a new box.
    #[inline]
    fn to_boxed(&self) -> Box<Self> {
        let bytes: Box<[u8]> = Box::from(self.as_byte_slice());
        // SAFETY: these are the bytes of a valid `Self`.
        unsafe { box_from_bytes(bytes) }
    }
}

/// Turns a boxed encoding of `T` into a `Box<T>`.
///
/// # Safety
///
/// `bytes` must be accepted by `T::validate_byte_slice`.
pub(crate) unsafe fn box_from_bytes<T: VarULE + ?Sized>(bytes: Box<[u8]>) -> Box<T> {
    // `cast_byte_ptr` keeps the box's own pointer (never passed through a
    // reference) and covers exactly its bytes; `T` has alignment 1.
    let value: *mut T = T::cast_byte_ptr(Box::into_raw(bytes));
    // SAFETY: same allocation, same layout (size, alignment 1); the caller
    // guarantees the bytes are a valid `T` (VarULE contract, point 3).
    unsafe { Box::from_raw(value) }
}

// SAFETY: str has alignment 1; validation accepts exactly UTF-8;
// from_utf8_unchecked keeps the pointer and length.
unsafe impl VarULE for str {
    #[inline]
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), TesseraError> {
        core::str::from_utf8(bytes)
            .map(|_| ())
            .map_err(|_| TesseraError::parse::<str>())
    }
    #[inline]
    fn cast_byte_ptr(bytes: *mut [u8]) -> *mut Self {
        bytes as *mut str
    }
    #[inline]
    unsafe fn from_byte_slice_unchecked(bytes: &[u8]) -> &Self {
        // SAFETY: the caller guarantees the bytes are valid UTF-8.
        unsafe { core::str::from_utf8_unchecked(bytes) }
    }
    #[inline]
    fn parse_byte_slice(bytes: &[u8]) -> Result<&Self, TesseraError> {
        core::str::from_utf8(bytes).map_err(|_| TesseraError::parse::<str>())
    }
    #[inline]
    fn as_byte_slice(&self) -> &[u8] {
        self.as_bytes()
    }
    #[inline]
    fn to_boxed(&self) -> Box<Self> {
        Box::from(self)
    }
}

// SAFETY: [T] has the alignment of T (1) and no padding; validation and the
// unchecked read are those of T, which cover exactly the given bytes (for a
// zero-sized T the only valid input is empty, read as an empty slice).
unsafe impl<T: ULE> VarULE for [T] {
    #[inline]
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), TesseraError> {
        match T::validate_byte_slice(bytes) {
            Ok(()) => Ok(()),
            Err(err) => Err(locate::<T>(bytes, err)),
        }
    }
    #[inline]
    fn cast_byte_ptr(bytes: *mut [u8]) -> *mut Self {
        // A zero-sized T has nothing to read: its slices encode to no bytes.
        let len = bytes.len().checked_div(size_of::<T>()).unwrap_or(0);
        core::ptr::slice_from_raw_parts_mut(bytes as *mut T, len)
    }
    #[inline]
    unsafe fn from_byte_slice_unchecked(bytes: &[u8]) -> &Self {
        // SAFETY: the caller guarantees the bytes were validated as T values.
        unsafe { T::from_byte_slice_unchecked(bytes) }
    }
    #[inline]
    fn as_byte_slice(&self) -> &[u8] {
        T::as_byte_slice(self)
    }
    #[inline]
    fn to_boxed(&self) -> Box<Self> {
        Box::from(self)
    }
}

/// Something that can write the bytes of a `T` without building a `T` first.
///
/// The bytes are described by [`encode_var_ule_as_slices`]: concatenated,
/// the slices passed to the callback form the encoding.
///
/// [`encode_var_ule_as_slices`]: EncodeAsVarULE::encode_var_ule_as_slices
///
/// # Safety
///
/// Implementors promise that:
///
/// 1. The concatenated slices are accepted by `T::validate_byte_slice`.
/// 2. [`encode_var_ule_len`](EncodeAsVarULE::encode_var_ule_len) returns the
///    total length of those slices, and
///    [`encode_var_ule_write`](EncodeAsVarULE::encode_var_ule_write) writes
///    exactly those bytes.
/// 3. Every call gives the same result for the same value.
///
/// Callers rely on this to store the bytes without validating them again.
#[diagnostic::on_unimplemented(
    message = "`{Self}` cannot be encoded as `{T}`: it does not implement `EncodeAsVarULE<{T}>`",
    label = "not `EncodeAsVarULE<{T}>`",
    note = "`#[make_varule(FooULE)]` implements `EncodeAsVarULE<FooULE>` for `Foo` and `&Foo`; `str` is encoded from `String`, `Cow<str>` and `&str`, `[T]` from `Vec<T>` and `Cow<[T]>`, `TesseraSlice<T>` from `[T]`, `Vec<T>` and `Tessera<T>`"
)]
pub unsafe trait EncodeAsVarULE<T: VarULE + ?Sized> {
    /// Calls `cb` with slices whose concatenation is the encoding.
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R;

    /// The length of the encoding.
    #[inline]
    fn encode_var_ule_len(&self) -> usize {
        self.encode_var_ule_as_slices(|slices| {
            slices
                .iter()
                .try_fold(0usize, |total, s| total.checked_add(s.len()))
                .expect("encoded length overflows usize")
        })
    }

    /// Writes the encoding into `dst`.
    ///
    /// # Panics
    ///
    /// If `dst.len()` is not [`encode_var_ule_len`](Self::encode_var_ule_len).
    #[inline]
    fn encode_var_ule_write(&self, dst: &mut [u8]) {
        self.encode_var_ule_as_slices(|slices| {
            let mut rest = dst;
            for slice in slices {
                let (head, tail) = rest.split_at_mut(slice.len());
                head.copy_from_slice(slice);
                rest = tail;
            }
            assert!(rest.is_empty(), "encode_var_ule_write: buffer too long");
        })
    }
}

// SAFETY: a valid T's own bytes are a valid encoding of T.
unsafe impl<T: VarULE + ?Sized> EncodeAsVarULE<T> for T {
    #[inline]
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        cb(&[self.as_byte_slice()])
    }
    #[inline]
    fn encode_var_ule_len(&self) -> usize {
        self.as_byte_slice().len()
    }
    #[inline]
    fn encode_var_ule_write(&self, dst: &mut [u8]) {
        dst.copy_from_slice(self.as_byte_slice())
    }
}

// SAFETY: forwards to the referenced value.
unsafe impl<T: VarULE + ?Sized> EncodeAsVarULE<T> for &'_ T {
    #[inline]
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        cb(&[(**self).as_byte_slice()])
    }
    #[inline]
    fn encode_var_ule_len(&self) -> usize {
        (**self).as_byte_slice().len()
    }
    #[inline]
    fn encode_var_ule_write(&self, dst: &mut [u8]) {
        dst.copy_from_slice((**self).as_byte_slice())
    }
}

// SAFETY: forwards to the boxed value.
unsafe impl<T: VarULE + ?Sized> EncodeAsVarULE<T> for Box<T> {
    #[inline]
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        cb(&[(**self).as_byte_slice()])
    }
    #[inline]
    fn encode_var_ule_len(&self) -> usize {
        (**self).as_byte_slice().len()
    }
    #[inline]
    fn encode_var_ule_write(&self, dst: &mut [u8]) {
        dst.copy_from_slice((**self).as_byte_slice())
    }
}

// SAFETY: a String holds valid UTF-8, the encoding of str.
unsafe impl EncodeAsVarULE<str> for String {
    #[inline]
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        cb(&[self.as_bytes()])
    }
}

// SAFETY: a Cow<str> holds valid UTF-8, the encoding of str.
unsafe impl EncodeAsVarULE<str> for Cow<'_, str> {
    #[inline]
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        cb(&[self.as_bytes()])
    }
}

// SAFETY: the bytes of valid T values are a valid encoding of [T].
unsafe impl<T: ULE> EncodeAsVarULE<[T]> for Vec<T> {
    #[inline]
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        cb(&[T::as_byte_slice(self)])
    }
}

// SAFETY: the bytes of valid T values are a valid encoding of [T].
unsafe impl<T: ULE> EncodeAsVarULE<[T]> for Cow<'_, [T]> {
    #[inline]
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        cb(&[T::as_byte_slice(self)])
    }
}

/// Encodes `x` into a newly allocated `Box<T>`.
///
/// ```
/// use tessera::ule::encode_varule_to_box;
/// let boxed: Box<str> = encode_varule_to_box(&String::from("tile"));
/// assert_eq!(&*boxed, "tile");
/// ```
pub fn encode_varule_to_box<S: EncodeAsVarULE<T> + ?Sized, T: VarULE + ?Sized>(x: &S) -> Box<T> {
    let mut bytes = vec![0u8; x.encode_var_ule_len()];
    x.encode_var_ule_write(&mut bytes);
    debug_assert!(T::validate_byte_slice(&bytes).is_ok());
    // SAFETY: by the EncodeAsVarULE contract these bytes are a valid T.
    unsafe { box_from_bytes(bytes.into_boxed_slice()) }
}

#[cfg(test)]
mod tests;
