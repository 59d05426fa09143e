use alloc::vec::Vec;
use core::borrow::Borrow;
use core::cmp::Ordering;
use core::fmt;
use core::hash::{Hash, Hasher};
use core::iter::FusedIterator;
use core::marker::PhantomData;
use core::ops::Deref;

use crate::ule::{AsULE, EncodeAsVarULE, VarULE, ULE};
use crate::TesseraError;

/// A slice of `T` stored as unaligned little-endian [`AsULE::ULE`] values.
///
/// This is the unsized, borrowed form; [`Tessera`] derefs to it. Its bytes
/// are the elements' bytes back to back, with no header.
#[repr(transparent)]
pub struct TesseraSlice<T: AsULE> {
    marker: PhantomData<T>,
    ule: [T::ULE],
}

impl<T: AsULE> TesseraSlice<T> {
    /// An empty slice.
    #[inline]
    pub const fn new_empty() -> &'static Self {
        Self::from_ule_slice(&[])
    }

    /// Views unaligned values as a `TesseraSlice`.
    #[inline]
    pub const fn from_ule_slice(slice: &[T::ULE]) -> &Self {
        // SAFETY: TesseraSlice is a transparent wrapper of [T::ULE] (the
        // marker is zero-sized), so the cast keeps address and length.
        unsafe { &*(slice as *const [T::ULE] as *const Self) }
    }

    /// Validates `bytes` and reads them in place.
    #[inline]
    pub fn parse_byte_slice(bytes: &[u8]) -> Result<&Self, TesseraError> {
        T::ULE::parse_byte_slice(bytes).map(Self::from_ule_slice)
    }

    /// Reads `bytes` in place without validating them.
    ///
    /// # Safety
    ///
    /// `bytes` must be accepted by [`Self::parse_byte_slice`].
    #[inline]
    pub unsafe fn from_byte_slice_unchecked(bytes: &[u8]) -> &Self {
        // SAFETY: the caller guarantees the bytes are valid T::ULE values.
        Self::from_ule_slice(unsafe { T::ULE::from_byte_slice_unchecked(bytes) })
    }

    /// The elements in their unaligned form.
    #[inline]
    pub const fn as_ule_slice(&self) -> &[T::ULE] {
        &self.ule
    }

    /// The bytes of the slice.
    #[inline]
    pub fn as_bytes(&self) -> &[u8] {
        T::ULE::as_byte_slice(&self.ule)
    }

    /// The number of elements.
    #[inline]
    pub const fn len(&self) -> usize {
        self.ule.len()
    }

    /// Whether there are no elements.
    #[inline]
    pub const fn is_empty(&self) -> bool {
        self.ule.is_empty()
    }

    /// Element `index`, or `None` if out of range.
    #[inline]
    pub fn get(&self, index: usize) -> Option<T> {
        self.ule.get(index).copied().map(T::from_unaligned)
    }

    /// The first element.
    #[inline]
    pub fn first(&self) -> Option<T> {
        self.get(0)
    }

    /// The last element.
    #[inline]
    pub fn last(&self) -> Option<T> {
        self.ule.last().copied().map(T::from_unaligned)
    }

    /// The elements, decoded.
    #[inline]
    pub fn iter(&self) -> TesseraIter<'_, T> {
        TesseraIter {
            inner: self.ule.iter(),
            marker: PhantomData,
        }
    }

    /// The elements, decoded, in a `Vec`.
    pub fn to_vec(&self) -> Vec<T> {
        self.iter().collect()
    }

    /// Binary search in a slice sorted by `T`'s order.
    pub fn binary_search(&self, x: &T) -> Result<usize, usize>
    where
        T: Ord,
    {
        self.binary_search_by(|probe| probe.cmp(x))
    }

    /// Binary search with a comparator on decoded elements.
    pub fn binary_search_by(&self, mut f: impl FnMut(T) -> Ordering) -> Result<usize, usize> {
        self.ule
            .binary_search_by(|probe| f(T::from_unaligned(*probe)))
    }
}

/// Iterator over the decoded elements of a [`TesseraSlice`].
pub struct TesseraIter<'a, T: AsULE> {
    inner: core::slice::Iter<'a, T::ULE>,
    marker: PhantomData<T>,
}

