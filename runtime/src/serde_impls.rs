//! serde support.
//!
//! Human-readable formats see a sequence of the elements. Binary formats see
//! the container's bytes, so deserializing from a buffer that lends out its
//! bytes borrows them without copying.

use alloc::boxed::Box;
use alloc::vec::Vec;
use core::fmt;
use core::marker::PhantomData;

use serde::de::{self, Deserialize, Deserializer, SeqAccess, Visitor};
use serde::ser::{Serialize, SerializeSeq, Serializer};

use crate::ule::{AsULE, VarULE};
use crate::{Tessera, TesseraSlice, VarTessera, VarTesseraSlice};

impl<T: AsULE + Serialize> Serialize for TesseraSlice<T> {
    fn serialize<S: Serializer>(&self, serializer: S) -> Result<S::Ok, S::Error> {
        if serializer.is_human_readable() {
            let mut seq = serializer.serialize_seq(Some(self.len()))?;
            for value in self.iter() {
                seq.serialize_element(&value)?;
            }
            seq.end()
        } else {
            serializer.serialize_bytes(self.as_bytes())
        }
    }
}

impl<T: AsULE + Serialize> Serialize for Tessera<'_, T> {
    fn serialize<S: Serializer>(&self, serializer: S) -> Result<S::Ok, S::Error> {
        (**self).serialize(serializer)
    }
}

impl<T: VarULE + ?Sized + Serialize> Serialize for VarTesseraSlice<T> {
    fn serialize<S: Serializer>(&self, serializer: S) -> Result<S::Ok, S::Error> {
        if serializer.is_human_readable() {
            let mut seq = serializer.serialize_seq(Some(self.len()))?;
            for value in self.iter() {
                seq.serialize_element(value)?;
            }
            seq.end()
        } else {
            serializer.serialize_bytes(self.as_bytes())
        }
    }
}

impl<T: VarULE + ?Sized + Serialize> Serialize for VarTessera<'_, T> {
    fn serialize<S: Serializer>(&self, serializer: S) -> Result<S::Ok, S::Error> {
        (**self).serialize(serializer)
    }
}

/// Reads the encoded bytes of a container, borrowing them when the format
/// lends them out for `'de`.
struct BytesVisitor;

enum Bytes<'de> {
    Borrowed(&'de [u8]),
    Owned(Vec<u8>),
}

impl<'de> Visitor<'de> for BytesVisitor {
    type Value = Bytes<'de>;

    fn expecting(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str("the encoded bytes of a tessera container")
    }
    fn visit_borrowed_bytes<E: de::Error>(self, v: &'de [u8]) -> Result<Self::Value, E> {
        Ok(Bytes::Borrowed(v))
    }
    fn visit_bytes<E: de::Error>(self, v: &[u8]) -> Result<Self::Value, E> {
        Ok(Bytes::Owned(v.to_vec()))
    }
    fn visit_byte_buf<E: de::Error>(self, v: Vec<u8>) -> Result<Self::Value, E> {
        Ok(Bytes::Owned(v))
    }
    fn visit_seq<A: SeqAccess<'de>>(self, mut seq: A) -> Result<Self::Value, A::Error> {
        let mut bytes = Vec::with_capacity(seq.size_hint().unwrap_or(0).min(4096));
        while let Some(byte) = seq.next_element::<u8>()? {
            bytes.push(byte);
        }
        Ok(Bytes::Owned(bytes))
    }
}

fn deserialize_bytes<'de, D: Deserializer<'de>>(deserializer: D) -> Result<Bytes<'de>, D::Error> {
    deserializer.deserialize_bytes(BytesVisitor)
}

struct SeqVisitor<T>(PhantomData<T>);

impl<'de, T: Deserialize<'de>> Visitor<'de> for SeqVisitor<T> {
    type Value = Vec<T>;

    fn expecting(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str("a sequence")
    }
    fn visit_seq<A: SeqAccess<'de>>(self, mut seq: A) -> Result<Self::Value, A::Error> {
        let mut values = Vec::with_capacity(seq.size_hint().unwrap_or(0).min(4096));
        while let Some(value) = seq.next_element()? {
            values.push(value);
        }
        Ok(values)
    }
}

