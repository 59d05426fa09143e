//! A small sorted map whose keys and values live in two tessera containers.
//!
//! A type takes part as a key or value by implementing [`TesseraMapKV`],
//! which only names the container to store it in. Fixed-size types use
//! [`Tessera`] (and are looked up by their unaligned form), variable-size
//! ones [`VarTessera`]:
//!
//! ```
//! use tessera::maps::TesseraMap;
//! use tessera::ule::AsULE;
//!
//! let mut map: TesseraMap<str, u32> = TesseraMap::new();
//! map.insert("grout", &7u32.to_unaligned());
//! map.insert("tile", &3u32.to_unaligned());
//! assert_eq!(map.get("tile").copied().map(u32::from_unaligned), Some(3));
//! let keys: Vec<&str> = map.iter().map(|(k, _)| k).collect();
//! assert_eq!(keys, ["grout", "tile"]);
//! ```
//!
//! Fixed-size keys and values include arrays, `Option`s and tuples of
//! fixed-size types, compared decoded:
//!
//! ```
//! use tessera::maps::TesseraMap;
//!
//! let grid: TesseraMap<[u16; 2], (bool, Option<char>)> =
//!     [([1, 256], (true, None)), ([1, 2], (false, Some('x')))].into_iter().collect();
//! let keys: Vec<[u16; 2]> = grid.keys().iter().collect();
//! assert_eq!(keys, [[1, 2], [1, 256]]);
//! assert_eq!(format!("{grid:?}"), "{[1, 2]: (false, Some('x')), [1, 256]: (true, None)}");
//! ```
//!
//! Keys are kept sorted; lookups are binary searches. Build a map in one go
//! with `collect` (see [`TesseraMap`] for what each way of building costs).
//! A map borrowed from bytes is copied on its first change.

use alloc::boxed::Box;
use alloc::collections::{btree_map, BTreeMap};
use alloc::vec::Vec;
use core::borrow::Borrow;
use core::cmp::Ordering;
use core::fmt;

use crate::once::OnceBox;
use crate::ule::{AsULE, EncodeAsVarULE, VarULE};
use crate::{Tessera, TesseraError, TesseraSlice, VarTessera, VarTesseraSlice};

mod sealed {
    pub trait Sealed {}
}

/// Names the containers a type is stored in when used in a [`TesseraMap`].
///
/// For a fixed-size type `Foo` with unaligned form `FooULE`:
///
/// ```text
/// impl<'a> TesseraMapKV<'a> for Foo {
///     type Container = Tessera<'a, Foo>;
///     type Slice = TesseraSlice<Foo>;
///     type GetType = FooULE;
///     type OwnedType = Foo;
/// }
/// ```
///
/// and for a variable-size `BarULE`: `VarTessera<'a, BarULE>`,
/// `VarTesseraSlice<BarULE>`, `BarULE`, `Box<BarULE>`.
#[diagnostic::on_unimplemented(
    message = "`{Self}` cannot be a key or value of a `TesseraMap`: it does not implement `TesseraMapKV`",
    label = "not `TesseraMapKV`",
    note = "integers, floats, `bool`, `char`, `str`, `[u8]`, `#[make_ule]` types and `#[make_varule]` companions implement it, unless `#[tessera::skip_derive(TesseraMapKV)]` turned it off"
)]
pub trait TesseraMapKV<'a> {
    /// The owned-or-borrowed container of many values.
    type Container: MapContainer<
        'a,
        Slice = Self::Slice,
        GetType = Self::GetType,
        OwnedType = Self::OwnedType,
    >;
    /// The unsized slice the container derefs to.
    type Slice: ?Sized;
    /// What a lookup returns a reference to.
    type GetType: ?Sized;
    /// An owned value, returned when a value is replaced or removed.
    type OwnedType;
}

/// The operations [`TesseraMap`] needs from a container. Implemented by
/// [`Tessera`] and [`VarTessera`] only.
pub trait MapContainer<'a>: Clone + Sized + sealed::Sealed {
    /// The unsized slice the container derefs to.
    type Slice: ?Sized;
    /// The stored element type.
    type GetType: ?Sized;
    /// An owned element.
    type OwnedType;

    /// An empty container.
    fn new_container() -> Self;
    /// Validates and borrows an encoded container.
    fn parse_container(bytes: &'a [u8]) -> Result<Self, TesseraError>;
    /// Validates an encoded container and takes ownership of its bytes.
    fn parse_container_vec(bytes: Vec<u8>) -> Result<Self, TesseraError>;
    /// The encoded bytes.
    fn container_bytes(&self) -> &[u8];
    /// The container as its slice type.
    fn container_slice(&self) -> &Self::Slice;
    /// The number of elements.
    fn container_len(&self) -> usize;
    /// Element `index`.
    fn get_item(&self, index: usize) -> Option<&Self::GetType>;
    /// An owned copy of element `index`.
    ///
    /// # Panics
    ///
    /// If `index` is out of range.
    fn owned_item(&self, index: usize) -> Self::OwnedType;
    /// Panics if [`insert_item`](Self::insert_item) of `value` before
    /// element `index` could panic, and makes room for it, so that the
    /// insertion itself cannot fail. Leaves the elements as they are.
    fn prepare_insert(&mut self, index: usize, value: &Self::GetType);
    /// Inserts before element `index`.
    fn insert_item(&mut self, index: usize, value: &Self::GetType);
    /// Replaces element `index`, returning the old one.
    fn replace_item(&mut self, index: usize, value: &Self::GetType) -> Self::OwnedType;
    /// Removes element `index` without decoding it.
    fn discard_item(&mut self, index: usize);
    /// Removes element `index`.
    fn remove_item(&mut self, index: usize) -> Self::OwnedType {
        let old = self.owned_item(index);
        self.discard_item(index);
        old
    }
    /// A new container of the elements at `order`, in that order.
    fn gather(&self, order: &[usize]) -> Self;
    /// Whether both hold the same elements (the same bytes).
    fn same_items(&self, other: &Self) -> bool;

    /// An element kept outside the container (a map's pending entry).
    type Stored: Borrow<Self::GetType>;
    /// A key kept outside the container, ordered as the container's keys.
    type PendingKey;
    /// A copy of `item` to keep outside the container.
    fn store(item: &Self::GetType) -> Self::Stored;
    /// A copy of `item` to keep as a key outside the container.
    fn pending_key(item: &Self::GetType) -> Self::PendingKey;
    /// The element a pending key holds.
    fn pending_key_item(key: &Self::PendingKey) -> &Self::GetType;
    /// An owned copy of a stored element.
    fn stored_to_owned(stored: &Self::Stored) -> Self::OwnedType;
    /// Appends a copy of `item`.
    fn push_ref(&mut self, item: &Self::GetType);
    /// Appends copies of elements `range` of `other`, as one copy of their
    /// bytes.
    fn extend_from_range(&mut self, other: &Self, range: core::ops::Range<usize>);
    /// Reads the encoded bytes of a container in place, without validation.
    ///
    /// # Safety
    ///
    /// `bytes` must be the [`container_bytes`](Self::container_bytes) of a
    /// container of this type.
    unsafe fn slice_from_bytes(bytes: &[u8]) -> &Self::Slice;
}