impl<T: AsULE> Clone for TesseraIter<'_, T> {
    fn clone(&self) -> Self {
        TesseraIter {
            inner: self.inner.clone(),
            marker: PhantomData,
        }
    }
}

impl<T: AsULE> Iterator for TesseraIter<'_, T> {
    type Item = T;
    #[inline]
    fn next(&mut self) -> Option<T> {
        self.inner.next().copied().map(T::from_unaligned)
    }
    #[inline]
    fn size_hint(&self) -> (usize, Option<usize>) {
        self.inner.size_hint()
    }
}

impl<T: AsULE> DoubleEndedIterator for TesseraIter<'_, T> {
    #[inline]
    fn next_back(&mut self) -> Option<T> {
        self.inner.next_back().copied().map(T::from_unaligned)
    }
}

impl<T: AsULE> ExactSizeIterator for TesseraIter<'_, T> {}
impl<T: AsULE> FusedIterator for TesseraIter<'_, T> {}

impl<'a, T: AsULE> IntoIterator for &'a TesseraSlice<T> {
    type Item = T;
    type IntoIter = TesseraIter<'a, T>;
    fn into_iter(self) -> Self::IntoIter {
        self.iter()
    }
}

impl<T: AsULE + fmt::Debug> fmt::Debug for TesseraSlice<T> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.debug_list().entries(self.iter()).finish()
    }
}

/// Slices are equal when their bytes are (for floats: same bits).
impl<T: AsULE> PartialEq for TesseraSlice<T> {
    fn eq(&self, other: &Self) -> bool {
        self.as_bytes() == other.as_bytes()
    }
}

impl<T: AsULE> Eq for TesseraSlice<T> {}

impl<T: AsULE> Hash for TesseraSlice<T> {
    fn hash<H: Hasher>(&self, state: &mut H) {
        self.as_bytes().hash(state)
    }
}

/// Lexicographic over the decoded elements.
impl<T: AsULE + Ord> PartialOrd for TesseraSlice<T> {
    fn partial_cmp(&self, other: &Self) -> Option<Ordering> {
        Some(self.cmp(other))
    }
}

impl<T: AsULE + Ord> Ord for TesseraSlice<T> {
    fn cmp(&self, other: &Self) -> Ordering {
        self.iter().cmp(other.iter())
    }
}

// SAFETY: a transparent wrapper of [T::ULE]: alignment 1, no padding, metadata
// is the element count. Validation is that of T::ULE, and `cast_byte_ptr` is
// that of [T::ULE] (a pointer cast with the element count as metadata).
unsafe impl<T: AsULE + 'static> VarULE for TesseraSlice<T> {
    #[inline]
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), TesseraError> {
        T::ULE::validate_byte_slice(bytes)
    }

    #[inline]
    fn cast_byte_ptr(bytes: *mut [u8]) -> *mut Self {
        // A transparent wrapper of [T::ULE]: the same metadata.
        <[T::ULE] as VarULE>::cast_byte_ptr(bytes) as *mut Self
    }

    #[inline]
    unsafe fn from_byte_slice_unchecked(bytes: &[u8]) -> &Self {
        // SAFETY: the caller guarantees the bytes were validated.
        unsafe { TesseraSlice::from_byte_slice_unchecked(bytes) }
    }

    #[inline]
    fn as_byte_slice(&self) -> &[u8] {
        self.as_bytes()
    }
}

// SAFETY: writes the unaligned form of each element, which is a valid
// TesseraSlice<T>; the length is the element count times the ULE size.
unsafe impl<T: AsULE + 'static> EncodeAsVarULE<TesseraSlice<T>> for [T] {
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        let ule: Vec<T::ULE> = self.iter().map(|x| x.to_unaligned()).collect();
        cb(&[T::ULE::as_byte_slice(&ule)])
    }

    #[inline]
    fn encode_var_ule_len(&self) -> usize {
        // A zero-sized T can have more elements than its ULE form has bytes.
        self.len()
            .checked_mul(core::mem::size_of::<T::ULE>())
            .expect("encoded length overflows usize")
    }

    fn encode_var_ule_write(&self, dst: &mut [u8]) {
        let size = core::mem::size_of::<T::ULE>();
        assert_eq!(dst.len(), self.encode_var_ule_len(), "wrong buffer length");
        if size == 0 {
            return;
        }
        for (x, chunk) in self.iter().zip(dst.chunks_exact_mut(size)) {
            let ule = [x.to_unaligned()];
            chunk.copy_from_slice(T::ULE::as_byte_slice(&ule));
        }
    }
}

