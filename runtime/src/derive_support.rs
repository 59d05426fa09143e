//! Functions that the code written by `#[derive(ULE)]`, `#[derive(VarULE)]`,
//! `#[make_ule]` and `#[make_varule]` calls. Each does what the generated
//! code used to spell out per type; written once here, rustc checks its body
//! once, in this crate, instead of once per user type. Not part of the
//! public API.
//!
//! Sized fields are named by a tuple of their ULE types, `(A, B, C)`;
//! unsized fields stored in a [`MultiFieldsULE`](crate::ule::MultiFieldsULE) by a tuple of references to
//! their VarULE types, `(&str, &[u8])` (a tuple cannot hold unsized types
//! themselves).

use core::cmp::Ordering;
use core::mem::size_of;

use crate::ule::{AsULE, EncodeAsVarULE, MultiFieldsULE, VarULE, ULE};
use crate::{TesseraError, TesseraFrom};

/// The sized fields of a companion: ULE types stored back to back, in order.
pub trait SizedFields: Copy {
    /// The sum of the fields' sizes.
    const SIZE: usize;
    /// Validates each field at its offset, in order, returning the first
    /// field's error. `bytes` must be exactly `SIZE` long.
    fn validate(bytes: &[u8]) -> Result<(), TesseraError>;
    /// Writes each field's bytes at its offset. `out` must be exactly `SIZE`
    /// long.
    fn write(self, out: &mut [u8]);
}

impl SizedFields for () {
    const SIZE: usize = 0;
    #[inline]
    fn validate(_: &[u8]) -> Result<(), TesseraError> {
        Ok(())
    }
    #[inline]
    fn write(self, _: &mut [u8]) {}
}

macro_rules! sized_fields {
    ($($t:ident $i:tt),+) => {
        impl<$($t: ULE),+> SizedFields for ($($t,)+) {
            const SIZE: usize = 0 $(+ size_of::<$t>())+;
            #[inline]
            #[allow(clippy::indexing_slicing)]
            fn validate(bytes: &[u8]) -> Result<(), TesseraError> {
                let mut start = 0;
                $(
                    let end = start + size_of::<$t>();
                    $t::validate_byte_slice(&bytes[start..end])?;
                    start = end;
                )+
                let _ = start;
                Ok(())
            }
            #[inline]
            #[allow(clippy::indexing_slicing)]
            fn write(self, out: &mut [u8]) {
                let mut start = 0;
                $(
                    let end = start + size_of::<$t>();
                    out[start..end].copy_from_slice(ULE::as_byte_slice(&[self.$i]));
                    start = end;
                )+
                let _ = start;
            }
        }
    };
}

sized_fields!(A 0);
sized_fields!(A 0, B 1);
sized_fields!(A 0, B 1, C 2);
sized_fields!(A 0, B 1, C 2, D 3);
sized_fields!(A 0, B 1, C 2, D 3, E 4);
sized_fields!(A 0, B 1, C 2, D 3, E 4, F 5);
sized_fields!(A 0, B 1, C 2, D 3, E 4, F 5, G 6);
sized_fields!(A 0, B 1, C 2, D 3, E 4, F 5, G 6, H 7);
sized_fields!(A 0, B 1, C 2, D 3, E 4, F 5, G 6, H 7, I 8);
sized_fields!(A 0, B 1, C 2, D 3, E 4, F 5, G 6, H 7, I 8, J 9);
sized_fields!(A 0, B 1, C 2, D 3, E 4, F 5, G 6, H 7, I 8, J 9, K 10);
sized_fields!(A 0, B 1, C 2, D 3, E 4, F 5, G 6, H 7, I 8, J 9, K 10, L 11);

/// `ULE::validate_byte_slice` of a struct whose fields are `F`: the length
/// must be a multiple of `S`'s size (else the length error for `S`), then
/// every chunk is validated field by field.
///
/// # Panics
///
/// If `F`'s size is not `S`'s (the fields would not cover the struct).
#[inline]
pub fn validate_ule<S: ULE, F: SizedFields>(bytes: &[u8]) -> Result<(), TesseraError> {
    let size = size_of::<S>();
    assert_eq!(F::SIZE, size, "the fields' sizes add up to the struct's");
    #[allow(clippy::modulo_one)]
    if bytes.len() % size != 0 {
        return Err(TesseraError::length::<S>(bytes.len()));
    }
    for chunk in bytes.chunks_exact(size) {
        F::validate(chunk)?;
    }
    Ok(())
}

/// `ULE::validate_byte_slice` of a one-byte enum companion `S` whose
/// discriminants are `0..bound`: every other byte is the parse error for `S`.
#[inline]
pub fn validate_below<S: ?Sized>(bytes: &[u8], bound: u8) -> Result<(), TesseraError> {
    match bytes.iter().any(|byte| *byte >= bound) {
        true => Err(TesseraError::parse::<S>()),
        false => Ok(()),
    }
}

