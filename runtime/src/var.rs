use alloc::borrow::ToOwned;
use alloc::boxed::Box;
use alloc::vec::Vec;
use core::borrow::Borrow;
use core::cmp::Ordering;
use core::fmt;
use core::hash::{Hash, Hasher};
use core::iter::FusedIterator;
use core::marker::PhantomData;
use core::ops::{Deref, Index};

use crate::once::OnceBox;
use crate::ule::{box_from_bytes, EncodeAsVarULE, VarULE};
use crate::varfmt::{self, Parts, WORD};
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

/// The elements of valid storage: a [`VarTesseraSlice`]'s bytes, or the
/// offsets and data a [`VarTessera`] holds apart while it is being built.
/// Made only from storage whose every element is a valid `T`.
struct Elements<'a, T: VarULE + ?Sized> {
    parts: Parts<'a>,
    marker: PhantomData<&'a T>,
}

impl<T: VarULE + ?Sized> Clone for Elements<'_, T> {
    fn clone(&self) -> Self {
        *self
    }
}

impl<T: VarULE + ?Sized> Copy for Elements<'_, T> {}

impl<'a, T: VarULE + ?Sized> Elements<'a, T> {
    #[inline]
    fn len(self) -> usize {
        self.parts.count
    }

    #[inline]
    fn get(self, index: usize) -> Option<&'a T> {
        let element = self.parts.get(index)?;
        // SAFETY: `Elements` is made only from valid storage (see the type),
        // so each element is a valid T.
        Some(unsafe { T::from_byte_slice_unchecked(element) })
    }

    #[inline]
    fn iter(self) -> VarTesseraIter<'a, T> {
        VarTesseraIter {
            elements: self,
            front: 0,
            back: self.parts.count,
        }
    }

    fn binary_search_by(self, mut f: impl FnMut(&T) -> Ordering) -> Result<usize, usize> {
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

    /// Equal elements, compared as the canonical bytes would be.
    fn same_bytes(self, other: Elements<'_, T>) -> bool {
        self.parts.count == other.parts.count
            && self.parts.offsets() == other.parts.offsets()
            && self.parts.data == other.parts.data
    }
}

/// The read-only methods of [`VarTesseraSlice`], repeated on [`VarTessera`]
/// so that a vector being built answers them without joining its bytes.
macro_rules! element_methods {
    () => {
        /// The number of elements. O(1).
        #[inline]
        pub fn len(&self) -> usize {
            self.elements().len()
        }

        /// Element `index`, or `None` if out of range. O(1).
        #[inline]
        pub fn get(&self, index: usize) -> Option<&T> {
            self.elements().get(index)
        }

        /// The first element, or `None` if there are none.
        ///
        /// ```
        /// # use tessera::VarTessera;
        /// let words: VarTessera<str> = ["tile", "grout"].into_iter().collect();
        /// assert_eq!((words.first(), words.last()), (Some("tile"), Some("grout")));
        /// assert_eq!(VarTessera::<str>::new().first(), None);
        /// ```
        #[inline]
        pub fn first(&self) -> Option<&T> {
            self.elements().get(0)
        }

        /// The last element, or `None` if there are none.
        ///
        /// ```
        /// # use tessera::{VarTessera, VarTesseraSlice};
        /// let words: VarTessera<str> = ["tile", "grout"].into_iter().collect();
        /// let parsed = VarTesseraSlice::<str>::parse_byte_slice(words.as_bytes()).unwrap();
        /// assert_eq!(parsed.last(), Some("grout"));
        /// ```
        #[inline]
        pub fn last(&self) -> Option<&T> {
            let elements = self.elements();
            elements.get(elements.len().checked_sub(1)?)
        }

        /// The elements.
        #[inline]
        pub fn iter(&self) -> VarTesseraIter<'_, T> {
            self.elements().iter()
        }

        /// Whether some element equals `x`. O(n).
        ///
        /// ```
        /// # use tessera::VarTessera;
        /// let words: VarTessera<str> = ["tile", "grout"].into_iter().collect();
        /// assert!(words.contains("grout"));
        /// assert!(!words.contains("glue"));
        /// ```
        pub fn contains(&self, x: &T) -> bool
        where
            T: PartialEq,
        {
            self.iter().any(|element| element == x)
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
            self.elements().binary_search_by(|probe| probe.cmp(x))
        }

        /// Binary search with a comparator on the elements.
        pub fn binary_search_by(&self, f: impl FnMut(&T) -> Ordering) -> Result<usize, usize> {
            self.elements().binary_search_by(f)
        }
    };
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
    fn elements(&self) -> Elements<'_, T> {
        Elements {
            // The bytes were validated when this value was made, so the
            // fallback is never taken.
            parts: Parts::split(&self.bytes).unwrap_or(Parts::EMPTY),
            marker: PhantomData,
        }
    }

    /// Whether there are no elements.
    #[inline]
    pub const fn is_empty(&self) -> bool {
        self.bytes.is_empty()
    }

    element_methods!();
}

