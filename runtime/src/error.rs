use core::any::type_name;
use core::fmt;

/// The error returned when bytes cannot be read as a value of some type, or
/// when a map is given keys out of order.
///
/// Every parse and validation routine in this crate reports refused input
/// through this type; none of them panics on any input. Besides what went
/// wrong ([`kind`](Self::kind)) it says where, as a path of element and field
/// indices from the outermost container inwards ([`path`](Self::path)):
///
/// ```
/// use tessera::{TesseraError, VarTessera, VarTesseraSlice};
///
/// let rows: Vec<Vec<&str>> = vec![vec!["a"], vec!["b", "c"]];
/// let nested = VarTessera::<VarTesseraSlice<str>>::from(&rows[..]);
/// let mut bytes = nested.as_bytes().to_vec();
/// *bytes.last_mut().unwrap() = 0xFF; // "c" is no longer UTF-8
/// let err = VarTessera::<VarTesseraSlice<str>>::parse_byte_slice(&bytes).unwrap_err();
/// assert_eq!(
///     err.to_string(),
///     "Could not parse bytes to type str, at element 1, element 1"
/// );
/// ```
///
/// Building an error never allocates: type names are the compiler's
/// `&'static str`s, shortened only when the error is displayed, and the path
/// holds up to [`MAX_PATH`](Self::MAX_PATH) steps inline (deeper errors keep
/// the outermost steps).
#[derive(Clone, Copy, PartialEq, Eq, Hash)]
pub struct TesseraError {
    kind: ErrorKind,
    path: [Step; TesseraError::MAX_PATH],
    depth: u8,
    truncated: bool,
}

/// What went wrong; see [`TesseraError::kind`].
#[derive(Debug, Clone, Copy, PartialEq, Eq, Hash)]
#[non_exhaustive]
pub enum ErrorKind {
    /// The byte length cannot hold a whole number of values of the type.
    InvalidLength {
        /// Name of the type that was being read, as `core::any::type_name`
        /// gives it (displayed without module paths).
        ty: &'static str,
        /// The offending byte length.
        len: usize,
    },
    /// The bytes do not form a valid value of the type.
    ParseError {
        /// Name of the type that was being read, as `core::any::type_name`
        /// gives it (displayed without module paths).
        ty: &'static str,
    },
    /// Key `index` of a map is smaller than the key before it.
    UnsortedKeys {
        /// The position of the key that is out of order.
        index: usize,
    },
    /// Key `index` of a map equals the key before it.
    DuplicateKey {
        /// The position of the second of the two equal keys.
        index: usize,
    },
    /// A map's key and value containers have different lengths.
    LengthMismatch {
        /// The number of keys.
        keys: usize,
        /// The number of values.
        values: usize,
    },
}

/// One step of a [`TesseraError`]'s path.
#[derive(Debug, Clone, Copy, PartialEq, Eq, Hash)]
pub enum Step {
    /// Element `n` of a container (counted from 0).
    Element(usize),
    /// Field `n` of the variable-size fields of a companion type, in
    /// declaration order (counted from 0); see
    /// [`MultiFieldsULE`](crate::ule::MultiFieldsULE).
    Field(usize),
}

impl TesseraError {
    /// How many steps of a path an error keeps.
    pub const MAX_PATH: usize = 4;

    #[inline]
    const fn new(kind: ErrorKind) -> TesseraError {
        TesseraError {
            kind,
            path: [Step::Element(0); TesseraError::MAX_PATH],
            depth: 0,
            truncated: false,
        }
    }

    /// An error for a byte length of `len` that cannot hold values of type `T`.
    #[inline]
    pub fn length<T: ?Sized>(len: usize) -> TesseraError {
        TesseraError::new(ErrorKind::InvalidLength {
            ty: type_name::<T>(),
            len,
        })
    }

    /// An error for bytes that are not a valid encoding of type `T`.
    #[inline]
    pub fn parse<T: ?Sized>() -> TesseraError {
        TesseraError::new(ErrorKind::ParseError {
            ty: type_name::<T>(),
        })
    }

    /// An error for map keys that are not strictly increasing at `index`:
    /// `equal` when key `index` equals the one before it.
    pub(crate) fn unsorted(index: usize, equal: bool) -> TesseraError {
        TesseraError::new(if equal {
            ErrorKind::DuplicateKey { index }
        } else {
            ErrorKind::UnsortedKeys { index }
        })
    }

    pub(crate) fn length_mismatch(keys: usize, values: usize) -> TesseraError {
        TesseraError::new(ErrorKind::LengthMismatch { keys, values })
    }

    /// What went wrong.
    #[inline]
    pub fn kind(&self) -> ErrorKind {
        self.kind
    }

    /// Where, from the outermost container inwards; empty when the error is
    /// about the bytes as a whole.
    #[inline]
    pub fn path(&self) -> &[Step] {
        &self.path[..usize::from(self.depth)]
    }

    /// The same error, found inside `step` of an enclosing value: `step`
    /// becomes the first step of the path. Containers call this on the
    /// errors of their elements.
    #[cold]
    #[must_use]
    pub fn within(mut self, step: Step) -> TesseraError {
        let depth = usize::from(self.depth);
        if depth == TesseraError::MAX_PATH {
            self.truncated = true;
        }
        let kept = depth.min(TesseraError::MAX_PATH - 1);
        self.path.copy_within(..kept, 1);
        self.path[0] = step;
        self.depth = (kept + 1) as u8;
        self
    }

