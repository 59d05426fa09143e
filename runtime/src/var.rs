use alloc::boxed::Box;
use alloc::vec::Vec;
use core::borrow::Borrow;
use core::cmp::Ordering;
use core::fmt;
use core::hash::{Hash, Hasher};
use core::iter::FusedIterator;
use core::marker::PhantomData;
use core::ops::Deref;

use crate::ule::{EncodeAsVarULE, VarULE};
use crate::varfmt::{self, Parts};
use crate::TesseraError;

/// A sequence of variable-size `T` values stored behind an offset index.
///
/// This is the unsized, borrowed form; [`VarTessera`] derefs to it. Layout
/// (all integers little-endian `u32`): the element count, one start offset
/// per element relative to the start of the data (the first 0,
/// non-decreasing, none past the end), then the elements' bytes back to
/// back. Element `i` ends where element `i + 1` starts; the last ends at the
/// end of the bytes. The empty sequence is encoded as no bytes; a header
/// with count 0 is refused.
#[repr(transparent)]
pub struct VarTesseraSlice<T: VarULE + ?Sized> {
    marker: PhantomData<T>,
    bytes: [u8],
}

impl<T: VarULE + ?Sized> VarTesseraSlice<T> {
    /// An empty sequence.
    #[inline]
    pub const fn new_empty() -> &'static Self {
        // SAFETY: no bytes are the canonical empty sequence.
        unsafe { Self::from_bytes_unchecked(&[]) }
    }

    /// Validates `bytes` (header, offsets and every element) and reads them
    /// in place.
    #[inline]
    pub fn parse_byte_slice(bytes: &[u8]) -> Result<&Self, TesseraError> {
        <Self as VarULE>::parse_byte_slice(bytes)
    }

    /// Reads `bytes` in place without validating them.
    ///
    /// # Safety
    ///
    /// `bytes` must be accepted by [`Self::parse_byte_slice`].
    #[inline]
    pub const unsafe fn from_byte_slice_unchecked(bytes: &[u8]) -> &Self {
        // SAFETY: forwarded contract.
        unsafe { Self::from_bytes_unchecked(bytes) }
    }

    #[inline]
    const unsafe fn from_bytes_unchecked(bytes: &[u8]) -> &Self {
        // SAFETY: a transparent wrapper of [u8] (the marker is zero-sized), so
        // the cast keeps address and length; validity is the caller's.
        unsafe { &*(bytes as *const [u8] as *const Self) }
    }

    /// The bytes of the sequence.
    #[inline]
    pub const fn as_bytes(&self) -> &[u8] {
        &self.bytes
    }

    #[inline]
    fn parts(&self) -> Parts<'_> {
        // The bytes were validated when this value was made, so the fallback
        // is never taken.
        Parts::split(&self.bytes).unwrap_or(Parts::EMPTY)
    }

    /// The number of elements.
    #[inline]
    pub fn len(&self) -> usize {
        self.parts().count
    }

    /// Whether there are no elements.
    #[inline]
    pub const fn is_empty(&self) -> bool {
        self.bytes.is_empty()
    }

    /// Element `index`, or `None` if out of range.
    #[inline]
    pub fn get(&self, index: usize) -> Option<&T> {
        let element = self.parts().get(index)?;
        // SAFETY: a VarTesseraSlice exists only over valid bytes (validated
        // by `validate_byte_slice`, or encoded from `EncodeAsVarULE` values),
        // so each element is a valid T.
        Some(unsafe { T::from_byte_slice_unchecked(element) })
    }

    /// The elements.
    #[inline]
    pub fn iter(&self) -> VarTesseraIter<'_, T> {
        let parts = self.parts();
        VarTesseraIter {
            parts,
            front: 0,
            back: parts.count,
            marker: PhantomData,
        }
    }

    /// The elements, each copied into a box.
    pub fn to_vec(&self) -> Vec<Box<T>> {
        self.iter().map(T::to_boxed).collect()
    }

    /// Binary search in a sequence sorted by `T`'s order.
    pub fn binary_search(&self, x: &T) -> Result<usize, usize>
    where
        T: Ord,
    {
        self.binary_search_by(|probe| probe.cmp(x))
    }

    /// Binary search with a comparator on the elements.
    pub fn binary_search_by(&self, mut f: impl FnMut(&T) -> Ordering) -> Result<usize, usize> {
        let (mut low, mut high) = (0, self.len());
        while low < high {
            let mid = low + (high - low) / 2;
            match self.get(mid).map(&mut f) {
                Some(Ordering::Less) => low = mid + 1,
                Some(Ordering::Greater) | None => high = mid,
                Some(Ordering::Equal) => return Ok(mid),
            }
        }
        Err(low)
    }
}