/// Iterator over the elements of a [`VarTesseraSlice`].
pub struct VarTesseraIter<'a, T: VarULE + ?Sized> {
    elements: Elements<'a, T>,
    front: usize,
    back: usize,
}

impl<T: VarULE + ?Sized> Clone for VarTesseraIter<'_, T> {
    fn clone(&self) -> Self {
        VarTesseraIter { ..*self }
    }
}

impl<'a, T: VarULE + ?Sized> Iterator for VarTesseraIter<'a, T> {
    type Item = &'a T;
    fn next(&mut self) -> Option<&'a T> {
        if self.front >= self.back {
            return None;
        }
        self.front += 1;
        self.elements.get(self.front - 1)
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
        self.elements.get(self.back)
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

/// Element `index`.
///
/// # Panics
///
/// If `index >= len`.
///
/// ```
/// # use tessera::{VarTessera, VarTesseraSlice};
/// let words: VarTessera<str> = ["tile", "grout"].into_iter().collect();
/// let parsed = VarTesseraSlice::<str>::parse_byte_slice(words.as_bytes()).unwrap();
/// assert_eq!(&parsed[1], "grout");
/// ```
impl<T: VarULE + ?Sized> Index<usize> for VarTesseraSlice<T> {
    type Output = T;
    fn index(&self, index: usize) -> &T {
        match self.get(index) {
            Some(element) => element,
            None => out_of_range(index, self.len()),
        }
    }
}

#[cold]
#[track_caller]
fn out_of_range(index: usize, len: usize) -> ! {
    panic!("index {index} out of range for length {len}")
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

/// An owned copy of the bytes.
///
/// ```
/// # use tessera::{VarTessera, VarTesseraSlice};
/// let words: VarTessera<str> = ["tile"].into_iter().collect();
/// let parsed = VarTesseraSlice::<str>::parse_byte_slice(words.as_bytes()).unwrap();
/// let copy: VarTessera<'static, str> = parsed.to_owned();
/// assert!(copy.is_owned() && copy == words);
/// ```
impl<T: VarULE + ?Sized> ToOwned for VarTesseraSlice<T> {
    type Owned = VarTessera<'static, T>;
    fn to_owned(&self) -> VarTessera<'static, T> {
        VarTessera::from_inner(VarInner::Owned(self.bytes.to_vec()))
    }
}

/// A boxed copy of the bytes.
impl<T: VarULE + ?Sized> From<&VarTesseraSlice<T>> for Box<VarTesseraSlice<T>> {
    fn from(slice: &VarTesseraSlice<T>) -> Self {
        slice.to_boxed()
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
            if let Err(err) = T::validate_byte_slice(element) {
                return Err(err.in_element(index));
            }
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

/// A vector being built: the start offsets (little-endian `u32` words) and
/// the data held apart, so that appending an element is amortised O(1).
///
/// Invariants: `offsets` holds one word per element, at most `u32::MAX`
/// elements; the first offset is 0, offsets do not decrease and none is past
/// `data.len()`; element `i` (from its offset to the next, the last to the
/// end of `data`) is a valid `T`; no elements means no data. `joined`, when
/// filled, holds the canonical encoding of exactly these elements.
struct Split {
    offsets: Vec<u8>,
    data: Vec<u8>,
    joined: OnceBox<Vec<u8>>,
}

impl Split {
    fn new(elements: usize, data: usize) -> Split {
        Split {
            offsets: Vec::with_capacity(elements.saturating_mul(WORD)),
            data: Vec::with_capacity(data),
            joined: OnceBox::new(),
        }
    }

    fn from_parts(parts: Parts<'_>) -> Split {
        Split {
            offsets: parts.offsets().to_vec(),
            data: parts.data.to_vec(),
            joined: OnceBox::new(),
        }
    }

    #[inline]
    fn parts(&self) -> Parts<'_> {
        Parts::from_split(&self.offsets, &self.data)
    }

    #[inline]
    fn count(&self) -> usize {
        self.offsets.len() / WORD
    }

    fn join(&self) -> Vec<u8> {
        let count = self.count();
        if count == 0 {
            return Vec::new();
        }
        let mut out = Vec::with_capacity(WORD + self.offsets.len() + self.data.len());
        // At most u32::MAX elements (the invariant).
        out.extend_from_slice(&(count as u32).to_le_bytes());
        out.extend_from_slice(&self.offsets);
        out.extend_from_slice(&self.data);
        out
    }

    fn into_bytes(mut self) -> Vec<u8> {
        match self.joined.take() {
            Some(bytes) => bytes,
            None => self.join(),
        }
    }

    fn offset(&self, index: usize) -> usize {
        let at = index * WORD;
        let word = &self.offsets[at..at + WORD];
        u32::from_le_bytes([word[0], word[1], word[2], word[3]]) as usize
    }

    fn range(&self, index: usize) -> core::ops::Range<usize> {
        let end = if index + 1 == self.count() {
            self.data.len()
        } else {
            self.offset(index + 1)
        };
        self.offset(index)..end
    }

    /// Panics unless one more element, starting at `start`, fits the format.
    fn check_room(&self, start: usize) {
        assert!(
            self.count() < u32::MAX as usize,
            "too many elements for a u32 count"
        );
        assert!(
            u32::try_from(start).is_ok(),
            "element offset does not fit in a u32"
        );
    }

    /// Adds `delta` (wrapping, as two's complement) to the offsets of
    /// elements `from..`.
    fn shift_offsets(&mut self, from: usize, delta: u32) {
        for word in self.offsets[from * WORD..].chunks_exact_mut(WORD) {
            let offset = u32::from_le_bytes([word[0], word[1], word[2], word[3]]);
            word.copy_from_slice(&offset.wrapping_add(delta).to_le_bytes());
        }
    }

    /// Appends `value`'s encoding. If the encoder panics, nothing changes.
    fn push<T: VarULE + ?Sized, A: EncodeAsVarULE<T> + ?Sized>(&mut self, value: &A) {
        let start = self.data.len();
        self.check_room(start);
        let len = value.encode_var_ule_len();
        let end = start
            .checked_add(len)
            .expect("encoding length overflows usize");
        self.joined.take();
        /// Cuts the data back if the encoder panics.
        struct Truncate<'a>(&'a mut Vec<u8>, usize);
        impl Drop for Truncate<'_> {
            fn drop(&mut self) {
                self.0.truncate(self.1);
            }
        }
        let guard = Truncate(&mut self.data, start);
        guard.0.resize(end, 0);
        value.encode_var_ule_write(&mut guard.0[start..end]);
        core::mem::forget(guard);
        // The element is written: only now is it counted.
        self.offsets
            .extend_from_slice(&(start as u32).to_le_bytes());
    }