    /// The same error inside element `index` of a container.
    #[cold]
    #[must_use]
    pub fn in_element(self, index: usize) -> TesseraError {
        self.within(Step::Element(index))
    }
}

/// Writes a `core::any::type_name` without the module paths: each path
/// segment before the last `::` of a name is left out, so
/// `tessera::var::VarTesseraSlice<my_crate::DocULE>` becomes
/// `VarTesseraSlice<DocULE>`.
pub(crate) fn write_short_type(f: &mut fmt::Formatter<'_>, name: &str) -> fmt::Result {
    let mut segment_start = 0;
    let bytes = name.as_bytes();
    let mut i = 0;
    while i < bytes.len() {
        let c = bytes[i];
        if c == b':' && bytes.get(i + 1) == Some(&b':') {
            // Drop the segment that ends here, and the `::`.
            i += 2;
            segment_start = i;
            continue;
        }
        if !(c.is_ascii_alphanumeric() || c == b'_') {
            f.write_str(&name[segment_start..=i])?;
            segment_start = i + 1;
        }
        i += 1;
    }
    f.write_str(&name[segment_start..])
}

struct ShortType(&'static str);

impl fmt::Display for ShortType {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write_short_type(f, self.0)
    }
}

impl fmt::Display for TesseraError {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match self.kind {
            ErrorKind::InvalidLength { ty, len } => write!(
                f,
                "Invalid length {len} for slice of type {}",
                ShortType(ty)
            )?,
            ErrorKind::ParseError { ty } => {
                write!(f, "Could not parse bytes to type {}", ShortType(ty))?
            }
            ErrorKind::UnsortedKeys { index } => write!(
                f,
                "Map keys are not sorted: key {index} is smaller than the key before it"
            )?,
            ErrorKind::DuplicateKey { index } => write!(
                f,
                "Map keys are not unique: key {index} equals the key before it"
            )?,
            ErrorKind::LengthMismatch { keys, values } => {
                write!(f, "Map has {keys} keys but {values} values")?
            }
        }
        for (i, step) in self.path().iter().enumerate() {
            f.write_str(if i == 0 { ", at " } else { ", " })?;
            match step {
                Step::Element(n) => write!(f, "element {n}")?,
                Step::Field(n) => write!(f, "field {n}")?,
            }
        }
        if self.truncated {
            f.write_str(", ...")?;
        }
        Ok(())
    }
}

impl fmt::Debug for TesseraError {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.debug_struct("TesseraError")
            .field("kind", &self.kind)
            .field("path", &self.path())
            .field("truncated", &self.truncated)
            .finish()
    }
}

impl core::error::Error for TesseraError {}

#[cfg(test)]
mod tests {
    use super::*;
    use alloc::string::{String, ToString};

    mod foo {
        pub struct Bar;
        pub struct Pair<A, B>(A, B);
    }

    struct Short(&'static str);
    impl fmt::Display for Short {
        fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
            write_short_type(f, self.0)
        }
    }

    #[test]
    fn messages_name_the_type_as_written() {
        let len = TesseraError::length::<foo::Bar>(7);
        assert_eq!(len.to_string(), "Invalid length 7 for slice of type Bar");
        let parse = TesseraError::parse::<str>();
        assert_eq!(parse.to_string(), "Could not parse bytes to type str");
        assert_eq!(parse.kind(), ErrorKind::ParseError { ty: "str" });
        assert_ne!(len, TesseraError::length::<foo::Bar>(8));
        let cases = [
            (type_name::<foo::Pair<u8, foo::Bar>>(), "Pair<u8, Bar>"),
            (type_name::<[foo::Bar; 3]>(), "[Bar; 3]"),
            (type_name::<&[(u16, foo::Bar)]>(), "&[(u16, Bar)]"),
            ("a::b::<c::D>", "<D>"),
            ("", ""),
            ("::", ""),
            ("x:", "x:"),
        ];
        for (name, short) in cases {
            assert_eq!(Short(name).to_string(), short, "{name}");
        }
    }

    #[test]
    fn paths_list_the_outermost_step_first_and_keep_the_outermost() {
        let inner = TesseraError::parse::<str>().in_element(5);
        let err = inner.within(Step::Field(2)).in_element(31337);
        assert_eq!(
            err.path(),
            [Step::Element(31337), Step::Field(2), Step::Element(5)]
        );
        assert_eq!(
            err.to_string(),
            "Could not parse bytes to type str, at element 31337, field 2, element 5"
        );
        let mut deep = TesseraError::parse::<str>();
        for i in 0..6 {
            deep = deep.in_element(i);
        }
        assert_eq!(
            deep.path(),
            [5, 4, 3, 2].map(Step::Element),
            "the outermost steps are kept"
        );
        assert!(deep.to_string().ends_with("element 2, ..."));
        let mut texts: [String; 3] = Default::default();
        for (text, err) in texts.iter_mut().zip([
            TesseraError::unsorted(3, false),
            TesseraError::unsorted(3, true),
            TesseraError::length_mismatch(2, 1),
        ]) {
            *text = err.to_string();
        }
        assert_eq!(
            texts,
            [
                "Map keys are not sorted: key 3 is smaller than the key before it",
                "Map keys are not unique: key 3 equals the key before it",
                "Map has 2 keys but 1 values",
            ]
        );
    }
}