// SAFETY: forwards to the [T] encoding above.
unsafe impl<T: AsULE + 'static> EncodeAsVarULE<TesseraSlice<T>> for Vec<T> {
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        EncodeAsVarULE::<TesseraSlice<T>>::encode_var_ule_as_slices(self.as_slice(), cb)
    }
    #[inline]
    fn encode_var_ule_len(&self) -> usize {
        EncodeAsVarULE::<TesseraSlice<T>>::encode_var_ule_len(self.as_slice())
    }
    #[inline]
    fn encode_var_ule_write(&self, dst: &mut [u8]) {
        EncodeAsVarULE::<TesseraSlice<T>>::encode_var_ule_write(self.as_slice(), dst)
    }
}

// SAFETY: the bytes of a Tessera are those of its TesseraSlice.
unsafe impl<T: AsULE + 'static> EncodeAsVarULE<TesseraSlice<T>> for Tessera<'_, T> {
    #[inline]
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        cb(&[self.as_bytes()])
    }
}

enum Inner<'a, T: AsULE> {
    Borrowed(&'a TesseraSlice<T>),
    Owned(Vec<T::ULE>),
}

/// A vector of `T` stored as unaligned little-endian values, either borrowed
/// from a byte buffer (zero-copy) or owned.
///
/// ```
/// use tessera::Tessera;
/// let owned: Tessera<u32> = [1, 2, 0x0304].iter().copied().collect();
/// let bytes = owned.as_bytes();
/// assert_eq!(&bytes[8..], &[4, 3, 0, 0]);
/// let borrowed = Tessera::<u32>::parse_byte_slice(bytes).unwrap();
/// assert_eq!(borrowed.get(2), Some(0x0304));
/// assert_eq!(borrowed, owned);
/// ```
pub struct Tessera<'a, T: AsULE> {
    inner: Inner<'a, T>,
}

impl<'a, T: AsULE> Tessera<'a, T> {
    /// An empty, owned vector.
    #[inline]
    pub const fn new() -> Self {
        Tessera {
            inner: Inner::Owned(Vec::new()),
        }
    }

    /// An empty, owned vector with room for `capacity` elements.
    pub fn with_capacity(capacity: usize) -> Self {
        Tessera {
            inner: Inner::Owned(Vec::with_capacity(capacity)),
        }
    }

    /// Validates `bytes` and borrows them.
    #[inline]
    pub fn parse_byte_slice(bytes: &'a [u8]) -> Result<Self, TesseraError> {
        TesseraSlice::parse_byte_slice(bytes).map(Self::from_slice)
    }

    /// Borrows a slice.
    #[inline]
    pub const fn from_slice(slice: &'a TesseraSlice<T>) -> Self {
        Tessera {
            inner: Inner::Borrowed(slice),
        }
    }

    /// Takes ownership of unaligned values.
    #[inline]
    pub fn from_ule_vec(ule: Vec<T::ULE>) -> Self {
        Tessera {
            inner: Inner::Owned(ule),
        }
    }

    /// The unaligned values, copied if borrowed.
    pub fn into_ule_vec(self) -> Vec<T::ULE> {
        match self.inner {
            Inner::Borrowed(slice) => slice.as_ule_slice().to_vec(),
            Inner::Owned(vec) => vec,
        }
    }

    /// Whether the data is owned rather than borrowed.
    #[inline]
    pub fn is_owned(&self) -> bool {
        matches!(self.inner, Inner::Owned(_))
    }