    /// Panics unless an element of `len` bytes fits before element `index`;
    /// returns where its bytes go.
    fn check_insert(&self, index: usize, len: usize) -> usize {
        let count = self.count();
        assert!(
            index <= count,
            "index {index} out of range for length {count}"
        );
        let start = if index == count {
            self.data.len()
        } else {
            self.offset(index)
        };
        self.check_room(start);
        // Every later element moves by the new one's length, and the last
        // must still start within u32.
        if index < count {
            let shifted_last = self.offset(count - 1).checked_add(len);
            assert!(
                shifted_last.is_some_and(|last| u32::try_from(last).is_ok()),
                "element offset does not fit in a u32"
            );
        }
        start
    }

    /// Appends elements `range` of `other` (valid storage of `T`s) with one
    /// copy of their bytes. Checks happen before any change.
    fn extend_from_parts(&mut self, other: Parts<'_>, range: core::ops::Range<usize>) {
        if range.is_empty() {
            return;
        }
        let (first, last) = match (other.range(range.start), other.range(range.end - 1)) {
            (Some(first), Some(last)) => (first, last),
            _ => out_of_range(range.end - 1, other.count),
        };
        let base = self.data.len();
        let added = range.len();
        assert!(
            self.count()
                .checked_add(added)
                .is_some_and(|count| count <= u32::MAX as usize),
            "too many elements for a u32 count"
        );
        let last_start = base.checked_add(last.start - first.start);
        assert!(
            last_start.is_some_and(|start| u32::try_from(start).is_ok()),
            "element offset does not fit in a u32"
        );
        self.joined.take();
        self.data
            .extend_from_slice(&other.data[first.start..last.end]);
        self.offsets.reserve(added * WORD);
        let words = &other.offsets()[range.start * WORD..range.end * WORD];
        for word in words.chunks_exact(WORD) {
            let offset = u32::from_le_bytes([word[0], word[1], word[2], word[3]]) as usize;
            // Fits: the last start was checked above.
            let moved = (base + offset - first.start) as u32;
            self.offsets.extend_from_slice(&moved.to_le_bytes());
        }
    }

