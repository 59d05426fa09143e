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
//! Keys are kept sorted; lookups are binary searches, insertions and
//! removals rewrite the containers. A map borrowed from bytes is copied on
//! its first change.

use alloc::boxed::Box;
use core::cmp::Ordering;
use core::fmt;

use crate::ule::{AsULE, VarULE};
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
    /// The encoded bytes.
    fn container_bytes(&self) -> &[u8];
    /// The container as its slice type.
    fn container_slice(&self) -> &Self::Slice;
    /// The number of elements.
    fn container_len(&self) -> usize;
    /// Element `index`.
    fn get_item(&self, index: usize) -> Option<&Self::GetType>;
    /// Inserts before element `index`.
    fn insert_item(&mut self, index: usize, value: &Self::GetType);
    /// Replaces element `index`, returning the old one.
    fn replace_item(&mut self, index: usize, value: &Self::GetType) -> Self::OwnedType;
    /// Removes element `index`.
    fn remove_item(&mut self, index: usize) -> Self::OwnedType;
    /// A copy with `value` inserted before element `index`; `self` is
    /// unchanged.
    fn with_inserted(&self, index: usize, value: &Self::GetType) -> Self {
        let mut copy = self.clone();
        copy.insert_item(index, value);
        copy
    }
    /// A copy without element `index`, and that element; `self` is unchanged.
    fn with_removed(&self, index: usize) -> (Self, Self::OwnedType) {
        let mut copy = self.clone();
        let removed = copy.remove_item(index);
        (copy, removed)
    }
}

/// A [`MapContainer`] whose elements have a total order, needed for keys.
///
/// Fixed-size elements are compared decoded (so `u32` keys sort
/// numerically), variable-size ones by their own `Ord`.
pub trait OrderedMapContainer<'a>: MapContainer<'a> {
    /// Compares two elements.
    fn compare_items(a: &Self::GetType, b: &Self::GetType) -> Ordering;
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
    fn insert_item(&mut self, index: usize, value: &T::ULE) {
        self.to_mut().insert(index, *value);
    }
    fn replace_item(&mut self, index: usize, value: &T::ULE) -> T {
        T::from_unaligned(core::mem::replace(&mut self.to_mut()[index], *value))
    }
    fn remove_item(&mut self, index: usize) -> T {
        self.remove(index)
    }
}