/// Iterator over the elements of a [`VarTesseraSlice`].
pub struct VarTesseraIter<'a, T: VarULE + ?Sized> {
    parts: Parts<'a>,
    front: usize,
    back: usize,
    marker: PhantomData<&'a T>,
}

impl<T: VarULE + ?Sized> Clone for VarTesseraIter<'_, T> {
    fn clone(&self) -> Self {
        VarTesseraIter { ..*self }
    }
}

impl<'a, T: VarULE + ?Sized> VarTesseraIter<'a, T> {
    fn element(&self, index: usize) -> Option<&'a T> {
        let bytes = self.parts.get(index)?;
        // SAFETY: the parts come from a VarTesseraSlice, whose elements are
        // valid T values (see `VarTesseraSlice::get`).
        Some(unsafe { T::from_byte_slice_unchecked(bytes) })
    }
}

impl<'a, T: VarULE + ?Sized> Iterator for VarTesseraIter<'a, T> {
    type Item = &'a T;
    fn next(&mut self) -> Option<&'a T> {
        if self.front >= self.back {
            return None;
        }
        self.front += 1;
        self.element(self.front - 1)
    }
    fn size_hint(&self) -> (usize, Option<usize>) {
        let n = self.back - self.front;
        (n, Some(n))
    }
}

impl<'a, T: VarULE + ?Sized> DoubleEndedIterator for VarTesseraIter<'a, T> {
    fn next_back(&mut self) -> Option<&'a T> {
        if self.front >= self.back {
            return None;
        }
        self.back -= 1;
        self.element(self.back)
    }
}

impl<T: VarULE + ?Sized> ExactSizeIterator for VarTesseraIter<'_, T> {}
impl<T: VarULE + ?Sized> FusedIterator for VarTesseraIter<'_, T> {}

impl<'a, T: VarULE + ?Sized> IntoIterator for &'a VarTesseraSlice<T> {
    type Item = &'a T;
    type IntoIter = VarTesseraIter<'a, T>;
    fn into_iter(self) -> Self::IntoIter {
        self.iter()
    }
}

impl<T: VarULE + ?Sized + fmt::Debug> fmt::Debug for VarTesseraSlice<T> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.debug_list().entries(self.iter()).finish()
    }
}

/// Sequences are equal when their bytes are.
impl<T: VarULE + ?Sized> PartialEq for VarTesseraSlice<T> {
    fn eq(&self, other: &Self) -> bool {
        self.bytes == other.bytes
    }
}

impl<T: VarULE + ?Sized> Eq for VarTesseraSlice<T> {}

impl<T: VarULE + ?Sized> Hash for VarTesseraSlice<T> {
    fn hash<H: Hasher>(&self, state: &mut H) {
        self.bytes.hash(state)
    }
}

/// Lexicographic over the elements.
impl<T: VarULE + ?Sized + Ord> PartialOrd for VarTesseraSlice<T> {
    fn partial_cmp(&self, other: &Self) -> Option<Ordering> {
        Some(self.cmp(other))
    }
}

impl<T: VarULE + ?Sized + Ord> Ord for VarTesseraSlice<T> {
    fn cmp(&self, other: &Self) -> Ordering {
        self.iter().cmp(other.iter())
    }
}

// SAFETY: a transparent wrapper of [u8]: alignment 1, no padding, metadata is
// the byte length. Validation accepts exactly the canonical layout with every
// element valid, and `cast_byte_ptr` is a pointer cast that keeps address,
// length and provenance.
unsafe impl<T: VarULE + ?Sized> VarULE for VarTesseraSlice<T> {
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), TesseraError> {
        let parts = Parts::validate(bytes).ok_or_else(TesseraError::parse::<Self>)?;
        for index in 0..parts.count {
            let element = parts.get(index).ok_or_else(TesseraError::parse::<Self>)?;
            T::validate_byte_slice(element)?;
        }
        Ok(())
    }

    #[inline]
    fn cast_byte_ptr(bytes: *mut [u8]) -> *mut Self {
        // A transparent wrapper of [u8]: the metadata is the byte length.
        bytes as *mut Self
    }

    #[inline]
    unsafe fn from_byte_slice_unchecked(bytes: &[u8]) -> &Self {
        // SAFETY: the caller guarantees the bytes were validated.
        unsafe { Self::from_bytes_unchecked(bytes) }
    }

    #[inline]
    fn as_byte_slice(&self) -> &[u8] {
        &self.bytes
    }
}