/// A [`MapContainer`] whose elements have a total order, needed for keys.
///
/// Fixed-size elements are compared decoded (so `u32` keys sort
/// numerically), variable-size ones by their own `Ord`.
pub trait OrderedMapContainer<'a>: MapContainer<'a, PendingKey: Ord> {
    /// Compares two elements.
    fn compare_items(a: &Self::GetType, b: &Self::GetType) -> Ordering;
    /// The entry of `pending` whose key is `key`.
    fn pending_get_mut<'m, X>(
        pending: &'m mut BTreeMap<Self::PendingKey, X>,
        key: &Self::GetType,
    ) -> Option<&'m mut X>;
    /// The entry of `pending` whose key is `key`.
    fn pending_get<'m, X>(
        pending: &'m BTreeMap<Self::PendingKey, X>,
        key: &Self::GetType,
    ) -> Option<&'m X>;
    /// Removes the entry of `pending` whose key is `key`.
    fn pending_remove<X>(
        pending: &mut BTreeMap<Self::PendingKey, X>,
        key: &Self::GetType,
    ) -> Option<X>;
}

/// An unaligned `T` that compares as the decoded `T` does: how a map keeps
/// fixed-size keys that are not yet merged into its key container.
pub struct OrderedULE<T: AsULE>(pub T::ULE);

impl<T: AsULE> Clone for OrderedULE<T> {
    fn clone(&self) -> Self {
        *self
    }
}

impl<T: AsULE> Copy for OrderedULE<T> {}

impl<T: AsULE + Ord> PartialEq for OrderedULE<T> {
    fn eq(&self, other: &Self) -> bool {
        self.cmp(other) == Ordering::Equal
    }
}

impl<T: AsULE + Ord> Eq for OrderedULE<T> {}

impl<T: AsULE + Ord> PartialOrd for OrderedULE<T> {
    fn partial_cmp(&self, other: &Self) -> Option<Ordering> {
        Some(self.cmp(other))
    }
}

impl<T: AsULE + Ord> Ord for OrderedULE<T> {
    fn cmp(&self, other: &Self) -> Ordering {
        T::from_unaligned(self.0).cmp(&T::from_unaligned(other.0))
    }
}

/// A container that can store values of type `A`: [`Tessera<T>`] stores `T`
/// and `&T`, [`VarTessera<T>`] anything that encodes as a `T`
/// ([`EncodeAsVarULE<T>`]). [`TesseraMap`]'s constructors take such values.
pub trait PushItem<'a, A>: MapContainer<'a> {
    /// Appends `item`.
    fn push_item(&mut self, item: A);
}

/// A container whose elements can be printed decoded, for [`TesseraMap`]'s
/// `Debug`: `T: Debug` of a [`Tessera<T>`] or a [`VarTessera<T>`].
pub trait DebugItems<'a>: MapContainer<'a> {
    /// Writes element `item` decoded.
    fn fmt_item(item: &Self::GetType, f: &mut fmt::Formatter<'_>) -> fmt::Result;
}

/// A container whose elements serde can write decoded (feature `serde`):
/// `T: Serialize` of a [`Tessera<T>`] or a [`VarTessera<T>`].
#[cfg(feature = "serde")]
pub trait SerializeItems<'a>: MapContainer<'a> {
    /// Serializes element `item` decoded.
    fn serialize_item<S: serde::Serializer>(
        item: &Self::GetType,
        serializer: S,
    ) -> Result<S::Ok, S::Error>;
}

/// A container whose elements serde can read (feature `serde`): `T` of a
/// [`Tessera<T>`], `Box<T>` of a [`VarTessera<T>`].
#[cfg(feature = "serde")]
pub trait DeserializeItems<'de, 'a>: MapContainer<'a> {
    /// What is read for one element.
    type Item: serde::Deserialize<'de>;
    /// Appends what was read.
    fn push_read(&mut self, item: Self::Item);
}

#[cfg(feature = "serde")]
impl<'a, T: AsULE + serde::Serialize + 'static> SerializeItems<'a> for Tessera<'a, T> {
    fn serialize_item<S: serde::Serializer>(item: &T::ULE, s: S) -> Result<S::Ok, S::Error> {
        T::from_unaligned(*item).serialize(s)
    }
}

#[cfg(feature = "serde")]
impl<'a, T: VarULE + ?Sized + serde::Serialize> SerializeItems<'a> for VarTessera<'a, T> {
    fn serialize_item<S: serde::Serializer>(item: &T, s: S) -> Result<S::Ok, S::Error> {
        item.serialize(s)
    }
}

#[cfg(feature = "serde")]
impl<'de, 'a, T: AsULE + serde::Deserialize<'de> + 'static> DeserializeItems<'de, 'a>
    for Tessera<'a, T>
{
    type Item = T;
    fn push_read(&mut self, item: T) {
        self.push(item);
    }
}

#[cfg(feature = "serde")]
impl<'de, 'a, T: VarULE + ?Sized> DeserializeItems<'de, 'a> for VarTessera<'a, T>
where
    Box<T>: serde::Deserialize<'de>,
{
    type Item = Box<T>;
    fn push_read(&mut self, item: Box<T>) {
        self.push(&*item);
    }
}

impl<T: AsULE> sealed::Sealed for Tessera<'_, T> {}

impl<'a, T: AsULE + 'static> MapContainer<'a> for Tessera<'a, T> {
    type Slice = TesseraSlice<T>;
    type GetType = T::ULE;
    type OwnedType = T;

