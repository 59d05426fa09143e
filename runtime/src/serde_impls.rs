//! serde support.
//!
//! Human-readable formats see a sequence of the elements. Binary formats see
//! the container's bytes, so deserializing from a buffer that lends out its
//! bytes borrows them without copying.

use alloc::boxed::Box;
use alloc::vec::Vec;
use core::fmt;
use core::marker::PhantomData;

use serde::de::{self, Deserialize, DeserializeSeed, Deserializer, MapAccess, SeqAccess, Visitor};
use serde::ser::{Serialize, SerializeMap, SerializeSeq, SerializeTuple, Serializer};

use crate::maps::{
    DeserializeItems, MapContainer, OrderedMapContainer, SerializeItems, TesseraMap, TesseraMapKV,
};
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

/// One element of a map's container, serialized decoded.
struct MapItem<'x, 'a, C: SerializeItems<'a>>(&'x C::GetType);

impl<'a, C: SerializeItems<'a>> Serialize for MapItem<'_, 'a, C> {
    fn serialize<S: Serializer>(&self, serializer: S) -> Result<S::Ok, S::Error> {
        C::serialize_item(self.0, serializer)
    }
}

/// Bytes, serialized as bytes.
struct RawBytes<'x>(&'x [u8]);

impl Serialize for RawBytes<'_> {
    fn serialize<S: Serializer>(&self, serializer: S) -> Result<S::Ok, S::Error> {
        serializer.serialize_bytes(self.0)
    }
}

/// Human-readable formats see a map of the decoded entries; binary ones a
/// pair of the key and value containers' bytes.
///
/// ```
/// use tessera::maps::TesseraMap;
///
/// let map: TesseraMap<str, u32> = [("tile", 3), ("grout", 7)].into_iter().collect();
/// let json = serde_json::to_string(&map).unwrap();
/// assert_eq!(json, r#"{"grout":7,"tile":3}"#);
/// let back: TesseraMap<str, u32> = serde_json::from_str(&json).unwrap();
/// assert_eq!(back, map);
/// ```
impl<'a, K, V> Serialize for TesseraMap<'a, K, V>
where
    K: TesseraMapKV<'a> + ?Sized,
    V: TesseraMapKV<'a> + ?Sized,
    K::Container: SerializeItems<'a>,
    V::Container: SerializeItems<'a>,
{
    fn serialize<S: Serializer>(&self, serializer: S) -> Result<S::Ok, S::Error> {
        if serializer.is_human_readable() {
            let mut map = serializer.serialize_map(Some(self.len()))?;
            for (k, v) in self.iter() {
                map.serialize_entry(&MapItem::<K::Container>(k), &MapItem::<V::Container>(v))?;
            }
            map.end()
        } else {
            let (keys, values) = self.as_byte_slices();
            let mut pair = serializer.serialize_tuple(2)?;
            pair.serialize_element(&RawBytes(keys))?;
            pair.serialize_element(&RawBytes(values))?;
            pair.end()
        }
    }
}

struct BytesSeed;

impl<'de> DeserializeSeed<'de> for BytesSeed {
    type Value = Bytes<'de>;
    fn deserialize<D: Deserializer<'de>>(self, deserializer: D) -> Result<Bytes<'de>, D::Error> {
        deserialize_bytes(deserializer)
    }
}

fn parse_map_container<'a, C: MapContainer<'a>>(
    bytes: Bytes<'a>,
) -> Result<C, crate::TesseraError> {
    match bytes {
        Bytes::Borrowed(bytes) => C::parse_container(bytes),
        Bytes::Owned(bytes) => C::parse_container_vec(bytes),
    }
}

struct MapVisitor<'a, K: ?Sized, V: ?Sized>(PhantomData<(&'a (), PhantomData<K>, PhantomData<V>)>);