/// Encodes elements as a sequence.
fn encode_all<T: VarULE + ?Sized, A: EncodeAsVarULE<T>>(elements: &[A]) -> Vec<u8> {
    let lengths: Vec<usize> = elements.iter().map(|e| e.encode_var_ule_len()).collect();
    varfmt::encode_with(&lengths, |i, dst| elements[i].encode_var_ule_write(dst))
}

// SAFETY: writes the layout above, with each element encoded by its own
// EncodeAsVarULE impl, which is therefore a valid T.
unsafe impl<T: VarULE + ?Sized, A: EncodeAsVarULE<T>> EncodeAsVarULE<VarTesseraSlice<T>> for [A] {
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        cb(&[&encode_all(self)])
    }
    fn encode_var_ule_len(&self) -> usize {
        let lengths: Vec<usize> = self.iter().map(|e| e.encode_var_ule_len()).collect();
        varfmt::encoded_len(&lengths)
    }
    fn encode_var_ule_write(&self, dst: &mut [u8]) {
        let lengths: Vec<usize> = self.iter().map(|e| e.encode_var_ule_len()).collect();
        let ranges = varfmt::write_header(&lengths, dst);
        for (element, range) in self.iter().zip(ranges) {
            element.encode_var_ule_write(&mut dst[range]);
        }
    }
}

// SAFETY: forwards to the [A] encoding above.
unsafe impl<T: VarULE + ?Sized, A: EncodeAsVarULE<T>> EncodeAsVarULE<VarTesseraSlice<T>>
    for Vec<A>
{
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        EncodeAsVarULE::<VarTesseraSlice<T>>::encode_var_ule_as_slices(self.as_slice(), cb)
    }
    fn encode_var_ule_len(&self) -> usize {
        EncodeAsVarULE::<VarTesseraSlice<T>>::encode_var_ule_len(self.as_slice())
    }
    fn encode_var_ule_write(&self, dst: &mut [u8]) {
        EncodeAsVarULE::<VarTesseraSlice<T>>::encode_var_ule_write(self.as_slice(), dst)
    }
}

// SAFETY: the bytes of a VarTessera are those of its VarTesseraSlice.
unsafe impl<T: VarULE + ?Sized> EncodeAsVarULE<VarTesseraSlice<T>> for VarTessera<'_, T> {
    #[inline]
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        cb(&[self.as_bytes()])
    }
}

enum VarInner<'a, T: VarULE + ?Sized> {
    Borrowed(&'a VarTesseraSlice<T>),
    /// Always a valid encoding of a `VarTesseraSlice<T>`.
    Owned(Vec<u8>),
}

/// A vector of variable-size `T` values, either borrowed from a byte buffer
/// (zero-copy) or owned. See [`VarTesseraSlice`] for the layout.
///
/// ```
/// use tessera::VarTessera;
/// let words: VarTessera<str> = ["tile", "", "grout"].into_iter().collect();
/// let borrowed = VarTessera::<str>::parse_byte_slice(words.as_bytes()).unwrap();
/// assert_eq!(borrowed.get(2), Some("grout"));
/// assert_eq!(borrowed.iter().collect::<Vec<_>>(), ["tile", "", "grout"]);
/// ```
pub struct VarTessera<'a, T: VarULE + ?Sized> {
    inner: VarInner<'a, T>,
}

impl<'a, T: VarULE + ?Sized> VarTessera<'a, T> {
    /// An empty, owned vector.
    #[inline]
    pub const fn new() -> Self {
        VarTessera {
            inner: VarInner::Owned(Vec::new()),
        }
    }

    /// Validates `bytes` and borrows them.
    #[inline]
    pub fn parse_byte_slice(bytes: &'a [u8]) -> Result<Self, TesseraError> {
        VarTesseraSlice::parse_byte_slice(bytes).map(Self::from_slice)
    }