    fn new_container() -> Self {
        Tessera::new()
    }
    fn parse_container(bytes: &'a [u8]) -> Result<Self, TesseraError> {
        Tessera::parse_byte_slice(bytes)
    }
    fn parse_container_vec(bytes: Vec<u8>) -> Result<Self, TesseraError> {
        Tessera::parse_byte_vec(bytes)
    }
    fn container_bytes(&self) -> &[u8] {
        self.as_bytes()
    }
    fn container_slice(&self) -> &TesseraSlice<T> {
        self
    }
    fn container_len(&self) -> usize {
        self.len()
    }
    fn get_item(&self, index: usize) -> Option<&T::ULE> {
        self.as_ule_slice().get(index)
    }
    fn owned_item(&self, index: usize) -> T {
        T::from_unaligned(self.as_ule_slice()[index])
    }
    fn prepare_insert(&mut self, index: usize, _: &T::ULE) {
        assert!(index <= self.len(), "index {index} out of range");
        self.reserve(1);
    }
    fn insert_item(&mut self, index: usize, value: &T::ULE) {
        self.to_mut().insert(index, *value);
    }
    fn replace_item(&mut self, index: usize, value: &T::ULE) -> T {
        // Decoding can panic: before the change.
        let old = self.owned_item(index);
        self.to_mut()[index] = *value;
        old
    }
    fn discard_item(&mut self, index: usize) {
        self.to_mut().remove(index);
    }
    fn gather(&self, order: &[usize]) -> Self {
        let ule = self.as_ule_slice();
        Tessera::from_ule_vec(order.iter().map(|&i| ule[i]).collect())
    }
    fn same_items(&self, other: &Self) -> bool {
        self == other
    }

    type Stored = T::ULE;
    type PendingKey = OrderedULE<T>;
    fn store(item: &T::ULE) -> T::ULE {
        *item
    }
    fn pending_key(item: &T::ULE) -> OrderedULE<T> {
        OrderedULE(*item)
    }
    fn pending_key_item(key: &OrderedULE<T>) -> &T::ULE {
        &key.0
    }
    fn stored_to_owned(stored: &T::ULE) -> T {
        T::from_unaligned(*stored)
    }
    fn push_ref(&mut self, item: &T::ULE) {
        self.to_mut().push(*item);
    }
    fn extend_from_range(&mut self, other: &Self, range: core::ops::Range<usize>) {
        self.to_mut()
            .extend_from_slice(&other.as_ule_slice()[range]);
    }
    unsafe fn slice_from_bytes(bytes: &[u8]) -> &TesseraSlice<T> {
        // SAFETY: the caller guarantees these are a container's valid bytes.
        unsafe { TesseraSlice::from_byte_slice_unchecked(bytes) }
    }
}

impl<'a, T: AsULE + Ord + 'static> OrderedMapContainer<'a> for Tessera<'a, T> {
    fn compare_items(a: &T::ULE, b: &T::ULE) -> Ordering {
        T::from_unaligned(*a).cmp(&T::from_unaligned(*b))
    }
    fn pending_get_mut<'m, X>(
        pending: &'m mut BTreeMap<OrderedULE<T>, X>,
        key: &T::ULE,
    ) -> Option<&'m mut X> {
        pending.get_mut(&OrderedULE(*key))
    }
    fn pending_get<'m, X>(pending: &'m BTreeMap<OrderedULE<T>, X>, key: &T::ULE) -> Option<&'m X> {
        pending.get(&OrderedULE(*key))
    }
    fn pending_remove<X>(pending: &mut BTreeMap<OrderedULE<T>, X>, key: &T::ULE) -> Option<X> {
        pending.remove(&OrderedULE(*key))
    }
}

impl<'a, T: AsULE + 'static> PushItem<'a, T> for Tessera<'a, T> {
    fn push_item(&mut self, item: T) {
        self.push(item);
    }
}

impl<'a, T: AsULE + 'static> PushItem<'a, &T> for Tessera<'a, T> {
    fn push_item(&mut self, item: &T) {
        self.push(*item);
    }
}

impl<'a, T: AsULE + fmt::Debug + 'static> DebugItems<'a> for Tessera<'a, T> {
    fn fmt_item(item: &T::ULE, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        T::from_unaligned(*item).fmt(f)
    }
}

impl<T: VarULE + ?Sized> sealed::Sealed for VarTessera<'_, T> {}

impl<'a, T: VarULE + ?Sized> MapContainer<'a> for VarTessera<'a, T> {
    type Slice = VarTesseraSlice<T>;
    type GetType = T;
    type OwnedType = Box<T>;

    fn new_container() -> Self {
        VarTessera::new()
    }
    fn parse_container(bytes: &'a [u8]) -> Result<Self, TesseraError> {
        VarTessera::parse_byte_slice(bytes)
    }
    fn parse_container_vec(bytes: Vec<u8>) -> Result<Self, TesseraError> {
        VarTessera::parse_byte_vec(bytes)
    }
    fn container_bytes(&self) -> &[u8] {
        self.as_bytes()
    }
    fn container_slice(&self) -> &VarTesseraSlice<T> {
        self
    }
    fn container_len(&self) -> usize {
        self.len()
    }
    fn get_item(&self, index: usize) -> Option<&T> {
        self.get(index)
    }
    fn owned_item(&self, index: usize) -> Box<T> {
        self[index].to_boxed()
    }
    fn prepare_insert(&mut self, index: usize, value: &T) {
        self.prepare_insert_valid(index, value.as_byte_slice().len());
    }
    fn insert_item(&mut self, index: usize, value: &T) {
        self.insert_valid(index, value.as_byte_slice());
    }
    fn replace_item(&mut self, index: usize, value: &T) -> Box<T> {
        self.replace(index, value)
    }
    fn discard_item(&mut self, index: usize) {
        self.discard(index);
    }
    fn gather(&self, order: &[usize]) -> Self {
        let mut out = VarTessera::with_capacity(order.len());
        for &i in order {
            out.push(&self[i]);
        }
        out
    }
    fn same_items(&self, other: &Self) -> bool {
        self == other
    }

    type Stored = Box<T>;
    type PendingKey = Box<T>;
    fn store(item: &T) -> Box<T> {
        item.to_boxed()
    }
    fn pending_key(item: &T) -> Box<T> {
        item.to_boxed()
    }
    fn pending_key_item(key: &Box<T>) -> &T {
        key
    }
    fn stored_to_owned(stored: &Box<T>) -> Box<T> {
        stored.to_boxed()
    }
    fn push_ref(&mut self, item: &T) {
        self.push(item);
    }
    fn extend_from_range(&mut self, other: &Self, range: core::ops::Range<usize>) {
        VarTessera::extend_from_range(self, other, range);
    }
    unsafe fn slice_from_bytes(bytes: &[u8]) -> &VarTesseraSlice<T> {
        // SAFETY: the caller guarantees these are a container's valid bytes.
        unsafe { VarTesseraSlice::from_byte_slice_unchecked(bytes) }
    }
}