impl<'de: 'a, 'a, T> Deserialize<'de> for Tessera<'a, T>
where
    T: AsULE + Deserialize<'de> + 'static,
{
    fn deserialize<D: Deserializer<'de>>(deserializer: D) -> Result<Self, D::Error> {
        if deserializer.is_human_readable() {
            let values = deserializer.deserialize_seq(SeqVisitor::<T>(PhantomData))?;
            return Ok(values.into_iter().collect());
        }
        match deserialize_bytes(deserializer)? {
            Bytes::Borrowed(bytes) => Tessera::parse_byte_slice(bytes).map_err(de::Error::custom),
            Bytes::Owned(bytes) => Tessera::<T>::parse_byte_slice(&bytes)
                .map(Tessera::into_owned)
                .map_err(de::Error::custom),
        }
    }
}

impl<'de: 'a, 'a, T> Deserialize<'de> for VarTessera<'a, T>
where
    T: VarULE + ?Sized,
    Box<T>: Deserialize<'de>,
{
    fn deserialize<D: Deserializer<'de>>(deserializer: D) -> Result<Self, D::Error> {
        if deserializer.is_human_readable() {
            let values = deserializer.deserialize_seq(SeqVisitor::<Box<T>>(PhantomData))?;
            return Ok(VarTessera::from(values.as_slice()));
        }
        match deserialize_bytes(deserializer)? {
            Bytes::Borrowed(bytes) => {
                VarTessera::parse_byte_slice(bytes).map_err(de::Error::custom)
            }
            Bytes::Owned(bytes) => VarTessera::<T>::parse_byte_slice(&bytes)
                .map(VarTessera::into_owned)
                .map_err(de::Error::custom),
        }
    }
}

#[cfg(test)]
mod tests {
    use super::*;
    use alloc::string::ToString;
    use serde::de::value::Error;

    /// A binary-format deserializer that lends out one byte buffer.
    struct Lend<'de>(&'de [u8]);

    impl<'de> Deserializer<'de> for Lend<'de> {
        type Error = Error;
        fn deserialize_any<V: Visitor<'de>>(self, visitor: V) -> Result<V::Value, Error> {
            visitor.visit_borrowed_bytes(self.0)
        }
        fn is_human_readable(&self) -> bool {
            false
        }
        serde::forward_to_deserialize_any! {
            bool i8 i16 i32 i64 i128 u8 u16 u32 u64 u128 f32 f64 char str string
            bytes byte_buf option unit unit_struct newtype_struct seq tuple
            tuple_struct map struct enum identifier ignored_any
        }
    }

    #[test]
    fn human_readable_formats_see_elements() {
        let numbers: Tessera<u32> = [1, 256, u32::MAX].into_iter().collect();
        let json = serde_json::to_string(&numbers).unwrap();
        assert_eq!(json, "[1,256,4294967295]");
        assert_eq!(
            serde_json::from_str::<Tessera<u32>>(&json).unwrap(),
            numbers
        );

        let words: VarTessera<str> = ["tile", "", "é"].into_iter().collect();
        let json = serde_json::to_string(&words).unwrap();
        assert_eq!(json, r#"["tile","","é"]"#);
        assert_eq!(
            serde_json::from_str::<VarTessera<str>>(&json).unwrap(),
            words
        );

        let raw: VarTessera<[u8]> = [&[1u8, 2][..], &[]].into_iter().collect();
        let json = serde_json::to_string(&raw).unwrap();
        assert_eq!(
            serde_json::from_str::<VarTessera<[u8]>>(&json).unwrap(),
            raw
        );
        assert!(serde_json::from_str::<Tessera<char>>("[\"ab\"]").is_err());
    }

    #[test]
    fn binary_formats_borrow_and_validate() {
        let words: VarTessera<str> = ["a", "bc"].into_iter().collect();
        let bytes = words.as_bytes();
        let borrowed = VarTessera::<str>::deserialize(Lend(bytes)).unwrap();
        assert!(!borrowed.is_owned());
        assert_eq!(borrowed.as_bytes().as_ptr(), bytes.as_ptr());

        let numbers: Tessera<u16> = [7, 8].into_iter().collect();
        let borrowed = Tessera::<u16>::deserialize(Lend(numbers.as_bytes())).unwrap();
        assert!(!borrowed.is_owned());
        assert_eq!(borrowed, numbers);

        let err = Tessera::<u16>::deserialize(Lend(&[1, 2, 3])).unwrap_err();
        assert_eq!(
            err.to_string(),
            "Invalid length 3 for slice of type TesseraSlice<u16>"
        );
        assert!(VarTessera::<str>::deserialize(Lend(&[0, 0, 0, 0])).is_err());
    }
}
