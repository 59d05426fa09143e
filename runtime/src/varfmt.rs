//! The indexed layout shared by `VarTesseraSlice` and `MultiFieldsULE`:
//!
//! ```text
//! count: u32 LE | offset[0..count]: u32 LE | data
//! ```
//!
//! `offset[i]` is where element `i` starts, counted from the start of `data`;
//! element `i` ends where element `i + 1` starts, the last one at the end of
//! the bytes. Zero elements are encoded as no bytes at all, so a header with
//! count 0 is refused. The readers here never panic, whatever the input.

use alloc::vec;
use alloc::vec::Vec;
use core::ops::Range;

pub(crate) const WORD: usize = 4;

#[inline]
fn read_word(bytes: &[u8], at: usize) -> Option<usize> {
    let word = bytes.get(at..at.checked_add(WORD)?)?;
    let value = u32::from_le_bytes([word[0], word[1], word[2], word[3]]);
    usize::try_from(value).ok()
}

/// The three regions of an encoding.
#[derive(Clone, Copy)]
pub(crate) struct Parts<'a> {
    pub(crate) count: usize,
    offsets: &'a [u8],
    pub(crate) data: &'a [u8],
}

impl<'a> Parts<'a> {
    /// The parts of the empty encoding.
    pub(crate) const EMPTY: Parts<'static> = Parts {
        count: 0,
        offsets: &[],
        data: &[],
    };

    /// The parts of elements held apart from a header: `offsets` are the
    /// little-endian `u32` start offsets, one per element.
    #[inline]
    pub(crate) fn from_split(offsets: &'a [u8], data: &'a [u8]) -> Parts<'a> {
        Parts {
            count: offsets.len() / WORD,
            offsets,
            data,
        }
    }

    /// The start offsets, as little-endian `u32` words.
    #[inline]
    pub(crate) fn offsets(&self) -> &'a [u8] {
        self.offsets
    }

    /// Splits the bytes into header and data, reading only the count.
    /// Used on bytes that were already validated.
    #[inline]
    pub(crate) fn split(bytes: &'a [u8]) -> Option<Parts<'a>> {
        if bytes.is_empty() {
            return Some(Parts::EMPTY);
        }
        let count = read_word(bytes, 0)?;
        let header_len = header_len(count)?;
        Some(Parts {
            count,
            offsets: bytes.get(WORD..header_len)?,
            data: bytes.get(header_len..)?,
        })
    }

    /// Splits the bytes and checks that the header is canonical and every
    /// offset lies inside the data, in non-decreasing order, starting at 0.
    pub(crate) fn validate(bytes: &'a [u8]) -> Option<Parts<'a>> {
        let parts = Parts::split(bytes)?;
        if !bytes.is_empty() && parts.count == 0 {
            return None;
        }
        let mut previous = 0;
        for (i, word) in parts.offsets.chunks_exact(WORD).enumerate() {
            let offset = read_word(word, 0)?;
            if (i == 0 && offset != 0) || offset < previous || offset > parts.data.len() {
                return None;
            }
            previous = offset;
        }
        Some(parts)
    }

    /// The byte range of element `index` within `data`.
    #[inline]
    pub(crate) fn range(&self, index: usize) -> Option<Range<usize>> {
        if index >= self.count {
            return None;
        }
        let start = read_word(self.offsets, index * WORD)?;
        let end = if index + 1 == self.count {
            self.data.len()
        } else {
            read_word(self.offsets, (index + 1) * WORD)?
        };
        if start <= end && end <= self.data.len() {
            Some(start..end)
        } else {
            None
        }
    }

    /// The bytes of element `index`.
    #[inline]
    pub(crate) fn get(&self, index: usize) -> Option<&'a [u8]> {
        self.data.get(self.range(index)?)
    }
}

#[inline]
fn header_len(count: usize) -> Option<usize> {
    count.checked_mul(WORD)?.checked_add(WORD)
}

/// The length of the encoding of elements with the given byte lengths.
///
/// # Panics
///
/// If there are more than `u32::MAX` elements, an element starts past
/// `u32::MAX` bytes into the data, or the total overflows `usize`.
pub(crate) fn encoded_len(lengths: &[usize]) -> usize {
    if lengths.is_empty() {
        return 0;
    }
    assert!(
        u32::try_from(lengths.len()).is_ok(),
        "too many elements for a u32 count"
    );
    let mut total = header_len(lengths.len()).expect("encoding length overflows usize");
    let mut start = 0usize;
    for &len in lengths {
        assert!(
            u32::try_from(start).is_ok(),
            "element offset does not fit in a u32"
        );
        start = start
            .checked_add(len)
            .expect("encoding length overflows usize");
    }
    total = total
        .checked_add(start)
        .expect("encoding length overflows usize");
    total
}

/// Writes the header for elements with the given lengths and returns the
/// ranges of the elements within `out`.
///
/// # Panics
///
/// If `out.len() != encoded_len(lengths)` (or as [`encoded_len`]).
pub(crate) fn write_header(lengths: &[usize], out: &mut [u8]) -> Vec<Range<usize>> {
    assert_eq!(
        out.len(),
        encoded_len(lengths),
        "buffer length does not match the element lengths"
    );
    let mut ranges = Vec::with_capacity(lengths.len());
    if lengths.is_empty() {
        return ranges;
    }
    let data_start = WORD * (lengths.len() + 1);
    // encoded_len checked that the count and every start offset fit in a u32.
    out[..WORD].copy_from_slice(&(lengths.len() as u32).to_le_bytes());
    let mut start = 0usize;
    for (i, &len) in lengths.iter().enumerate() {
        let at = WORD * (i + 1);
        out[at..at + WORD].copy_from_slice(&(start as u32).to_le_bytes());
        ranges.push(data_start + start..data_start + start + len);
        start += len;
    }
    ranges
}

/// Builds an encoding of `lengths.len()` elements, letting `write(i, dst)`
/// fill in element `i`.
pub(crate) fn encode_with(lengths: &[usize], mut write: impl FnMut(usize, &mut [u8])) -> Vec<u8> {
    let mut out = vec![0u8; encoded_len(lengths)];
    let ranges = write_header(lengths, &mut out);
    for (i, range) in ranges.into_iter().enumerate() {
        write(i, &mut out[range]);
    }
    out
}