impl<'a, T: VarULE + ?Sized + Ord> OrderedMapContainer<'a> for VarTessera<'a, T> {
    fn compare_items(a: &T, b: &T) -> Ordering {
        a.cmp(b)
    }
    fn pending_get_mut<'m, X>(pending: &'m mut BTreeMap<Box<T>, X>, key: &T) -> Option<&'m mut X> {
        pending.get_mut(key)
    }
    fn pending_get<'m, X>(pending: &'m BTreeMap<Box<T>, X>, key: &T) -> Option<&'m X> {
        pending.get(key)
    }
    fn pending_remove<X>(pending: &mut BTreeMap<Box<T>, X>, key: &T) -> Option<X> {
        pending.remove(key)
    }
}

impl<'a, T: VarULE + ?Sized, A: EncodeAsVarULE<T>> PushItem<'a, A> for VarTessera<'a, T> {
    fn push_item(&mut self, item: A) {
        self.push(&item);
    }
}

impl<'a, T: VarULE + ?Sized + fmt::Debug> DebugItems<'a> for VarTessera<'a, T> {
    fn fmt_item(item: &T, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        item.fmt(f)
    }
}

macro_rules! fixed_kv {
    ($($t:ty),*) => {$(
        impl<'a> TesseraMapKV<'a> for $t {
            type Container = Tessera<'a, $t>;
            type Slice = TesseraSlice<$t>;
            type GetType = <$t as AsULE>::ULE;
            type OwnedType = $t;
        }
    )*};
}

fixed_kv!(u8, i8, u16, i16, u32, i32, u64, i64, u128, i128, f32, f64, char, bool);

macro_rules! generic_fixed_kv {
    ($([$($g:tt)*] $t:ty),*) => {$(
        impl<'a, $($g)*> TesseraMapKV<'a> for $t {
            type Container = Tessera<'a, $t>;
            type Slice = TesseraSlice<$t>;
            type GetType = <$t as AsULE>::ULE;
            type OwnedType = $t;
        }
    )*};
}