    /// Borrows a slice.
    #[inline]
    pub const fn from_slice(slice: &'a VarTesseraSlice<T>) -> Self {
        VarTessera {
            inner: VarInner::Borrowed(slice),
        }
    }

    /// Whether the data is owned rather than borrowed.
    #[inline]
    pub fn is_owned(&self) -> bool {
        matches!(self.inner, VarInner::Owned(_))
    }

    /// The encoded bytes, copied if borrowed.
    pub fn into_bytes(self) -> Vec<u8> {
        match self.inner {
            VarInner::Borrowed(slice) => slice.as_bytes().to_vec(),
            VarInner::Owned(bytes) => bytes,
        }
    }

    /// An owned copy (no copy if already owned).
    pub fn into_owned(self) -> VarTessera<'static, T> {
        VarTessera {
            inner: VarInner::Owned(self.into_bytes()),
        }
    }

    /// The bytes with element `index` removed (if `remove`) and `value`
    /// inserted in its place (if any). `self` is left as it is, so a panic
    /// here (an index out of range, an encoding too long for the format)
    /// changes nothing.
    fn spliced<A: EncodeAsVarULE<T> + ?Sized>(
        &self,
        index: usize,
        remove: bool,
        value: Option<&A>,
    ) -> Vec<u8> {
        let parts = self.parts();
        let removed = usize::from(remove);
        assert!(
            index
                .checked_add(removed)
                .is_some_and(|end| end <= parts.count),
            "index {index} out of range for length {}",
            parts.count
        );
        let inserted = usize::from(value.is_some());
        let count = parts.count - removed + inserted;
        // Element j of the result comes from the old element `source(j)`, or
        // is `value` when `source(j)` is None.
        let source = |j: usize| -> Option<usize> {
            match j.cmp(&index) {
                Ordering::Less => Some(j),
                Ordering::Equal if inserted == 1 => None,
                _ => Some(j - inserted + removed),
            }
        };
        let old = |i: usize| parts.get(i).unwrap_or(&[]);
        let lengths: Vec<usize> = (0..count)
            .map(|j| match (source(j), value) {
                (Some(i), _) => old(i).len(),
                (None, Some(value)) => value.encode_var_ule_len(),
                (None, None) => 0,
            })
            .collect();
        varfmt::encode_with(&lengths, |j, dst| match (source(j), value) {
            (Some(i), _) => dst.copy_from_slice(old(i)),
            (None, Some(value)) => value.encode_var_ule_write(dst),
            (None, None) => {}
        })
    }

    fn splice<A: EncodeAsVarULE<T> + ?Sized>(
        &mut self,
        index: usize,
        remove: bool,
        value: Option<&A>,
    ) {
        self.inner = VarInner::Owned(self.spliced(index, remove, value));
    }

    /// A copy with `value` inserted at `index`; `self` is unchanged.
    pub(crate) fn with_inserted<A: EncodeAsVarULE<T> + ?Sized>(
        &self,
        index: usize,
        value: &A,
    ) -> Self {
        VarTessera {
            inner: VarInner::Owned(self.spliced(index, false, Some(value))),
        }
    }

    /// A copy without element `index`, and that element; `self` is unchanged.
    pub(crate) fn with_removed(&self, index: usize) -> (Self, Box<T>) {
        let old = self.expect_element(index);
        let bytes = self.spliced::<T>(index, true, None);
        let rest = VarTessera {
            inner: VarInner::Owned(bytes),
        };
        (rest, old)
    }

    /// Appends an element.
    pub fn push<A: EncodeAsVarULE<T> + ?Sized>(&mut self, value: &A) {
        self.splice(self.len(), false, Some(value));
    }

    /// Inserts an element at `index`, shifting the rest. This rewrites the
    /// whole buffer.
    ///
    /// # Panics
    ///
    /// If `index > len`.
    pub fn insert<A: EncodeAsVarULE<T> + ?Sized>(&mut self, index: usize, value: &A) {
        self.splice(index, false, Some(value));
    }

    /// Replaces element `index`, returning the old one. This rewrites the
    /// whole buffer.
    ///
    /// # Panics
    ///
    /// If `index >= len`.
    pub fn replace<A: EncodeAsVarULE<T> + ?Sized>(&mut self, index: usize, value: &A) -> Box<T> {
        let old = self.expect_element(index);
        self.splice(index, true, Some(value));
        old
    }

    /// Removes and returns element `index`. This rewrites the whole buffer.
    ///
    /// # Panics
    ///
    /// If `index >= len`.
    pub fn remove(&mut self, index: usize) -> Box<T> {
        let old = self.expect_element(index);
        self.splice::<T>(index, true, None);
        old
    }

    /// Removes all elements.
    pub fn clear(&mut self) {
        self.inner = VarInner::Owned(Vec::new());
    }

    fn expect_element(&self, index: usize) -> Box<T> {
        match self.get(index) {
            Some(element) => element.to_boxed(),
            None => panic!("index {index} out of range for length {}", self.len()),
        }
    }
}

