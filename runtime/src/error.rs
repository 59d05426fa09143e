use core::any::type_name;
use core::fmt;

/// The error returned when bytes cannot be read as a value of some type.
///
/// Every parse and validation routine in this crate reports refused input
/// through this type; none of them panics on any input.
#[derive(Debug, Clone, Copy, PartialEq, Eq, Hash)]
#[non_exhaustive]
pub enum TesseraError {
    /// The byte length cannot hold a whole number of values of the type.
    InvalidLength {
        /// Name of the type that was being read.
        ty: &'static str,
        /// The offending byte length.
        len: usize,
    },
    /// The bytes do not form a valid value of the type.
    ParseError {
        /// Name of the type that was being read.
        ty: &'static str,
    },
}

impl TesseraError {
    /// An error for a byte length of `len` that cannot hold values of type `T`.
    #[inline]
    pub fn length<T: ?Sized>(len: usize) -> TesseraError {
        TesseraError::InvalidLength {
            ty: type_name::<T>(),
            len,
        }
    }

    /// An error for bytes that are not a valid encoding of type `T`.
    #[inline]
    pub fn parse<T: ?Sized>() -> TesseraError {
        TesseraError::ParseError {
            ty: type_name::<T>(),
        }
    }
}

impl fmt::Display for TesseraError {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match *self {
            TesseraError::InvalidLength { ty, len } => {
                write!(f, "Invalid length {len} for slice of type {ty}")
            }
            TesseraError::ParseError { ty } => write!(f, "Could not parse bytes to type {ty}"),
        }
    }
}

impl core::error::Error for TesseraError {}

#[cfg(test)]
mod tests {
    use super::*;
    use alloc::string::ToString;

    mod foo {
        pub struct Bar;
    }

    #[test]
    fn messages_name_the_type() {
        let len = TesseraError::length::<foo::Bar>(7);
        assert_eq!(
            len.to_string(),
            "Invalid length 7 for slice of type tessera::error::tests::foo::Bar"
        );
        let parse = TesseraError::parse::<str>();
        assert_eq!(parse.to_string(), "Could not parse bytes to type str");
        assert_eq!(parse, TesseraError::ParseError { ty: "str" });
        assert_ne!(len, TesseraError::length::<foo::Bar>(8));
    }
}
