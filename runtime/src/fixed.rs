use alloc::borrow::ToOwned;
use alloc::boxed::Box;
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
    ///
    /// An error names the element that is not valid:
    ///
    /// ```
    /// # use tessera::TesseraSlice;
    /// let err = TesseraSlice::<char>::parse_byte_slice(&[0x61, 0, 0, 0, 0xD8, 0]).unwrap_err();
    /// assert_eq!(err.to_string(), "Could not parse bytes to type CharULE, at element 1");
    /// let err = TesseraSlice::<u16>::parse_byte_slice(&[1, 2, 3]).unwrap_err();
    /// assert_eq!(err.to_string(), "Invalid length 3 for slice of type TesseraSlice<u16>");
    /// ```
    #[inline]
    pub fn parse_byte_slice(bytes: &[u8]) -> Result<&Self, TesseraError> {
        match T::ULE::parse_byte_slice(bytes) {
            Ok(ule) => Ok(Self::from_ule_slice(ule)),
            Err(err) => Err(Self::locate(bytes, err)),
        }
    }

    /// Where in `bytes`, refused with `err`, the first invalid element is:
    /// validation runs again element by element, on the error path only.
    #[cold]
    #[inline(never)]
    fn locate(bytes: &[u8], err: TesseraError) -> TesseraError {
        let size = core::mem::size_of::<T::ULE>();
        if size == 0 || bytes.len() % size != 0 {
            return TesseraError::length::<Self>(bytes.len());
        }
        for (index, chunk) in bytes.chunks_exact(size).enumerate() {
            if let Err(inner) = T::ULE::validate_byte_slice(chunk) {
                return inner.in_element(index);
            }
        }
        err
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

    /// Whether some element equals `x` (compared decoded). O(n).
    ///
    /// ```
    /// # use tessera::Tessera;
    /// let primes: Tessera<u32> = [2, 3, 5].into_iter().collect();
    /// assert!(primes.contains(&5) && !primes.contains(&4));
    /// ```
    pub fn contains(&self, x: &T) -> bool
    where
        T: PartialEq,
    {
        self.iter().any(|element| element == *x)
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

/// An owned copy of the elements.
///
/// ```
/// # use tessera::{Tessera, TesseraSlice};
/// let bytes = [1, 0, 2, 0];
/// let parsed = TesseraSlice::<u16>::parse_byte_slice(&bytes).unwrap();
/// let copy: Tessera<'static, u16> = parsed.to_owned();
/// assert!(copy.is_owned());
/// assert_eq!(copy.to_vec(), [1, 2]);
/// ```
impl<T: AsULE + 'static> ToOwned for TesseraSlice<T> {
    type Owned = Tessera<'static, T>;
    fn to_owned(&self) -> Tessera<'static, T> {
        Tessera::from_ule_vec(self.ule.to_vec())
    }
}

/// Views a box of unaligned values as a box of the slice.
fn box_from_ule<T: AsULE>(ule: Box<[T::ULE]>) -> Box<TesseraSlice<T>> {
    let raw = Box::into_raw(ule) as *mut TesseraSlice<T>;
    // SAFETY: TesseraSlice<T> is a transparent wrapper of [T::ULE] (the
    // marker is zero-sized), so the cast keeps address and element count and
    // the allocation's layout is the same; the box was its only owner.
    unsafe { Box::from_raw(raw) }
}

/// A boxed copy of the elements.
impl<T: AsULE> From<&TesseraSlice<T>> for Box<TesseraSlice<T>> {
    fn from(slice: &TesseraSlice<T>) -> Self {
        box_from_ule(Box::from(&slice.ule))
    }
}

/// The elements in a box (no copy when owned and without spare capacity).
///
/// ```
/// # use tessera::{Tessera, TesseraSlice};
/// let numbers: Tessera<u32> = [7, 8].into_iter().collect();
/// let boxed: Box<TesseraSlice<u32>> = numbers.clone().into();
/// assert_eq!(boxed.get(1), Some(8));
/// assert_eq!(Tessera::from(boxed), numbers);
/// ```
impl<T: AsULE> From<Tessera<'_, T>> for Box<TesseraSlice<T>> {
    fn from(vector: Tessera<'_, T>) -> Self {
        box_from_ule(vector.into_ule_vec().into_boxed_slice())
    }
}

