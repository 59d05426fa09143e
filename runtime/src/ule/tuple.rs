//! The unaligned forms of tuples.

use core::fmt;
use core::hash::{Hash, Hasher};
use core::mem::size_of;

use super::{AsULE, ULE};
use crate::TesseraError;

macro_rules! tuple_ule {
    ($(#[$doc:meta])* $name:ident, $($t:ident $u:ident $i:tt),+) => {
        $(#[$doc])*
        #[repr(C, packed)]
        #[derive(Copy, Clone)]
        pub struct $name<$($u: ULE),+>($(pub $u),+);

        // SAFETY: repr(C, packed) of ULE fields: alignment 1 and no padding.
        // A chunk is valid exactly when each field's bytes, at its offset
        // (the sizes of the fields before it), are, so each accepted pattern
        // is the one encoding of one tuple of field values.
        unsafe impl<$($u: ULE),+> ULE for $name<$($u),+> {
            fn validate_byte_slice(bytes: &[u8]) -> Result<(), TesseraError> {
                let size = size_of::<Self>();
                let whole = match bytes.len().checked_rem(size) {
                    Some(rest) => rest == 0,
                    None => bytes.is_empty(),
                };
                if !whole {
                    return Err(TesseraError::length::<Self>(bytes.len()));
                }
                if size == 0 {
                    return Ok(());
                }
                for chunk in bytes.chunks_exact(size) {
                    let rest = chunk;
                    $(
                        let (field, rest) = rest.split_at(size_of::<$u>());
                        $u::validate_byte_slice(field)?;
                    )+
                    let _ = rest;
                }
                Ok(())
            }
        }

        impl<$($u: ULE),+> PartialEq for $name<$($u),+> {
            fn eq(&self, other: &Self) -> bool {
                self.as_ule_bytes() == other.as_ule_bytes()
            }
        }

        impl<$($u: ULE),+> Eq for $name<$($u),+> {}

        impl<$($u: ULE),+> Hash for $name<$($u),+> {
            fn hash<H: Hasher>(&self, state: &mut H) {
                self.as_ule_bytes().hash(state)
            }
        }

        impl<$($u: ULE + fmt::Debug),+> fmt::Debug for $name<$($u),+> {
            fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
                // Copies of the packed fields: no reference to them.
                let copy = *self;
                ($({ copy.$i },)+).fmt(f)
            }
        }

        impl<$($t: AsULE),+> AsULE for ($($t,)+) {
            type ULE = $name<$($t::ULE),+>;
            #[inline]
            fn to_unaligned(self) -> Self::ULE {
                $name($(self.$i.to_unaligned()),+)
            }
            #[inline]
            fn from_unaligned(unaligned: Self::ULE) -> Self {
                ($($t::from_unaligned({ unaligned.$i }),)+)
            }
        }
    };
}

tuple_ule!(
    /// The unaligned form of a pair: the fields' unaligned forms back to
    /// back, without padding.
    ///
    /// ```
    /// use tessera::Tessera;
    ///
    /// let pairs: Tessera<(u16, bool)> = [(0x0102, true), (3, false)].into_iter().collect();
    /// assert_eq!(pairs.as_bytes(), [2, 1, 1, 3, 0, 0]);
    /// assert_eq!(pairs.get(1), Some((3, false)));
    /// assert!(Tessera::<(u16, bool)>::parse_byte_slice(&[0, 0, 2]).is_err()); // 2 is no bool
    /// ```
    Tuple2ULE, A UA 0, B UB 1
);
tuple_ule!(
    /// The unaligned form of a 3-tuple; see [`Tuple2ULE`].
    Tuple3ULE, A UA 0, B UB 1, C UC 2
);
tuple_ule!(
    /// The unaligned form of a 4-tuple; see [`Tuple2ULE`].
    Tuple4ULE, A UA 0, B UB 1, C UC 2, D UD 3
);
tuple_ule!(
    /// The unaligned form of a 5-tuple; see [`Tuple2ULE`].
    Tuple5ULE, A UA 0, B UB 1, C UC 2, D UD 3, E UE 4
);
tuple_ule!(
    /// The unaligned form of a 6-tuple; see [`Tuple2ULE`].
    Tuple6ULE, A UA 0, B UB 1, C UC 2, D UD 3, E UE 4, F UF 5
);