    /// Inserts already encoded bytes of a `T` before element `index`.
    /// Checks happen before any change.
    fn insert_encoded(&mut self, index: usize, encoded: &[u8]) {
        let start = self.check_insert(index, encoded.len());
        self.joined.take();
        self.data.splice(start..start, encoded.iter().copied());
        self.offsets
            .splice(index * WORD..index * WORD, (start as u32).to_le_bytes());
        // Fits: checked above.
        self.shift_offsets(index + 1, encoded.len() as u32);
    }

    /// Replaces element `index` with already encoded bytes of a `T`.
    fn replace_encoded(&mut self, index: usize, encoded: &[u8]) {
        let range = self.range(index);
        let old_len = range.len();
        let count = self.count();
        if index + 1 < count {
            let last = self.offset(count - 1) - old_len + encoded.len();
            assert!(
                u32::try_from(last).is_ok(),
                "element offset does not fit in a u32"
            );
        }
        self.joined.take();
        self.data.splice(range, encoded.iter().copied());
        // New offsets fit (checked above); two's complement wrapping gives
        // the difference either way.
        let delta = (encoded.len() as u32).wrapping_sub(old_len as u32);
        self.shift_offsets(index + 1, delta);
    }

    fn remove(&mut self, index: usize) {
        let range = self.range(index);
        let len = range.len();
        self.joined.take();
        self.data.drain(range);
        self.offsets.drain(index * WORD..(index + 1) * WORD);
        self.shift_offsets(index, (len as u32).wrapping_neg());
    }
}

impl Clone for Split {
    fn clone(&self) -> Self {
        Split {
            offsets: self.offsets.clone(),
            data: self.data.clone(),
            joined: OnceBox::new(),
        }
    }
}