/// Takes the box's elements, without copying.
impl<T: AsULE> From<Box<TesseraSlice<T>>> for Tessera<'static, T> {
    fn from(boxed: Box<TesseraSlice<T>>) -> Self {
        let raw = Box::into_raw(boxed) as *mut [T::ULE];
        // SAFETY: TesseraSlice<T> is a transparent wrapper of [T::ULE], so
        // the cast keeps address, element count and layout; the box was its
        // only owner.
        let ule: Box<[T::ULE]> = unsafe { Box::from_raw(raw) };
        Tessera::from_ule_vec(ule.into_vec())
    }
}

// SAFETY: a transparent wrapper of [T::ULE]: alignment 1, no padding, metadata
// is the element count. Validation is that of T::ULE, and `cast_byte_ptr` is
// that of [T::ULE] (a pointer cast with the element count as metadata).
unsafe impl<T: AsULE + 'static> VarULE for TesseraSlice<T> {
    #[inline]
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), TesseraError> {
        match T::ULE::validate_byte_slice(bytes) {
            Ok(()) => Ok(()),
            Err(err) => Err(TesseraSlice::<T>::locate(bytes, err)),
        }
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
/// The owned form is a `Vec<T::ULE>`: [`push`](Self::push) and
/// [`extend`](Extend::extend) are amortised O(1) per element, `insert` and
/// `remove` O(n) as for a `Vec`; the first change of a borrowed vector
/// copies it once.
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

    /// Validates `bytes` and takes ownership of them, without copying them
    /// (unless the vector has spare capacity, which is given back first).
    ///
    /// ```
    /// # use tessera::Tessera;
    /// let read_back = Tessera::<u16>::parse_byte_vec(vec![1, 0, 2, 1]).unwrap();
    /// assert!(read_back.is_owned());
    /// assert_eq!(read_back.to_vec(), [1, 0x0102]);
    /// assert!(Tessera::<u16>::parse_byte_vec(vec![1, 0, 2]).is_err());
    /// ```
    pub fn parse_byte_vec(bytes: Vec<u8>) -> Result<Tessera<'static, T>, TesseraError> {
        let len = TesseraSlice::<T>::parse_byte_slice(&bytes)?.len();
        if core::mem::size_of::<T::ULE>() == 0 {
            // Validation accepts only no bytes for a zero-sized form.
            return Ok(Tessera::new());
        }
        let raw = Box::into_raw(bytes.into_boxed_slice()) as *mut u8;
        let ule = core::ptr::slice_from_raw_parts_mut(raw as *mut T::ULE, len);
        // SAFETY: the bytes are `len` valid T::ULE values (validated above);
        // T::ULE has alignment 1 and size `bytes.len() / len`, so the
        // allocation of the boxed bytes has exactly the layout of `len` of
        // them; the box was its only owner.
        let ule: Box<[T::ULE]> = unsafe { Box::from_raw(ule) };
        Ok(Tessera::from_ule_vec(ule.into_vec()))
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

    /// Mutable access to the unaligned values, copying them first if borrowed
    /// (O(n) once; O(1) when owned).
    pub fn to_mut(&mut self) -> &mut Vec<T::ULE> {
        if let Inner::Borrowed(slice) = self.inner {
            self.inner = Inner::Owned(slice.as_ule_slice().to_vec());
        }
        match &mut self.inner {
            Inner::Owned(vec) => vec,
            Inner::Borrowed(_) => unreachable!("made owned above"),
        }
    }

    /// Appends an element. Amortised O(1).
    pub fn push(&mut self, value: T) {
        self.to_mut().push(value.to_unaligned());
    }

    /// Inserts an element at `index`, shifting the rest. O(n).
    ///
    /// # Panics
    ///
    /// If `index > len`.
    pub fn insert(&mut self, index: usize, value: T) {
        self.to_mut().insert(index, value.to_unaligned());
    }

    /// Replaces element `index`, returning the old one. O(1).
    ///
    /// # Panics
    ///
    /// If `index >= len`.
    pub fn replace(&mut self, index: usize, value: T) -> T {
        let slot = &mut self.to_mut()[index];
        T::from_unaligned(core::mem::replace(slot, value.to_unaligned()))
    }

    /// Removes and returns element `index`, shifting the rest. O(n).
    ///
    /// # Panics
    ///
    /// If `index >= len`.
    pub fn remove(&mut self, index: usize) -> T {
        T::from_unaligned(self.to_mut().remove(index))
    }

    /// Removes all elements. O(1), but frees the storage.
    pub fn clear(&mut self) {
        self.inner = Inner::Owned(Vec::new());
    }

    /// Makes room for `additional` more elements. Copies a borrowed vector
    /// first.
    pub fn reserve(&mut self, additional: usize) {
        self.to_mut().reserve(additional);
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