impl<'de: 'a, 'a, K, V> Visitor<'de> for MapVisitor<'a, K, V>
where
    K: TesseraMapKV<'a> + ?Sized,
    V: TesseraMapKV<'a> + ?Sized,
    K::Container: OrderedMapContainer<'a> + DeserializeItems<'de, 'a>,
    V::Container: DeserializeItems<'de, 'a>,
{
    type Value = TesseraMap<'a, K, V>;

    fn expecting(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str("a map, or the encoded keys and values of a tessera map")
    }
    fn visit_map<A: MapAccess<'de>>(self, mut access: A) -> Result<Self::Value, A::Error> {
        let mut keys = K::Container::new_container();
        let mut values = V::Container::new_container();
        while let Some((key, value)) = access.next_entry::<
            <K::Container as DeserializeItems<'de, 'a>>::Item,
            <V::Container as DeserializeItems<'de, 'a>>::Item,
        >()? {
            keys.push_read(key);
            values.push_read(value);
        }
        Ok(TesseraMap::from_unsorted(keys, values))
    }
    fn visit_seq<A: SeqAccess<'de>>(self, mut seq: A) -> Result<Self::Value, A::Error> {
        let keys = seq
            .next_element_seed(BytesSeed)?
            .ok_or_else(|| de::Error::invalid_length(0, &self))?;
        let values = seq
            .next_element_seed(BytesSeed)?
            .ok_or_else(|| de::Error::invalid_length(1, &self))?;
        let keys = parse_map_container::<K::Container>(keys).map_err(de::Error::custom)?;
        let values = parse_map_container::<V::Container>(values).map_err(de::Error::custom)?;
        TesseraMap::try_from_parts(keys, values).map_err(de::Error::custom)
    }
}

/// Reads what [`Serialize`] writes: in human-readable formats a map whose
/// entries are sorted (of equal keys the last wins), in binary ones the two
/// containers' bytes, validated and borrowed when the format lends them.
impl<'de: 'a, 'a, K, V> Deserialize<'de> for TesseraMap<'a, K, V>
where
    K: TesseraMapKV<'a> + ?Sized,
    V: TesseraMapKV<'a> + ?Sized,
    K::Container: OrderedMapContainer<'a> + DeserializeItems<'de, 'a>,
    V::Container: DeserializeItems<'de, 'a>,
{
    fn deserialize<D: Deserializer<'de>>(deserializer: D) -> Result<Self, D::Error> {
        let visitor = MapVisitor::<'a, K, V>(PhantomData);
        if deserializer.is_human_readable() {
            deserializer.deserialize_map(visitor)
        } else {
            deserializer.deserialize_tuple(2, visitor)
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

    /// A binary-format deserializer of a pair of lent byte buffers.
    struct LendPair<'de>(&'de [u8], &'de [u8]);

    impl<'de> Deserializer<'de> for LendPair<'de> {
        type Error = Error;
        fn deserialize_any<V: Visitor<'de>>(self, visitor: V) -> Result<V::Value, Error> {
            struct Pair<'de>(alloc::vec::IntoIter<&'de [u8]>);
            impl<'de> SeqAccess<'de> for Pair<'de> {
                type Error = Error;
                fn next_element_seed<T: DeserializeSeed<'de>>(
                    &mut self,
                    seed: T,
                ) -> Result<Option<T::Value>, Error> {
                    self.0.next().map(|b| seed.deserialize(Lend(b))).transpose()
                }
            }
            visitor.visit_seq(Pair(alloc::vec![self.0, self.1].into_iter()))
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
    fn maps_as_decoded_entries_or_borrowed_bytes() {
        let map: TesseraMap<str, u32> = [("tile", 3), ("grout", 7)].into_iter().collect();
        let json = serde_json::to_string(&map).unwrap();
        assert_eq!(json, r#"{"grout":7,"tile":3}"#);
        assert_eq!(
            serde_json::from_str::<TesseraMap<str, u32>>(&json).unwrap(),
            map
        );
        let unsorted = r#"{"tile":1,"grout":7,"tile":3}"#;
        assert_eq!(
            serde_json::from_str::<TesseraMap<str, u32>>(unsorted).unwrap(),
            map
        );
        let empty = serde_json::from_str::<TesseraMap<u8, str>>("{}").unwrap();
        assert!(empty.is_empty());
        let by_id: TesseraMap<u16, [u8]> = [(2u16, &[1u8][..]), (1, &[])].into_iter().collect();
        let json = serde_json::to_string(&by_id).unwrap();
        assert_eq!(json, r#"{"1":[],"2":[1]}"#);
        assert_eq!(
            serde_json::from_str::<TesseraMap<u16, [u8]>>(&json).unwrap(),
            by_id
        );

        let (keys, values) = map.as_byte_slices();
        let borrowed = TesseraMap::<str, u32>::deserialize(LendPair(keys, values)).unwrap();
        assert_eq!(borrowed, map);
        assert_eq!(borrowed.keys().as_bytes().as_ptr(), keys.as_ptr());
        let err = TesseraMap::<str, u32>::deserialize(LendPair(keys, &values[..4])).unwrap_err();
        assert_eq!(err.to_string(), "Map has 2 keys but 1 values");
        let swapped: VarTessera<str> = ["tile", "grout"].into_iter().collect();
        let err = TesseraMap::<str, u32>::deserialize(LendPair(swapped.as_bytes(), values));
        assert!(err.is_err());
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