generic_fixed_kv!(
    [T: AsULE + 'static, const N: usize] [T; N],
    [T: AsULE + 'static] Option<T>,
    [A: AsULE + 'static, B: AsULE + 'static] (A, B),
    [A: AsULE + 'static, B: AsULE + 'static, C: AsULE + 'static] (A, B, C),
    [A: AsULE + 'static, B: AsULE + 'static, C: AsULE + 'static, D: AsULE + 'static] (A, B, C, D),
    [
        A: AsULE + 'static, B: AsULE + 'static, C: AsULE + 'static, D: AsULE + 'static,
        E: AsULE + 'static
    ] (A, B, C, D, E),
    [
        A: AsULE + 'static, B: AsULE + 'static, C: AsULE + 'static, D: AsULE + 'static,
        E: AsULE + 'static, F: AsULE + 'static
    ] (A, B, C, D, E, F)
);

macro_rules! var_kv {
    ($($t:ty),*) => {$(
        impl<'a> TesseraMapKV<'a> for $t {
            type Container = VarTessera<'a, $t>;
            type Slice = VarTesseraSlice<$t>;
            type GetType = $t;
            type OwnedType = Box<$t>;
        }
    )*};
}

var_kv!(str, [u8]);

/// A sorted map from `K` to `V`, stored as a container of keys and a
/// container of values with matching indices.
///
/// # Cost of building
///
/// [`collect`](FromIterator) (or [`Extend`], or `From<BTreeMap>`) sorts the
/// entries and drops duplicate keys (the last value wins) in O(n log n);
/// [`try_from_sorted`](Self::try_from_sorted) takes entries already in key
/// order in O(n). [`insert`](Self::insert) of a key after the last one
/// appends, amortised O(1); a key that belongs between others is kept aside
/// in a sorted pending set (O(log n)), which is merged into the containers,
/// O(n), once it holds an eighth as many entries as they do: so building by
/// `insert` is amortised O(log n) per entry in any order. Lookups, `len`, `iter` and the
/// comparisons see pending entries directly; [`keys`](Self::keys),
/// [`values`](Self::values) and [`as_byte_slices`](Self::as_byte_slices)
/// need the containers merged, O(n) on the first call after a change (the
/// result is kept until the next one). A map borrowed from bytes is copied
/// on its first change.
///
/// ```
/// use std::collections::BTreeMap;
/// use tessera::maps::TesseraMap;
///
/// let map: TesseraMap<str, u32> = [("tile", 3), ("grout", 7), ("tile", 4)].into_iter().collect();
/// assert_eq!(format!("{map:?}"), r#"{"grout": 7, "tile": 4}"#);
/// let sorted = BTreeMap::from([("grout", 7), ("tile", 4)]);
/// assert_eq!(TesseraMap::from(sorted), map);
/// ```
pub struct TesseraMap<'a, K, V>
where
    K: TesseraMapKV<'a> + ?Sized,
    V: TesseraMapKV<'a> + ?Sized,
{
    keys: K::Container,
    values: V::Container,
    /// Entries inserted between existing keys since the last merge: by key,
    /// the number of keys in `keys` before it and the value. No key here is
    /// also in `keys`, and `keys` does not change while this is not empty
    /// (so the positions stay right).
    pending: Pending<'a, K, V>,
    /// The bytes of `keys` and `values` with `pending` merged in, made when
    /// a reader needs them contiguous. (Bytes rather than containers, which
    /// may borrow for `'a`: a cell of those would need `'a` to outlive the
    /// map's drop.)
    merged: OnceBox<(Vec<u8>, Vec<u8>)>,
    /// Every `FENCE_STRIDE`th key of `keys`, from the first, when `keys`
    /// is large: a small, cache-friendly index that makes the searches of
    /// `insert` touch few cache lines of a large key container. Made by
    /// `insert`, kept up to date by appends, dropped by other changes.
    fences: Option<K::Container>,
}

type Pending<'a, K, V> = BTreeMap<
    <<K as TesseraMapKV<'a>>::Container as MapContainer<'a>>::PendingKey,
    (
        usize,
        <<V as TesseraMapKV<'a>>::Container as MapContainer<'a>>::Stored,
    ),
>;

/// Merge `pending` once it holds `MERGE_AT` entries, or an eighth of the
/// containers' if that is more: merging copies the containers, O(n), so a
/// larger share means fewer merges, a smaller one a smaller pending set for
/// each insertion to search (measured with bench/runtime).
const MERGE_AT: usize = 64;
const MERGE_FRACTION: usize = 8;

/// Key containers of `FENCE_MIN` keys or more get fences, one per
/// `FENCE_STRIDE` keys (see `TesseraMap::fences`); both small in this
/// crate's tests, so that those run through them.
const FENCE_MIN: usize = if cfg!(test) { 8 } else { 1024 };
const FENCE_STRIDE: usize = if cfg!(test) { 4 } else { 64 };

impl<'a, K, V> TesseraMap<'a, K, V>
where
    K: TesseraMapKV<'a> + ?Sized,
    V: TesseraMapKV<'a> + ?Sized,
{
    fn from_containers(keys: K::Container, values: V::Container) -> Self {
        TesseraMap {
            keys,
            values,
            pending: BTreeMap::new(),
            merged: OnceBox::new(),
            fences: None,
        }
    }

    /// An empty map.
    pub fn new() -> Self {
        Self::from_containers(K::Container::new_container(), V::Container::new_container())
    }

    /// The number of entries. O(1).
    pub fn len(&self) -> usize {
        self.keys.container_len() + self.pending.len()
    }

    /// Whether the map is empty.
    pub fn is_empty(&self) -> bool {
        self.len() == 0
    }

    /// The entries in key order.
    pub fn iter(&self) -> impl DoubleEndedIterator<Item = (&K::GetType, &V::GetType)> + '_ {
        MapIter::<'_, 'a, K, V> {
            map: self,
            front: 0,
            back: self.keys.container_len(),
            pending: self.pending.iter(),
            pending_front: None,
            pending_back: None,
        }
    }

    /// The bytes of the containers with the pending entries merged in.
    fn contiguous(&self) -> (&[u8], &[u8]) {
        if self.pending.is_empty() {
            return (self.keys.container_bytes(), self.values.container_bytes());
        }
        let (keys, values) = self.merged.get_or_make(|| {
            let (keys, values) = self.merge_into_new();
            (
                keys.container_bytes().to_vec(),
                values.container_bytes().to_vec(),
            )
        });
        (keys, values)
    }

    fn merge_into_new(&self) -> (K::Container, V::Container) {
        let mut keys = K::Container::new_container();
        let mut values = V::Container::new_container();
        // The containers' entries between two pending ones are copied as
        // one run of bytes.
        let mut copied = 0;
        for (key, (position, value)) in &self.pending {
            keys.extend_from_range(&self.keys, copied..*position);
            values.extend_from_range(&self.values, copied..*position);
            keys.push_ref(K::Container::pending_key_item(key));
            values.push_ref(value.borrow());
            copied = *position;
        }
        let len = self.keys.container_len();
        keys.extend_from_range(&self.keys, copied..len);
        values.extend_from_range(&self.values, copied..len);
        (keys, values)
    }

    /// Moves the pending entries into the containers. O(n).
    fn merge(&mut self) {
        if self.pending.is_empty() {
            return;
        }
        self.merged.take();
        let (keys, values) = self.merge_into_new();
        self.fences = None;
        self.keys = keys;
        self.values = values;
        self.pending.clear();
    }

    /// The sorted keys.
    pub fn keys(&self) -> &K::Slice {
        if self.pending.is_empty() {
            return self.keys.container_slice();
        }
        // SAFETY: `contiguous` gives the bytes of a key container.
        unsafe { K::Container::slice_from_bytes(self.contiguous().0) }
    }

    /// The values, in key order.
    pub fn values(&self) -> &V::Slice {
        if self.pending.is_empty() {
            return self.values.container_slice();
        }
        // SAFETY: `contiguous` gives the bytes of a value container.
        unsafe { V::Container::slice_from_bytes(self.contiguous().1) }
    }

    /// The encoded key and value containers, which
    /// [`parse_byte_slices`](Self::parse_byte_slices) reads back.
    pub fn as_byte_slices(&self) -> (&[u8], &[u8]) {
        self.contiguous()
    }
}

/// The entries of a [`TesseraMap`] in key order: its containers' entries
/// and its pending ones, merged by position.
struct MapIter<'m, 'a, K, V>
where
    K: TesseraMapKV<'a> + ?Sized,
    V: TesseraMapKV<'a> + ?Sized,
{
    map: &'m TesseraMap<'a, K, V>,
    /// The containers' entries not yet returned: `front..back`.
    front: usize,
    back: usize,
    pending: PendingIter<'m, 'a, K, V>,
    /// Pending entries taken from `pending` but not yet returned.
    pending_front: Option<PendingEntry<'m, 'a, K, V>>,
    pending_back: Option<PendingEntry<'m, 'a, K, V>>,
}

type PendingIter<'m, 'a, K, V> = btree_map::Iter<
    'm,
    <<K as TesseraMapKV<'a>>::Container as MapContainer<'a>>::PendingKey,
    (
        usize,
        <<V as TesseraMapKV<'a>>::Container as MapContainer<'a>>::Stored,
    ),
>;

type PendingEntry<'m, 'a, K, V> = (
    &'m <<K as TesseraMapKV<'a>>::Container as MapContainer<'a>>::PendingKey,
    &'m (
        usize,
        <<V as TesseraMapKV<'a>>::Container as MapContainer<'a>>::Stored,
    ),
);

impl<'m, 'a, K, V> MapIter<'m, 'a, K, V>
where
    K: TesseraMapKV<'a> + ?Sized,
    V: TesseraMapKV<'a> + ?Sized,
{
    fn pending_item(entry: PendingEntry<'m, 'a, K, V>) -> (&'m K::GetType, &'m V::GetType) {
        let (key, (_, value)) = entry;
        (K::Container::pending_key_item(key), value.borrow())
    }

    fn container_item(&self, index: usize) -> Option<(&'m K::GetType, &'m V::GetType)> {
        let map = self.map;
        Some((map.keys.get_item(index)?, map.values.get_item(index)?))
    }
}

impl<'m, 'a, K, V> Iterator for MapIter<'m, 'a, K, V>
where
    K: TesseraMapKV<'a> + ?Sized,
    V: TesseraMapKV<'a> + ?Sized,
{
    type Item = (&'m K::GetType, &'m V::GetType);

    fn next(&mut self) -> Option<Self::Item> {
        if self.pending_front.is_none() {
            self.pending_front = self.pending.next().or_else(|| self.pending_back.take());
        }
        // A pending entry at position p comes before container entry p.
        match self.pending_front {
            Some(entry) if entry.1 .0 <= self.front || self.front == self.back => {
                self.pending_front = None;
                Some(Self::pending_item(entry))
            }
            _ if self.front < self.back => {
                self.front += 1;
                self.container_item(self.front - 1)
            }
            _ => None,
        }
    }

    fn size_hint(&self) -> (usize, Option<usize>) {
        let n = self.back - self.front
            + self.pending.len()
            + usize::from(self.pending_front.is_some())
            + usize::from(self.pending_back.is_some());
        (n, Some(n))
    }
}

impl<'a, K, V> DoubleEndedIterator for MapIter<'_, 'a, K, V>
where
    K: TesseraMapKV<'a> + ?Sized,
    V: TesseraMapKV<'a> + ?Sized,
{
    fn next_back(&mut self) -> Option<Self::Item> {
        if self.pending_back.is_none() {
            self.pending_back = self
                .pending
                .next_back()
                .or_else(|| self.pending_front.take());
        }
        // A pending entry at position p comes after container entry p - 1.
        match self.pending_back {
            Some(entry) if entry.1 .0 >= self.back || self.front == self.back => {
                self.pending_back = None;
                Some(Self::pending_item(entry))
            }
            _ if self.front < self.back => {
                self.back -= 1;
                self.container_item(self.back)
            }
            _ => None,
        }
    }
}

impl<'a, K, V> TesseraMap<'a, K, V>
where
    K: TesseraMapKV<'a> + ?Sized,
    V: TesseraMapKV<'a> + ?Sized,
    K::Container: OrderedMapContainer<'a>,
{
    /// Builds a map from containers, checking that there are as many values
    /// as keys and that the keys are strictly increasing. O(n).
    ///
    /// ```
    /// use tessera::maps::TesseraMap;
    /// use tessera::{ErrorKind, Tessera, VarTessera};
    ///
    /// let keys: VarTessera<str> = ["a", "c", "b"].into_iter().collect();
    /// let values: Tessera<u8> = [1, 2, 3].into_iter().collect();
    /// let err = TesseraMap::<str, u8>::try_from_parts(keys, values).unwrap_err();
    /// assert_eq!(err.kind(), ErrorKind::UnsortedKeys { index: 2 });
    /// ```
    pub fn try_from_parts(keys: K::Container, values: V::Container) -> Result<Self, TesseraError> {
        let len = keys.container_len();
        if values.container_len() != len {
            return Err(TesseraError::length_mismatch(len, values.container_len()));
        }
        for i in 1..len {
            if let (Some(a), Some(b)) = (keys.get_item(i - 1), keys.get_item(i)) {
                check_order::<K::Container>(a, b, i)?;
            }
        }
        Ok(Self::from_containers(keys, values))
    }

    /// Validates and borrows encoded key and value containers.
    pub fn parse_byte_slices(keys: &'a [u8], values: &'a [u8]) -> Result<Self, TesseraError> {
        Self::try_from_parts(
            K::Container::parse_container(keys)?,
            V::Container::parse_container(values)?,
        )
    }

    /// Validates encoded key and value containers and takes ownership of
    /// their bytes.
    pub fn parse_byte_vecs(keys: Vec<u8>, values: Vec<u8>) -> Result<Self, TesseraError> {
        Self::try_from_parts(
            K::Container::parse_container_vec(keys)?,
            V::Container::parse_container_vec(values)?,
        )
    }

    /// Builds a map from entries in strictly increasing key order, O(n);
    /// the first key out of order (or equal to the one before) is an error.
    ///
    /// ```
    /// use tessera::maps::TesseraMap;
    /// use tessera::ErrorKind;
    ///
    /// let map = TesseraMap::<u32, str>::try_from_sorted([(1, "one"), (2, "two")]).unwrap();
    /// assert_eq!(map.get_by_value(&2), Some("two"));
    /// let err = TesseraMap::<u32, str>::try_from_sorted([(1, "one"), (1, "uno")]).unwrap_err();
    /// assert_eq!(err.kind(), ErrorKind::DuplicateKey { index: 1 });
    /// assert_eq!(err.to_string(), "Map keys are not unique: key 1 equals the key before it");
    /// ```
    pub fn try_from_sorted<I, KI, VI>(entries: I) -> Result<Self, TesseraError>
    where
        I: IntoIterator<Item = (KI, VI)>,
        K::Container: PushItem<'a, KI>,
        V::Container: PushItem<'a, VI>,
    {
        let mut map = Self::new();
        for (i, (key, value)) in entries.into_iter().enumerate() {
            map.keys.push_item(key);
            if i > 0 {
                if let (Some(a), Some(b)) = (map.keys.get_item(i - 1), map.keys.get_item(i)) {
                    check_order::<K::Container>(a, b, i)?;
                }
            }
            map.values.push_item(value);
        }
        Ok(map)
    }

    /// The map of unsorted keys and their values: sorted, and of equal keys
    /// only the last kept. O(n log n).
    pub(crate) fn from_unsorted(keys: K::Container, values: V::Container) -> Self {
        let mut order: Vec<usize> = (0..keys.container_len()).collect();
        let key = |i: usize| keys.get_item(i);
        // Stable, so equal keys stay in insertion order.
        order.sort_by(|&a, &b| match (key(a), key(b)) {
            (Some(a), Some(b)) => K::Container::compare_items(a, b),
            _ => Ordering::Equal,
        });
        let mut kept: Vec<usize> = Vec::with_capacity(order.len());
        for i in order {
            let same = match (kept.last().and_then(|&last| key(last)), key(i)) {
                (Some(a), Some(b)) => K::Container::compare_items(a, b) == Ordering::Equal,
                _ => false,
            };
            match kept.last_mut() {
                // The later of two equal keys replaces the earlier.
                Some(last) if same => *last = i,
                _ => kept.push(i),
            }
        }
        Self::from_containers(keys.gather(&kept), values.gather(&kept))
    }

    /// Where `key` is, or would go, in the containers (not the pending
    /// entries).
    fn search(&self, key: &K::GetType) -> Result<usize, usize> {
        let len = self.keys.container_len();
        let Some(fences) = &self.fences else {
            return search_range(&self.keys, 0..len, key);
        };
        // Fence b is key b * FENCE_STRIDE: the fences give the block, a
        // search of a few neighbouring keys the place in it.
        match search_range(fences, 0..fences.container_len(), key) {
            Ok(block) => Ok(block * FENCE_STRIDE),
            Err(0) => Err(0),
            Err(block) => {
                let start = (block - 1) * FENCE_STRIDE + 1;
                search_range(&self.keys, start..(block * FENCE_STRIDE).min(len), key)
            }
        }
    }

    /// Samples the keys for [`search`](Self::search), once there are enough
    /// of them to be worth it.
    fn make_fences(&mut self) {
        let len = self.keys.container_len();
        if self.fences.is_some() || len < FENCE_MIN {
            return;
        }
        let mut fences = K::Container::new_container();
        for index in (0..len).step_by(FENCE_STRIDE) {
            if let Some(key) = self.keys.get_item(index) {
                fences.push_ref(key);
            }
        }
        self.fences = Some(fences);
    }

    /// The value for `key`. O(log n).
    pub fn get(&self, key: &K::GetType) -> Option<&V::GetType> {
        match self.search(key) {
            Ok(index) => self.values.get_item(index),
            Err(_) => K::Container::pending_get(&self.pending, key).map(|(_, v)| v.borrow()),
        }
    }

    /// Whether there is an entry for `key`. O(log n).
    pub fn contains_key(&self, key: &K::GetType) -> bool {
        self.search(key).is_ok() || K::Container::pending_get(&self.pending, key).is_some()
    }

    /// Inserts or replaces the value for `key`, returning the old value.
    ///
    /// O(log n) to find the key. Replacing a value of the same size is then
    /// O(1) (another size moves the later values, O(n)); a new key after
    /// the last one is appended, amortised O(1); any other new key is kept
    /// pending, O(log n) amortised over the merges (see
    /// [Cost of building](#cost-of-building)).
    ///
    /// All or nothing: whatever can panic (a container grown past what its
    /// format can hold, a value that cannot be decoded) happens before the
    /// entry is stored, so a panic leaves the map as it was. (The one
    /// exception: a merge of the pending entries that grows the containers
    /// past their format panics after the new entry is stored as pending;
    /// keys and values stay in step.)
    pub fn insert(&mut self, key: &K::GetType, value: &V::GetType) -> Option<V::OwnedType> {
        self.merged.take();
        self.make_fences();
        match self.search(key) {
            Ok(index) => Some(self.values.replace_item(index, value)),
            Err(index) if index == self.keys.container_len() && self.pending.is_empty() => {
                self.keys.prepare_insert(index, key);
                self.values.prepare_insert(index, value);
                if let (Some(fences), 0) = (&mut self.fences, index % FENCE_STRIDE) {
                    fences.prepare_insert(fences.container_len(), key);
                }
                self.keys.insert_item(index, key);
                self.values.insert_item(index, value);
                if let (Some(fences), 0) = (&mut self.fences, index % FENCE_STRIDE) {
                    fences.insert_item(fences.container_len(), key);
                }
                None
            }
            Err(index) => match self.pending.entry(K::Container::pending_key(key)) {
                btree_map::Entry::Occupied(mut entry) => {
                    let stored = &mut entry.get_mut().1;
                    let old = V::Container::stored_to_owned(stored);
                    *stored = V::Container::store(value);
                    Some(old)
                }
                btree_map::Entry::Vacant(entry) => {
                    entry.insert((index, V::Container::store(value)));
                    if self.pending.len()
                        >= (self.keys.container_len() / MERGE_FRACTION).max(MERGE_AT)
                    {
                        self.merge();
                    }
                    None
                }
            },
        }
    }

    /// Removes the entry for `key`, returning its value. O(log n) for a
    /// pending entry, O(n) otherwise (the later entries move). All or
    /// nothing, as [`insert`](Self::insert).
    pub fn remove(&mut self, key: &K::GetType) -> Option<V::OwnedType> {
        self.merged.take();
        if let Some((_, stored)) = K::Container::pending_get(&self.pending, key) {
            // Copying the value out is what can panic: before the removal.
            let old = V::Container::stored_to_owned(stored);
            K::Container::pending_remove(&mut self.pending, key);
            return Some(old);
        }
        let index = self.search(key).ok()?;
        // Decoding the value is what can panic: before anything changes.
        let old = self.values.owned_item(index);
        self.fences = None;
        self.keys.discard_item(index);
        self.values.discard_item(index);
        // Pending entries after the removed key now have one key fewer
        // before them.
        for (position, _) in self.pending.values_mut() {
            if *position > index {
                *position -= 1;
            }
        }
        Some(old)
    }
}

/// Lookups by the decoded key, for fixed-size keys.
impl<'a, K, V> TesseraMap<'a, K, V>
where
    K: AsULE + Ord + 'static + TesseraMapKV<'a, GetType = <K as AsULE>::ULE>,
    V: TesseraMapKV<'a> + ?Sized,
    K::Container: OrderedMapContainer<'a>,
{
    /// The value for `key`, given as a value rather than in its unaligned
    /// form. O(log n).
    ///
    /// ```
    /// use tessera::maps::TesseraMap;
    ///
    /// let squares: TesseraMap<u32, u64> = (1..=10u32).map(|n| (n, u64::from(n * n))).collect();
    /// assert_eq!(squares.get_by_value(&7).map(|v| v.get::<u64>()), Some(49));
    /// assert!(squares.contains_key_by_value(&10) && !squares.contains_key_by_value(&11));
    /// ```
    pub fn get_by_value(&self, key: &K) -> Option<&V::GetType> {
        self.get(&key.to_unaligned())
    }

    /// Whether there is an entry for `key`, given as a value. O(log n).
    pub fn contains_key_by_value(&self, key: &K) -> bool {
        self.contains_key(&key.to_unaligned())
    }
}

/// Where `key` is, or would go, among elements `range` of the sorted
/// `container`.
fn search_range<'a, C: OrderedMapContainer<'a>>(
    container: &C,
    range: core::ops::Range<usize>,
    key: &C::GetType,
) -> Result<usize, usize> {
    let (mut low, mut high) = (range.start, range.end);
    while low < high {
        let mid = low + (high - low) / 2;
        let order = container
            .get_item(mid)
            .map(|probe| C::compare_items(probe, key));
        match order {
            Some(Ordering::Less) => low = mid + 1,
            Some(Ordering::Greater) | None => high = mid,
            Some(Ordering::Equal) => return Ok(mid),
        }
    }
    Err(low)
}

/// Refuses `b`, key `index`, unless it is greater than `a`, the key before.
fn check_order<'a, C: OrderedMapContainer<'a>>(
    a: &C::GetType,
    b: &C::GetType,
    index: usize,
) -> Result<(), TesseraError> {
    match C::compare_items(a, b) {
        Ordering::Less => Ok(()),
        order => Err(TesseraError::unsorted(index, order == Ordering::Equal)),
    }
}

/// Sorts the entries by key; of equal keys the last wins. O(n log n).
impl<'a, K, V, KI, VI> FromIterator<(KI, VI)> for TesseraMap<'a, K, V>
where
    K: TesseraMapKV<'a> + ?Sized,
    V: TesseraMapKV<'a> + ?Sized,
    K::Container: OrderedMapContainer<'a> + PushItem<'a, KI>,
    V::Container: PushItem<'a, VI>,
{
    fn from_iter<I: IntoIterator<Item = (KI, VI)>>(iter: I) -> Self {
        let mut keys = K::Container::new_container();
        let mut values = V::Container::new_container();
        for (key, value) in iter {
            keys.push_item(key);
            values.push_item(value);
        }
        Self::from_unsorted(keys, values)
    }
}

/// Adds the entries; a key already present, or given twice, keeps the last
/// value. O((n + m) log (n + m)) for m new entries: the map is rebuilt once.
///
/// ```
/// use tessera::maps::TesseraMap;
///
/// let mut map: TesseraMap<str, u32> = [("b", 2)].into_iter().collect();
/// map.extend([("a", 1), ("b", 3)]);
/// assert_eq!(format!("{map:?}"), r#"{"a": 1, "b": 3}"#);
/// ```
impl<'a, K, V, KI, VI> Extend<(KI, VI)> for TesseraMap<'a, K, V>
where
    K: TesseraMapKV<'a> + ?Sized,
    V: TesseraMapKV<'a> + ?Sized,
    K::Container: OrderedMapContainer<'a> + PushItem<'a, KI>,
    V::Container: PushItem<'a, VI>,
{
    fn extend<I: IntoIterator<Item = (KI, VI)>>(&mut self, iter: I) {
        self.merge();
        let mut keys = self.keys.clone();
        let mut values = self.values.clone();
        for (key, value) in iter {
            keys.push_item(key);
            values.push_item(value);
        }
        *self = Self::from_unsorted(keys, values);
    }
}

/// The entries of a `BTreeMap`, re-sorted by this map's order (the orders
/// may differ, e.g. for a key type whose `Ord` is not its encoding's).
impl<'a, K, V, KI, VI> From<BTreeMap<KI, VI>> for TesseraMap<'a, K, V>
where
    K: TesseraMapKV<'a> + ?Sized,
    V: TesseraMapKV<'a> + ?Sized,
    K::Container: OrderedMapContainer<'a> + PushItem<'a, KI>,
    V::Container: PushItem<'a, VI>,
{
    fn from(map: BTreeMap<KI, VI>) -> Self {
        map.into_iter().collect()
    }
}

impl<'a, K, V> Default for TesseraMap<'a, K, V>
where
    K: TesseraMapKV<'a> + ?Sized,
    V: TesseraMapKV<'a> + ?Sized,
{
    fn default() -> Self {
        Self::new()
    }
}

impl<'a, K, V> Clone for TesseraMap<'a, K, V>
where
    K: TesseraMapKV<'a> + ?Sized,
    V: TesseraMapKV<'a> + ?Sized,
{
    fn clone(&self) -> Self {
        if self.pending.is_empty() {
            return Self::from_containers(self.keys.clone(), self.values.clone());
        }
        let (keys, values) = self.merge_into_new();
        Self::from_containers(keys, values)
    }
}

/// Maps are equal when their keys and values are (the same bytes).
impl<'a, K, V> PartialEq for TesseraMap<'a, K, V>
where
    K: TesseraMapKV<'a> + ?Sized,
    V: TesseraMapKV<'a> + ?Sized,
{
    fn eq(&self, other: &Self) -> bool {
        if self.pending.is_empty() && other.pending.is_empty() {
            return self.keys.same_items(&other.keys) && self.values.same_items(&other.values);
        }
        self.len() == other.len() && self.contiguous() == other.contiguous()
    }
}

impl<'a, K, V> Eq for TesseraMap<'a, K, V>
where
    K: TesseraMapKV<'a> + ?Sized,
    V: TesseraMapKV<'a> + ?Sized,
{
}

/// Prints the entries decoded, as a map.
impl<'a, K, V> fmt::Debug for TesseraMap<'a, K, V>
where
    K: TesseraMapKV<'a> + ?Sized,
    V: TesseraMapKV<'a> + ?Sized,
    K::Container: DebugItems<'a>,
    V::Container: DebugItems<'a>,
{
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        struct Item<'x, 'a, C: DebugItems<'a>>(&'x C::GetType);
        impl<'a, C: DebugItems<'a>> fmt::Debug for Item<'_, 'a, C> {
            fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
                C::fmt_item(self.0, f)
            }
        }
        f.debug_map()
            .entries(
                self.iter()
                    .map(|(k, v)| (Item::<K::Container>(k), Item::<V::Container>(v))),
            )
            .finish()
    }
}