enum VarInner<'a, T: VarULE + ?Sized> {
    Borrowed(&'a VarTesseraSlice<T>),
    /// Always a valid encoding of a `VarTesseraSlice<T>`.
    Owned(Vec<u8>),
    /// Being built; see [`Split`] for its invariants.
    Split(Split),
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
///
/// # Cost of building
///
/// A vector built by [`push`](Self::push) or [`extend`](Extend::extend)
/// keeps its offsets and data apart, so each append is amortised O(1) (the
/// encoding of the element plus, on the first change of a borrowed or
/// joined vector, one copy of it). The read methods of this type (`len`,
/// `get`, `iter`, `first`, `last`, `contains`, indexing, ...) work on that
/// form directly. What needs the contiguous bytes, [`as_bytes`] and the
/// [`VarTesseraSlice`] this derefs to, joins them once, O(n), and keeps the
/// result until the next change; so reading the bytes between every two
/// pushes is quadratic, while pushing everything and then reading is not.
///
/// [`as_bytes`]: VarTesseraSlice::as_bytes
pub struct VarTessera<'a, T: VarULE + ?Sized> {
    inner: VarInner<'a, T>,
}

impl<'a, T: VarULE + ?Sized> VarTessera<'a, T> {
    #[inline]
    const fn from_inner(inner: VarInner<'a, T>) -> Self {
        VarTessera { inner }
    }

    /// An empty, owned vector.
    #[inline]
    pub const fn new() -> Self {
        VarTessera::from_inner(VarInner::Owned(Vec::new()))
    }

    /// An empty, owned vector with room for `elements` elements before the
    /// index grows (the data grows as needed; see
    /// [`reserve_bytes`](Self::reserve_bytes)).
    ///
    /// ```
    /// # use tessera::VarTessera;
    /// let mut words = VarTessera::<str>::with_capacity(1000);
    /// for i in 0..1000 {
    ///     words.push(&i.to_string());
    /// }
    /// assert_eq!(words.get(999), Some("999"));
    /// ```
    pub fn with_capacity(elements: usize) -> Self {
        VarTessera::from_inner(VarInner::Split(Split::new(elements, 0)))
    }

    /// Validates `bytes` and borrows them.
    #[inline]
    pub fn parse_byte_slice(bytes: &'a [u8]) -> Result<Self, TesseraError> {
        VarTesseraSlice::parse_byte_slice(bytes).map(Self::from_slice)
    }

