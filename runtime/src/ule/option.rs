//! The unaligned form of `Option<T>`.

use core::fmt;
use core::hash::{Hash, Hasher};
use core::mem::{size_of, MaybeUninit};

use super::{AsULE, ULE};
use crate::TesseraError;

/// The unaligned form of an `Option`: a tag byte, 0 for `None` and 1 for
/// `Some`, then the payload's `U` bytes.
///
/// `None` has exactly one encoding: its payload bytes are all zero, and
/// validation refuses any other tag or a `None` with a non-zero payload. So
/// an `Option<T>` takes `1 + size_of::<T::ULE>()` bytes in a
/// [`Tessera`](crate::Tessera) or as a field of a `#[make_ule]` struct.
///
/// ```
/// use tessera::ule::{AsULE, ULE};
/// use tessera::Tessera;
///
/// let values: Tessera<Option<u16>> = [Some(0x0102), None].into_iter().collect();
/// assert_eq!(values.as_bytes(), [1, 2, 1, 0, 0, 0]);
/// assert_eq!(values.to_vec(), [Some(0x0102), None]);
/// assert!(Tessera::<Option<u16>>::parse_byte_slice(&[2, 0, 0]).is_err()); // tag 2
/// assert!(Tessera::<Option<u16>>::parse_byte_slice(&[0, 1, 0]).is_err()); // None with a payload
/// ```
#[repr(C, packed)]
#[derive(Copy, Clone)]
pub struct OptionULE<U: ULE> {
    // Invariant: 0 or 1. With 1, `value` holds a valid `U`; with 0 its
    // bytes are all zero.
    tag: u8,
    value: MaybeUninit<U>,
}

impl<U: ULE> OptionULE<U> {
    /// The encoding of `None`.
    pub const NONE: Self = OptionULE {
        tag: 0,
        value: MaybeUninit::zeroed(),
    };

    /// The encoding of `value`.
    #[inline]
    pub const fn new(value: Option<U>) -> Self {
        match value {
            Some(value) => OptionULE {
                tag: 1,
                value: MaybeUninit::new(value),
            },
            None => Self::NONE,
        }
    }

    /// The value held.
    #[inline]
    pub fn get(self) -> Option<U> {
        // Copies out of the packed struct; no reference to its fields.
        let (tag, value) = (self.tag, self.value);
        if tag == 1 {
            // SAFETY: with tag 1 the payload holds a valid U (the field
            // invariant, kept by `new` and checked by validation).
            Some(unsafe { value.assume_init() })
        } else {
            None
        }
    }
}

// SAFETY: repr(C, packed) of a u8 and a MaybeUninit<U> (the size and
// alignment of U, which is 1): alignment 1 and no padding. Every byte is
// initialized: the tag, and the payload holds either a U (no padding, all
// initialized) or zeros. Validation accepts exactly tag 1 with a valid U and
// tag 0 with a zero payload, so each accepted pattern is the one encoding of
// one Option<U>.
unsafe impl<U: ULE> ULE for OptionULE<U> {
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), TesseraError> {
        let size = size_of::<Self>();
        if bytes.len() % size != 0 {
            return Err(TesseraError::length::<Self>(bytes.len()));
        }
        for chunk in bytes.chunks_exact(size) {
            let (tag, payload) = chunk.split_at(1);
            match tag[0] {
                0 if payload.iter().all(|&b| b == 0) => {}
                1 => U::validate_byte_slice(payload)?,
                _ => return Err(TesseraError::parse::<Self>()),
            }
        }
        Ok(())
    }
}

impl<U: ULE> PartialEq for OptionULE<U> {
    fn eq(&self, other: &Self) -> bool {
        self.as_ule_bytes() == other.as_ule_bytes()
    }
}

impl<U: ULE> Eq for OptionULE<U> {}

impl<U: ULE> Hash for OptionULE<U> {
    fn hash<H: Hasher>(&self, state: &mut H) {
        self.as_ule_bytes().hash(state)
    }
}

impl<U: ULE + fmt::Debug> fmt::Debug for OptionULE<U> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        self.get().fmt(f)
    }
}

impl<T: AsULE> AsULE for Option<T> {
    type ULE = OptionULE<T::ULE>;
    #[inline]
    fn to_unaligned(self) -> Self::ULE {
        OptionULE::new(self.map(T::to_unaligned))
    }
    #[inline]
    fn from_unaligned(unaligned: Self::ULE) -> Self {
        unaligned.get().map(T::from_unaligned)
    }
}
