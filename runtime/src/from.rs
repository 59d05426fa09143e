use alloc::borrow::Cow;

use crate::ule::{AsULE, VarULE};
use crate::{Tessera, TesseraSlice, VarTessera, VarTesseraSlice};

/// Builds a value that borrows from its unaligned form, without copying.
///
/// Generated code uses this to turn a field of a companion type back into
/// the field type of the original struct, e.g. `Cow<'a, str>` from `&'a str`.
#[diagnostic::on_unimplemented(
    message = "`{Self}` cannot be borrowed from `{C}`: it does not implement `TesseraFrom<'_, {C}>`",
    label = "not `TesseraFrom<'_, {C}>`",
    note = "`#[make_varule]` implements it for its struct when every field can borrow; a field with an owning type (`String`, `Vec<T>`, `Box<..>`) needs a hand-written `TesseraFrom`, and a nested `#[make_varule]` type needs `#[tessera::varule(BarULE)]`"
)]
pub trait TesseraFrom<'a, C: ?Sized>: 'a {
    /// Borrows `other` as `Self`.
    fn tessera_from(other: &'a C) -> Self;
}

impl<'a> TesseraFrom<'a, str> for Cow<'a, str> {
    #[inline]
    fn tessera_from(other: &'a str) -> Self {
        Cow::Borrowed(other)
    }
}

impl<'a, T: Clone + 'a> TesseraFrom<'a, [T]> for Cow<'a, [T]> {
    #[inline]
    fn tessera_from(other: &'a [T]) -> Self {
        Cow::Borrowed(other)
    }
}

impl<'a> TesseraFrom<'a, str> for &'a str {
    #[inline]
    fn tessera_from(other: &'a str) -> Self {
        other
    }
}

impl<'a, T: 'a> TesseraFrom<'a, [T]> for &'a [T] {
    #[inline]
    fn tessera_from(other: &'a [T]) -> Self {
        other
    }
}

impl<'a, T: AsULE + 'a> TesseraFrom<'a, TesseraSlice<T>> for Tessera<'a, T> {
    #[inline]
    fn tessera_from(other: &'a TesseraSlice<T>) -> Self {
        Tessera::from_slice(other)
    }
}

impl<'a, T: VarULE + ?Sized> TesseraFrom<'a, VarTesseraSlice<T>> for VarTessera<'a, T> {
    #[inline]
    fn tessera_from(other: &'a VarTesseraSlice<T>) -> Self {
        VarTessera::from_slice(other)
    }
}