/// `new_from_u8` of a `#[make_ule]` enum `T`: the value whose one-byte
/// unaligned form is `value`, when the companion's validation accepts that
/// byte (the discriminants), else `None`.
#[inline]
pub fn from_byte<T: AsULE>(value: u8) -> Option<T> {
    match T::ULE::parse_byte_slice(core::slice::from_ref(&value)) {
        Ok([ule]) => Some(T::from_unaligned(*ule)),
        _ => None,
    }
}

/// `Ord::cmp` of two one-byte enum companions: their bytes compared, which
/// is the order of their discriminants.
#[inline]
pub fn cmp_bytes<T: ULE>(a: &T, b: &T) -> Ordering {
    T::as_byte_slice(core::slice::from_ref(a)).cmp(T::as_byte_slice(core::slice::from_ref(b)))
}

/// The first half of `VarULE::validate_byte_slice` of a struct `S` whose
/// sized fields are `F`: refuses input shorter than them (the parse error
/// for `S`), validates them and returns the tail's bytes.
#[inline]
pub fn validate_sized_prefix<S: ?Sized, F: SizedFields>(
    bytes: &[u8],
) -> Result<&[u8], TesseraError> {
    if bytes.len() < F::SIZE {
        return Err(TesseraError::parse::<S>());
    }
    let (sized, tail) = bytes.split_at(F::SIZE);
    F::validate(sized)?;
    Ok(tail)
}

/// `VarULE::validate_byte_slice` of a struct `S` whose sized fields are `F`
/// and whose tail is a `T`: the sized fields as in
/// [`validate_sized_prefix`], then the tail with its own validation.
#[inline]
pub fn validate_var<S: ?Sized, F: SizedFields, T: VarULE + ?Sized>(
    bytes: &[u8],
) -> Result<(), TesseraError> {
    T::validate_byte_slice(validate_sized_prefix::<S, F>(bytes)?)
}

/// The bytes of a struct's tail, which starts `offset` bytes into `bytes`,
/// made from pointers only (nothing is read, no reference is made).
#[inline]
pub fn tail_bytes(bytes: *mut [u8], offset: usize) -> *mut [u8] {
    core::ptr::slice_from_raw_parts_mut(
        (bytes as *mut u8).wrapping_add(offset),
        bytes.len().saturating_sub(offset),
    )
}

/// The tail of a struct, which starts `offset` bytes into `bytes`, as the
/// tail type's `cast_byte_ptr` makes it (pointers only, as above).
#[inline]
pub fn tail_ptr<T: VarULE + ?Sized>(bytes: *mut [u8], offset: usize) -> *mut T {
    T::cast_byte_ptr(tail_bytes(bytes, offset))
}

/// What `cast_byte_ptr` of a struct casts to `*mut Self`: the address and
/// provenance of `bytes` with the metadata (the element count) of its tail.
#[inline]
pub fn with_tail_len(bytes: *mut [u8], tail: *mut [()]) -> *mut [()] {
    core::ptr::slice_from_raw_parts_mut(bytes as *mut (), tail.len())
}

/// `encode_var_ule_len` of a companion: the sized fields' size plus the
/// tail's encoded length.
///
/// # Panics
///
/// With "encoded length overflows usize" when the sum does.
#[inline]
pub fn encoded_len(sized: usize, tail: usize) -> usize {
    match sized.checked_add(tail) {
        Some(len) => len,
        None => panic!("encoded length overflows usize"),
    }
}

/// The start of `encode_var_ule_write` of `value` as a `T`: checks (in
/// debug builds) that `dst` is as long as `value.encode_var_ule_len()`,
/// writes the sized fields at its front and returns the rest, for the tail.
///
/// # Panics
///
/// If `dst` is shorter than the sized fields.
#[inline]
pub fn write_sized_prefix<'d, T, E, F>(value: &E, dst: &'d mut [u8], fields: F) -> &'d mut [u8]
where
    T: VarULE + ?Sized,
    E: EncodeAsVarULE<T> + ?Sized,
    F: SizedFields,
{
    debug_check_len::<T, E>(value, dst);
    let (sized, tail) = dst.split_at_mut(F::SIZE);
    fields.write(sized);
    tail
}

/// `encode_var_ule_len` of a companion whose tail is one field, encoded
/// from `tail` as a `T`: [`encoded_len`] of the sized fields' size and the
/// tail's length.
#[inline]
pub fn var_len<T: VarULE + ?Sized, E: EncodeAsVarULE<T> + ?Sized>(sized: usize, tail: &E) -> usize {
    encoded_len(sized, tail.encode_var_ule_len())
}