    /// Validates `bytes` and takes ownership of them, without copying.
    ///
    /// ```
    /// # use tessera::VarTessera;
    /// let words: VarTessera<str> = ["tile", "grout"].into_iter().collect();
    /// let read_back = VarTessera::<str>::parse_byte_vec(words.as_bytes().to_vec()).unwrap();
    /// assert!(read_back.is_owned() && read_back == words);
    /// assert!(VarTessera::<str>::parse_byte_vec(vec![1, 0, 0]).is_err());
    /// ```
    pub fn parse_byte_vec(bytes: Vec<u8>) -> Result<VarTessera<'static, T>, TesseraError> {
        VarTesseraSlice::<T>::validate_byte_slice(&bytes)?;
        Ok(VarTessera::from_inner(VarInner::Owned(bytes)))
    }

    /// Borrows a slice.
    #[inline]
    pub const fn from_slice(slice: &'a VarTesseraSlice<T>) -> Self {
        VarTessera::from_inner(VarInner::Borrowed(slice))
    }

    #[inline]
    fn elements(&self) -> Elements<'_, T> {
        let parts = match &self.inner {
            VarInner::Borrowed(slice) => return slice.elements(),
            // Owned bytes are valid (the invariant), so the fallback is
            // never taken.
            VarInner::Owned(bytes) => Parts::split(bytes).unwrap_or(Parts::EMPTY),
            VarInner::Split(split) => split.parts(),
        };
        Elements {
            parts,
            marker: PhantomData,
        }
    }

    /// Whether there are no elements. O(1).
    #[inline]
    pub fn is_empty(&self) -> bool {
        self.len() == 0
    }

    element_methods!();

    /// Whether the data is owned rather than borrowed.
    #[inline]
    pub fn is_owned(&self) -> bool {
        !matches!(self.inner, VarInner::Borrowed(_))
    }

    /// The encoded bytes, copied if borrowed (O(n) then, and for a vector
    /// whose bytes were not joined since its last change; free otherwise).
    pub fn into_bytes(self) -> Vec<u8> {
        match self.inner {
            VarInner::Borrowed(slice) => slice.as_bytes().to_vec(),
            VarInner::Owned(bytes) => bytes,
            VarInner::Split(split) => split.into_bytes(),
        }
    }

    /// An owned copy (no copy if already owned).
    pub fn into_owned(self) -> VarTessera<'static, T> {
        let inner = match self.inner {
            VarInner::Borrowed(slice) => VarInner::Owned(slice.as_bytes().to_vec()),
            VarInner::Owned(bytes) => VarInner::Owned(bytes),
            VarInner::Split(split) => VarInner::Split(split),
        };
        VarTessera::from_inner(inner)
    }

    /// The vector in its building form, copying it there first (O(n), once)
    /// if it is borrowed or joined.
    fn split_mut(&mut self) -> &mut Split {
        if !matches!(self.inner, VarInner::Split(_)) {
            let split = Split::from_parts(self.elements().parts);
            self.inner = VarInner::Split(split);
        }
        match &mut self.inner {
            VarInner::Split(split) => split,
            _ => unreachable!("made a Split above"),
        }
    }

    /// Makes room for `additional` more elements in the index. A borrowed
    /// or joined vector is first copied into its building form, O(n).
    pub fn reserve(&mut self, additional: usize) {
        self.split_mut()
            .offsets
            .reserve(additional.saturating_mul(WORD));
    }

    /// Makes room for `additional` more bytes of element data; copies a
    /// borrowed or joined vector first, as [`reserve`](Self::reserve).
    pub fn reserve_bytes(&mut self, additional: usize) {
        self.split_mut().data.reserve(additional);
    }

    /// Appends an element. Amortised O(1) plus the element's encoding (see
    /// [Cost of building](#cost-of-building)).
    ///
    /// # Panics
    ///
    /// If the vector would hold more than `u32::MAX` elements, or the new
    /// element would start more than `u32::MAX` bytes into the data. The
    /// vector is then unchanged.
    pub fn push<A: EncodeAsVarULE<T> + ?Sized>(&mut self, value: &A) {
        self.split_mut().push::<T, A>(value);
    }

    /// Inserts an element at `index`, shifting the rest. O(n): the later
    /// elements' bytes move and their offsets are rewritten.
    ///
    /// # Panics
    ///
    /// If `index > len`, or as [`push`](Self::push). The vector is then
    /// unchanged.
    pub fn insert<A: EncodeAsVarULE<T> + ?Sized>(&mut self, index: usize, value: &A) {
        let encoded = encode_to_vec::<T, A>(value);
        self.split_mut().insert_encoded(index, &encoded);
    }

    /// Appends copies of elements `range` of `other`, with one copy of their
    /// bytes. O(the bytes copied).
    ///
    /// # Panics
    ///
    /// If `range` is out of bounds, or as [`push`](Self::push).
    pub(crate) fn extend_from_range(&mut self, other: &Self, range: core::ops::Range<usize>) {
        let parts = other.elements().parts;
        self.split_mut().extend_from_parts(parts, range);
    }

    /// Panics if [`insert_valid`](Self::insert_valid) of `len` bytes before
    /// element `index` would, and makes room for them.
    pub(crate) fn prepare_insert_valid(&mut self, index: usize, len: usize) {
        let split = self.split_mut();
        split.check_insert(index, len);
        split.data.reserve(len);
        split.offsets.reserve(WORD);
    }

    /// Inserts bytes that are a valid encoding of a `T`.
    pub(crate) fn insert_valid(&mut self, index: usize, encoded: &[u8]) {
        self.split_mut().insert_encoded(index, encoded);
    }

    /// Replaces element `index`, returning the old one. O(n), as
    /// [`insert`](Self::insert).
    ///
    /// # Panics
    ///
    /// If `index >= len`, or as [`push`](Self::push). The vector is then
    /// unchanged.
    pub fn replace<A: EncodeAsVarULE<T> + ?Sized>(&mut self, index: usize, value: &A) -> Box<T> {
        let old = self.expect_element(index);
        let encoded = encode_to_vec::<T, A>(value);
        self.split_mut().replace_encoded(index, &encoded);
        old
    }

    /// Removes and returns element `index`. O(n), as
    /// [`insert`](Self::insert).
    ///
    /// # Panics
    ///
    /// If `index >= len`. The vector is then unchanged.
    pub fn remove(&mut self, index: usize) -> Box<T> {
        let old = self.expect_element(index);
        self.split_mut().remove(index);
        old
    }

    /// Removes element `index` without returning it.
    pub(crate) fn discard(&mut self, index: usize) {
        if index >= self.len() {
            out_of_range(index, self.len());
        }
        self.split_mut().remove(index);
    }

    /// Removes all elements. O(1), but frees the bytes.
    pub fn clear(&mut self) {
        self.inner = VarInner::Owned(Vec::new());
    }

    fn expect_element(&self, index: usize) -> Box<T> {
        match self.get(index) {
            Some(element) => element.to_boxed(),
            None => out_of_range(index, self.len()),
        }
    }
}