impl<'a, T: AsULE + Ord + 'static> OrderedMapContainer<'a> for Tessera<'a, T> {
    fn compare_items(a: &T::ULE, b: &T::ULE) -> Ordering {
        T::from_unaligned(*a).cmp(&T::from_unaligned(*b))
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
    fn insert_item(&mut self, index: usize, value: &T) {
        self.insert(index, value);
    }
    fn replace_item(&mut self, index: usize, value: &T) -> Box<T> {
        self.replace(index, value)
    }
    fn remove_item(&mut self, index: usize) -> Box<T> {
        self.remove(index)
    }
    // A copy would be rewritten again by the insertion: build the new bytes
    // from `self` directly.
    fn with_inserted(&self, index: usize, value: &T) -> Self {
        VarTessera::with_inserted(self, index, value)
    }
    fn with_removed(&self, index: usize) -> (Self, Box<T>) {
        VarTessera::with_removed(self, index)
    }
}

impl<'a, T: VarULE + ?Sized + Ord> OrderedMapContainer<'a> for VarTessera<'a, T> {
    fn compare_items(a: &T, b: &T) -> Ordering {
        a.cmp(b)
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
pub struct TesseraMap<'a, K, V>
where
    K: TesseraMapKV<'a> + ?Sized,
    V: TesseraMapKV<'a> + ?Sized,
{
    keys: K::Container,
    values: V::Container,
}

impl<'a, K, V> TesseraMap<'a, K, V>
where
    K: TesseraMapKV<'a> + ?Sized,
    V: TesseraMapKV<'a> + ?Sized,
{
    /// An empty map.
    pub fn new() -> Self {
        TesseraMap {
            keys: K::Container::new_container(),
            values: V::Container::new_container(),
        }
    }

    /// The number of entries.
    pub fn len(&self) -> usize {
        self.keys.container_len()
    }

    /// Whether the map is empty.
    pub fn is_empty(&self) -> bool {
        self.len() == 0
    }

    /// The entries in key order.
    pub fn iter(&self) -> impl DoubleEndedIterator<Item = (&K::GetType, &V::GetType)> + '_ {
        (0..self.len())
            .filter_map(move |i| Some((self.keys.get_item(i)?, self.values.get_item(i)?)))
    }

    /// The sorted keys.
    pub fn keys(&self) -> &K::Slice {
        self.keys.container_slice()
    }

    /// The values, in key order.
    pub fn values(&self) -> &V::Slice {
        self.values.container_slice()
    }

    /// The encoded key and value containers, which
    /// [`parse_byte_slices`](Self::parse_byte_slices) reads back.
    pub fn as_byte_slices(&self) -> (&[u8], &[u8]) {
        (self.keys.container_bytes(), self.values.container_bytes())
    }
}

impl<'a, K, V> TesseraMap<'a, K, V>
where
    K: TesseraMapKV<'a> + ?Sized,
    V: TesseraMapKV<'a> + ?Sized,
    K::Container: OrderedMapContainer<'a>,
{
    /// Builds a map from containers, checking that there are as many values
    /// as keys and that the keys are strictly increasing.
    pub fn try_from_parts(keys: K::Container, values: V::Container) -> Result<Self, TesseraError> {
        let len = keys.container_len();
        let sorted = (1..len).all(|i| match (keys.get_item(i - 1), keys.get_item(i)) {
            (Some(a), Some(b)) => K::Container::compare_items(a, b) == Ordering::Less,
            _ => false,
        });
        if sorted && values.container_len() == len {
            Ok(TesseraMap { keys, values })
        } else {
            Err(TesseraError::parse::<Self>())
        }
    }

    /// Validates and borrows encoded key and value containers.
    pub fn parse_byte_slices(keys: &'a [u8], values: &'a [u8]) -> Result<Self, TesseraError> {
        Self::try_from_parts(
            K::Container::parse_container(keys)?,
            V::Container::parse_container(values)?,
        )
    }

    fn search(&self, key: &K::GetType) -> Result<usize, usize> {
        let (mut low, mut high) = (0, self.len());
        while low < high {
            let mid = low + (high - low) / 2;
            let order = self
                .keys
                .get_item(mid)
                .map(|probe| K::Container::compare_items(probe, key));
            match order {
                Some(Ordering::Less) => low = mid + 1,
                Some(Ordering::Greater) | None => high = mid,
                Some(Ordering::Equal) => return Ok(mid),
            }
        }
        Err(low)
    }

    /// The value for `key`.
    pub fn get(&self, key: &K::GetType) -> Option<&V::GetType> {
        self.values.get_item(self.search(key).ok()?)
    }

    /// Whether there is an entry for `key`.
    pub fn contains_key(&self, key: &K::GetType) -> bool {
        self.search(key).is_ok()
    }

    /// Inserts or replaces the value for `key`, returning the old value.
    ///
    /// All or nothing: both new containers are built before either replaces
    /// the old one, so a panic (a container grown past what its format can
    /// hold) leaves the map as it was.
    pub fn insert(&mut self, key: &K::GetType, value: &V::GetType) -> Option<V::OwnedType> {
        match self.search(key) {
            Ok(index) => Some(self.values.replace_item(index, value)),
            Err(index) => {
                let keys = self.keys.with_inserted(index, key);
                let values = self.values.with_inserted(index, value);
                self.keys = keys;
                self.values = values;
                None
            }
        }
    }

    /// Removes the entry for `key`, returning its value. All or nothing, as
    /// [`insert`](Self::insert).
    pub fn remove(&mut self, key: &K::GetType) -> Option<V::OwnedType> {
        let index = self.search(key).ok()?;
        let (keys, _) = self.keys.with_removed(index);
        let (values, old) = self.values.with_removed(index);
        self.keys = keys;
        self.values = values;
        Some(old)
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
        TesseraMap {
            keys: self.keys.clone(),
            values: self.values.clone(),
        }
    }
}

impl<'a, K, V> fmt::Debug for TesseraMap<'a, K, V>
where
    K: TesseraMapKV<'a> + ?Sized,
    V: TesseraMapKV<'a> + ?Sized,
    K::GetType: fmt::Debug,
    V::GetType: fmt::Debug,
{
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.debug_map().entries(self.iter()).finish()
    }
}