/// `encode_var_ule_write` of `value` as a companion `S` whose sized fields
/// are `fields` and whose tail is one field, encoded from `tail` as a `T`:
/// [`write_sized_prefix`], then the tail into the rest.
#[inline]
pub fn write_var<S, T, E, F, V>(value: &E, dst: &mut [u8], fields: F, tail: &V)
where
    S: VarULE + ?Sized,
    T: VarULE + ?Sized,
    E: EncodeAsVarULE<S> + ?Sized,
    F: SizedFields,
    V: EncodeAsVarULE<T> + ?Sized,
{
    tail.encode_var_ule_write(write_sized_prefix::<S, E, F>(value, dst, fields))
}

/// Debug builds' check of `encode_var_ule_write`'s contract: `dst` is as
/// long as `value.encode_var_ule_len()`.
#[inline]
pub fn debug_check_len<T: VarULE + ?Sized, E: EncodeAsVarULE<T> + ?Sized>(value: &E, dst: &[u8]) {
    debug_assert_eq!(value.encode_var_ule_len(), dst.len());
}

/// `encode_var_ule_as_slices` of a type without a slice form of its own:
/// the encoding is written into a new box, handed over as one slice.
#[inline]
pub fn encode_as_one_slice<T, E, R, C>(value: &E, cb: C) -> R
where
    T: VarULE + ?Sized,
    E: EncodeAsVarULE<T> + ?Sized,
    C: FnOnce(&[&[u8]]) -> R,
{
    let encoded: alloc::boxed::Box<T> = crate::ule::encode_varule_to_box(value);
    cb(&[encoded.as_byte_slice()])
}

/// The unsized fields of a companion stored in a [`MultiFieldsULE`]: a tuple
/// of references to their VarULE types.
pub trait UnsizedFields {
    /// Checks that `multi` holds exactly these fields, each valid; on a
    /// count mismatch, the parse error for `S`.
    fn validate<S: ?Sized>(multi: &MultiFieldsULE) -> Result<(), TesseraError>;
}

/// The values that a companion's unsized fields `U` are encoded from: a
/// tuple of references, one per field.
pub trait EncodeFields<U> {
    /// The encoded length of the fields' `MultiFieldsULE`.
    fn encoded_len(&self) -> usize;
    /// Writes the fields' `MultiFieldsULE` into `dst`.
    ///
    /// # Panics
    ///
    /// If `dst` is not `encoded_len` long.
    fn write(&self, dst: &mut [u8]);
}

macro_rules! unsized_fields {
    ($count:literal; $($t:ident $e:ident $i:tt),+) => {
        impl<'a, $($t: VarULE + ?Sized),+> UnsizedFields for ($(&'a $t,)+) {
            #[inline]
            fn validate<S: ?Sized>(multi: &MultiFieldsULE) -> Result<(), TesseraError> {
                // The count must match exactly: extra fields would give one
                // value several valid encodings, breaking byte-wise
                // equality and hashing.
                if multi.len() != $count {
                    return Err(TesseraError::parse::<S>());
                }
                // SAFETY: validate_field only validates; it is unsafe to
                // mirror get_field.
                unsafe {
                    $(multi.validate_field::<$t>($i)?;)+
                }
                Ok(())
            }
        }

        impl<'a, 'b, $($t: VarULE + ?Sized, $e: EncodeAsVarULE<$t> + ?Sized),+>
            EncodeFields<($(&'a $t,)+)> for ($(&'b $e,)+)
        {
            #[inline]
            fn encoded_len(&self) -> usize {
                MultiFieldsULE::compute_encoded_len_for(&[$(self.$i.encode_var_ule_len()),+])
            }
            #[inline]
            fn write(&self, dst: &mut [u8]) {
                let lengths = [$(self.$i.encode_var_ule_len()),+];
                let multi = MultiFieldsULE::new_from_lengths_partially_initialized(&lengths, dst);
                // SAFETY: field i is written as the type the companion's
                // getters and validation read it as, with the length given
                // for it above (checked by set_field_at).
                unsafe {
                    $(multi.set_field_at::<$t, $e>($i, self.$i);)+
                }
            }
        }
    };
}

unsized_fields!(2; A EA 0, B EB 1);
unsized_fields!(3; A EA 0, B EB 1, C EC 2);
unsized_fields!(4; A EA 0, B EB 1, C EC 2, D ED 3);
unsized_fields!(5; A EA 0, B EB 1, C EC 2, D ED 3, E EE 4);
unsized_fields!(6; A EA 0, B EB 1, C EC 2, D ED 3, E EE 4, F EF 5);
unsized_fields!(7; A EA 0, B EB 1, C EC 2, D ED 3, E EE 4, F EF 5, G EG 6);
unsized_fields!(8; A EA 0, B EB 1, C EC 2, D ED 3, E EE 4, F EF 5, G EG 6, H EH 7);