impl<T: VarULE + ?Sized> Deref for VarTessera<'_, T> {
    type Target = VarTesseraSlice<T>;
    #[inline]
    fn deref(&self) -> &VarTesseraSlice<T> {
        match &self.inner {
            VarInner::Borrowed(slice) => slice,
            // SAFETY: `Owned` only ever holds bytes written by
            // `varfmt::encode_with` from `EncodeAsVarULE` encodings or copied
            // from a valid slice (every constructor and `splice`).
            VarInner::Owned(bytes) => unsafe { VarTesseraSlice::from_bytes_unchecked(bytes) },
        }
    }
}

impl<T: VarULE + ?Sized> Borrow<VarTesseraSlice<T>> for VarTessera<'_, T> {
    fn borrow(&self) -> &VarTesseraSlice<T> {
        self
    }
}

impl<T: VarULE + ?Sized> Clone for VarTessera<'_, T> {
    fn clone(&self) -> Self {
        let inner = match &self.inner {
            VarInner::Borrowed(slice) => VarInner::Borrowed(*slice),
            VarInner::Owned(bytes) => VarInner::Owned(bytes.clone()),
        };
        VarTessera { inner }
    }
}

impl<T: VarULE + ?Sized> Default for VarTessera<'_, T> {
    fn default() -> Self {
        Self::new()
    }
}

impl<T: VarULE + ?Sized + fmt::Debug> fmt::Debug for VarTessera<'_, T> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        (**self).fmt(f)
    }
}

impl<'b, T: VarULE + ?Sized> PartialEq<VarTessera<'b, T>> for VarTessera<'_, T> {
    fn eq(&self, other: &VarTessera<'b, T>) -> bool {
        **self == **other
    }
}

impl<T: VarULE + ?Sized> Eq for VarTessera<'_, T> {}

impl<T: VarULE + ?Sized> Hash for VarTessera<'_, T> {
    fn hash<H: Hasher>(&self, state: &mut H) {
        (**self).hash(state)
    }
}

impl<T: VarULE + ?Sized + Ord> PartialOrd for VarTessera<'_, T> {
    fn partial_cmp(&self, other: &Self) -> Option<Ordering> {
        Some(self.cmp(other))
    }
}

impl<T: VarULE + ?Sized + Ord> Ord for VarTessera<'_, T> {
    fn cmp(&self, other: &Self) -> Ordering {
        (**self).cmp(&**other)
    }
}

impl<T: VarULE + ?Sized, A: EncodeAsVarULE<T>> FromIterator<A> for VarTessera<'_, T> {
    fn from_iter<I: IntoIterator<Item = A>>(iter: I) -> Self {
        let elements: Vec<A> = iter.into_iter().collect();
        Self::from(elements.as_slice())
    }
}

impl<T: VarULE + ?Sized, A: EncodeAsVarULE<T>> From<&[A]> for VarTessera<'_, T> {
    fn from(elements: &[A]) -> Self {
        VarTessera {
            inner: VarInner::Owned(encode_all(elements)),
        }
    }
}

impl<'a, T: VarULE + ?Sized> From<&'a VarTesseraSlice<T>> for VarTessera<'a, T> {
    fn from(slice: &'a VarTesseraSlice<T>) -> Self {
        VarTessera::from_slice(slice)
    }
}

impl<'a, T: VarULE + ?Sized> IntoIterator for &'a VarTessera<'_, T> {
    type Item = &'a T;
    type IntoIter = VarTesseraIter<'a, T>;
    fn into_iter(self) -> Self::IntoIter {
        self.iter()
    }
}