/// `value`'s encoding in a vector of its own.
fn encode_to_vec<T: VarULE + ?Sized, A: EncodeAsVarULE<T> + ?Sized>(value: &A) -> Vec<u8> {
    let mut encoded = alloc::vec![0; value.encode_var_ule_len()];
    value.encode_var_ule_write(&mut encoded);
    encoded
}

impl<T: VarULE + ?Sized> Deref for VarTessera<'_, T> {
    type Target = VarTesseraSlice<T>;
    #[inline]
    fn deref(&self) -> &VarTesseraSlice<T> {
        let bytes: &[u8] = match &self.inner {
            VarInner::Borrowed(slice) => return slice,
            VarInner::Owned(bytes) => bytes,
            VarInner::Split(split) => split.joined.get_or_make(|| split.join()),
        };
        // SAFETY: `Owned` only ever holds a valid encoding (written by
        // `varfmt::encode_with` from `EncodeAsVarULE` encodings, copied from
        // a valid slice, or validated), and `join` writes the canonical
        // encoding of a `Split`'s valid elements.
        unsafe { VarTesseraSlice::from_bytes_unchecked(bytes) }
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
            VarInner::Split(split) => VarInner::Split(split.clone()),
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
        f.debug_list().entries(self.iter()).finish()
    }
}

impl<'b, T: VarULE + ?Sized> PartialEq<VarTessera<'b, T>> for VarTessera<'_, T> {
    fn eq(&self, other: &VarTessera<'b, T>) -> bool {
        self.elements().same_bytes(other.elements())
    }
}

impl<T: VarULE + ?Sized> Eq for VarTessera<'_, T> {}

impl<T: VarULE + ?Sized> Hash for VarTessera<'_, T> {
    fn hash<H: Hasher>(&self, state: &mut H) {
        // As the slice hashes, so that lookups through `Borrow` agree.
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
        self.iter().cmp(other.iter())
    }
}