/// The tail validation of a companion `S` whose unsized fields `U` share one
/// [`MultiFieldsULE`]: the header, the field count (else the parse error for
/// `S`), then each field.
#[inline]
pub fn validate_multi<S: ?Sized, U: UnsizedFields>(tail: &[u8]) -> Result<(), TesseraError> {
    U::validate::<S>(MultiFieldsULE::parse_byte_slice(tail)?)
}

/// `VarULE::validate_byte_slice` of a struct `S` whose sized fields are `F`
/// and whose unsized fields `U` share one [`MultiFieldsULE`] tail.
#[inline]
pub fn validate_var_multi<S: ?Sized, F: SizedFields, U: UnsizedFields>(
    bytes: &[u8],
) -> Result<(), TesseraError> {
    validate_multi::<S, U>(validate_sized_prefix::<S, F>(bytes)?)
}

/// Writes the `MultiFieldsULE` of unsized fields `U` holding `values` into
/// `dst`.
#[inline]
pub fn write_multi<U, V: EncodeFields<U>>(dst: &mut [u8], values: V) {
    values.write(dst)
}

/// `encode_var_ule_len` of a companion whose unsized fields `U` share one
/// `MultiFieldsULE` tail, encoded from `values`: [`encoded_len`] of the
/// sized fields' size and the tail's length.
#[inline]
pub fn var_multi_len<U, V: EncodeFields<U>>(sized: usize, values: V) -> usize {
    encoded_len(sized, values.encoded_len())
}

/// `encode_var_ule_write` of `value` as a companion `S` whose sized fields
/// are `fields` and whose unsized fields `U` share one `MultiFieldsULE`
/// tail, encoded from `values`: [`write_sized_prefix`], then the tail into
/// the rest.
#[inline]
pub fn write_var_multi<S, U, E, F, V>(value: &E, dst: &mut [u8], fields: F, values: V)
where
    S: VarULE + ?Sized,
    E: EncodeAsVarULE<S> + ?Sized,
    F: SizedFields,
    V: EncodeFields<U>,
{
    values.write(write_sized_prefix::<S, E, F>(value, dst, fields))
}

/// A sized field of `TesseraFrom::tessera_from` of a `#[make_varule]` type:
/// the field's declared type `T` converted back from the companion's field.
#[inline]
pub fn from_field<T: AsULE>(field: T::ULE) -> T {
    T::from_unaligned(field)
}

/// A borrowed field of `TesseraFrom::tessera_from` of a `#[make_varule]`
/// type: the field's declared type `T` borrowed from the companion's field.
#[inline]
pub fn borrow_field<'a, T: TesseraFrom<'a, C>, C: ?Sized>(field: &'a C) -> T {
    T::tessera_from(field)
}

/// `Ord`, as the ordering of a companion needs it of the user's type: the
/// same trait, with a message that names the way out for types that cannot
/// be ordered.
#[diagnostic::on_unimplemented(
    message = "`{Self}` has no `Ord`, which the ordering of its companion type needs",
    label = "not `Ord`",
    note = "the companion of a `#[make_ule]` or `#[make_varule]` type orders by the decoded value: derive or implement `Ord` for `{Self}`, or, if it cannot have one (a field of type `f32` or `f64`), add `#[tessera::skip_derive(Ord)]` to leave the companion unordered"
)]
pub trait CompanionOrd: Ord {}

impl<T: Ord + ?Sized> CompanionOrd for T {}

/// `PartialOrd::partial_cmp` of a companion whose order is total: `Some` of
/// its `Ord::cmp`.
#[inline]
pub fn partial_cmp_total<T: Ord + ?Sized>(a: &T, b: &T) -> Option<Ordering> {
    Some(a.cmp(b))
}

/// `Ord::cmp` of two companions by the user's values they convert back to.
#[inline]
pub fn cmp_as<T: AsULE + CompanionOrd>(a: T::ULE, b: T::ULE) -> Ordering {
    T::from_unaligned(a).cmp(&T::from_unaligned(b))
}

/// `Ord::cmp` of two variable-size companions by the user's values they are
/// borrowed as.
#[inline]
pub fn cmp_borrowed<'a, T: TesseraFrom<'a, C> + CompanionOrd, C: ?Sized>(
    a: &'a C,
    b: &'a C,
) -> Ordering {
    T::tessera_from(a).cmp(&T::tessera_from(b))
}

/// `PartialEq::eq` of two variable-size companions: equal bytes.
#[inline]
pub fn eq_bytes<T: VarULE + ?Sized>(a: &T, b: &T) -> bool {
    a.as_byte_slice() == b.as_byte_slice()
}