    /// An owned copy (no copy if already owned).
    pub fn into_owned(self) -> Tessera<'static, T> {
        Tessera::from_ule_vec(self.into_ule_vec())
    }

    /// Mutable access to the unaligned values, copying them first if borrowed.
    pub fn to_mut(&mut self) -> &mut Vec<T::ULE> {
        if let Inner::Borrowed(slice) = self.inner {
            self.inner = Inner::Owned(slice.as_ule_slice().to_vec());
        }
        match &mut self.inner {
            Inner::Owned(vec) => vec,
            Inner::Borrowed(_) => unreachable!("made owned above"),
        }
    }

    /// Appends an element.
    pub fn push(&mut self, value: T) {
        self.to_mut().push(value.to_unaligned());
    }

    /// Inserts an element at `index`, shifting the rest.
    ///
    /// # Panics
    ///
    /// If `index > len`.
    pub fn insert(&mut self, index: usize, value: T) {
        self.to_mut().insert(index, value.to_unaligned());
    }

    /// Replaces element `index`, returning the old one.
    ///
    /// # Panics
    ///
    /// If `index >= len`.
    pub fn replace(&mut self, index: usize, value: T) -> T {
        let slot = &mut self.to_mut()[index];
        T::from_unaligned(core::mem::replace(slot, value.to_unaligned()))
    }

    /// Removes and returns element `index`, shifting the rest.
    ///
    /// # Panics
    ///
    /// If `index >= len`.
    pub fn remove(&mut self, index: usize) -> T {
        T::from_unaligned(self.to_mut().remove(index))
    }

    /// Removes all elements.
    pub fn clear(&mut self) {
        self.inner = Inner::Owned(Vec::new());
    }
}

impl<T: AsULE> Deref for Tessera<'_, T> {
    type Target = TesseraSlice<T>;
    #[inline]
    fn deref(&self) -> &TesseraSlice<T> {
        match &self.inner {
            Inner::Borrowed(slice) => slice,
            Inner::Owned(vec) => TesseraSlice::from_ule_slice(vec),
        }
    }
}

impl<T: AsULE> Borrow<TesseraSlice<T>> for Tessera<'_, T> {
    fn borrow(&self) -> &TesseraSlice<T> {
        self
    }
}

impl<T: AsULE> Clone for Tessera<'_, T> {
    fn clone(&self) -> Self {
        let inner = match &self.inner {
            Inner::Borrowed(slice) => Inner::Borrowed(*slice),
            Inner::Owned(vec) => Inner::Owned(vec.clone()),
        };
        Tessera { inner }
    }
}

impl<T: AsULE> Default for Tessera<'_, T> {
    fn default() -> Self {
        Self::new()
    }
}

impl<T: AsULE + fmt::Debug> fmt::Debug for Tessera<'_, T> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        (**self).fmt(f)
    }
}

impl<'b, T: AsULE> PartialEq<Tessera<'b, T>> for Tessera<'_, T> {
    fn eq(&self, other: &Tessera<'b, T>) -> bool {
        **self == **other
    }
}

impl<T: AsULE> Eq for Tessera<'_, T> {}

impl<T: AsULE> Hash for Tessera<'_, T> {
    fn hash<H: Hasher>(&self, state: &mut H) {
        (**self).hash(state)
    }
}

impl<T: AsULE + Ord> PartialOrd for Tessera<'_, T> {
    fn partial_cmp(&self, other: &Self) -> Option<Ordering> {
        Some(self.cmp(other))
    }
}

impl<T: AsULE + Ord> Ord for Tessera<'_, T> {
    fn cmp(&self, other: &Self) -> Ordering {
        (**self).cmp(&**other)
    }
}

impl<T: AsULE> FromIterator<T> for Tessera<'_, T> {
    fn from_iter<I: IntoIterator<Item = T>>(iter: I) -> Self {
        Tessera::from_ule_vec(iter.into_iter().map(T::to_unaligned).collect())
    }
}

impl<T: AsULE> Extend<T> for Tessera<'_, T> {
    fn extend<I: IntoIterator<Item = T>>(&mut self, iter: I) {
        self.to_mut().extend(iter.into_iter().map(T::to_unaligned))
    }
}

impl<T: AsULE> From<&[T]> for Tessera<'_, T> {
    fn from(slice: &[T]) -> Self {
        slice.iter().copied().collect()
    }
}

impl<T: AsULE> From<Vec<T>> for Tessera<'_, T> {
    fn from(vec: Vec<T>) -> Self {
        vec.into_iter().collect()
    }
}

impl<'a, T: AsULE> From<&'a TesseraSlice<T>> for Tessera<'a, T> {
    fn from(slice: &'a TesseraSlice<T>) -> Self {
        Tessera::from_slice(slice)
    }
}

impl<'a, T: AsULE> IntoIterator for &'a Tessera<'_, T> {
    type Item = T;
    type IntoIter = TesseraIter<'a, T>;
    fn into_iter(self) -> Self::IntoIter {
        self.iter()
    }
}