/// Element `index`.
///
/// # Panics
///
/// If `index >= len`.
///
/// ```
/// # use tessera::VarTessera;
/// let words: VarTessera<str> = ["tile", "grout"].into_iter().collect();
/// assert_eq!(&words[0], "tile");
/// ```
impl<T: VarULE + ?Sized> Index<usize> for VarTessera<'_, T> {
    type Output = T;
    fn index(&self, index: usize) -> &T {
        match self.get(index) {
            Some(element) => element,
            None => out_of_range(index, self.len()),
        }
    }
}

/// Encodes every element once into one buffer: O(n).
impl<T: VarULE + ?Sized, A: EncodeAsVarULE<T>> FromIterator<A> for VarTessera<'_, T> {
    fn from_iter<I: IntoIterator<Item = A>>(iter: I) -> Self {
        let elements: Vec<A> = iter.into_iter().collect();
        Self::from(elements.as_slice())
    }
}

/// Appends each element, as [`push`](VarTessera::push): amortised O(1) each.
///
/// ```
/// # use tessera::VarTessera;
/// let mut words: VarTessera<str> = ["tile"].into_iter().collect();
/// words.extend(["grout", "glue"]);
/// words.extend([String::from("sealant")]);
/// assert_eq!(words.iter().collect::<Vec<_>>(), ["tile", "grout", "glue", "sealant"]);
/// ```
impl<T: VarULE + ?Sized, A: EncodeAsVarULE<T>> Extend<A> for VarTessera<'_, T> {
    fn extend<I: IntoIterator<Item = A>>(&mut self, iter: I) {
        let iter = iter.into_iter();
        let split = self.split_mut();
        split
            .offsets
            .reserve(iter.size_hint().0.saturating_mul(WORD));
        for value in iter {
            split.push::<T, A>(&value);
        }
    }
}

impl<T: VarULE + ?Sized, A: EncodeAsVarULE<T>> From<&[A]> for VarTessera<'_, T> {
    fn from(elements: &[A]) -> Self {
        VarTessera::from_inner(VarInner::Owned(encode_all(elements)))
    }
}

impl<'a, T: VarULE + ?Sized> From<&'a VarTesseraSlice<T>> for VarTessera<'a, T> {
    fn from(slice: &'a VarTesseraSlice<T>) -> Self {
        VarTessera::from_slice(slice)
    }
}

/// Takes the box's bytes, without copying.
///
/// ```
/// # use tessera::{VarTessera, VarTesseraSlice};
/// let words: VarTessera<str> = ["tile"].into_iter().collect();
/// let boxed: Box<VarTesseraSlice<str>> = words.clone().into();
/// let back = VarTessera::from(boxed);
/// assert_eq!(back, words);
/// ```
impl<T: VarULE + ?Sized> From<Box<VarTesseraSlice<T>>> for VarTessera<'static, T> {
    fn from(boxed: Box<VarTesseraSlice<T>>) -> Self {
        let raw = Box::into_raw(boxed) as *mut [u8];
        // SAFETY: VarTesseraSlice<T> is a transparent wrapper of [u8], so the
        // pointer cast keeps address and byte length, and the allocation's
        // layout is that of a [u8] of that length; the box was its only owner.
        let bytes: Box<[u8]> = unsafe { Box::from_raw(raw) };
        VarTessera::from_inner(VarInner::Owned(bytes.into_vec()))
    }
}

/// The bytes in a box of their own (O(1) when already owned and joined,
/// O(n) otherwise).
impl<T: VarULE + ?Sized> From<VarTessera<'_, T>> for Box<VarTesseraSlice<T>> {
    fn from(vector: VarTessera<'_, T>) -> Self {
        let bytes = vector.into_bytes().into_boxed_slice();
        // SAFETY: the bytes of a VarTessera are a valid VarTesseraSlice<T>.
        unsafe { box_from_bytes(bytes) }
    }
}

impl<'a, T: VarULE + ?Sized> IntoIterator for &'a VarTessera<'_, T> {
    type Item = &'a T;
    type IntoIter = VarTesseraIter<'a, T>;
    fn into_iter(self) -> Self::IntoIter {
        self.iter()
    }
}
