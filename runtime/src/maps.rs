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
//! Keys are kept sorted; lookups are binary searches. Build a map in one go
//! with `collect` (see [`TesseraMap`] for what each way of building costs).
//! A map borrowed from bytes is copied on its first change.

use alloc::boxed::Box;
use alloc::collections::BTreeMap;
use alloc::vec::Vec;
use core::cmp::Ordering;
use core::fmt;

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
}

/// A [`MapContainer`] whose elements have a total order, needed for keys.
///
/// Fixed-size elements are compared decoded (so `u32` keys sort
/// numerically), variable-size ones by their own `Ord`.
pub trait OrderedMapContainer<'a>: MapContainer<'a> {
    /// Compares two elements.
    fn compare_items(a: &Self::GetType, b: &Self::GetType) -> Ordering;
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
        T::from_unaligned(core::mem::replace(&mut self.to_mut()[index], *value))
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
}

impl<'a, T: AsULE + Ord + 'static> OrderedMapContainer<'a> for Tessera<'a, T> {
    fn compare_items(a: &T::ULE, b: &T::ULE) -> Ordering {
        T::from_unaligned(*a).cmp(&T::from_unaligned(*b))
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
}

impl<'a, T: VarULE + ?Sized + Ord> OrderedMapContainer<'a> for VarTessera<'a, T> {
    fn compare_items(a: &T, b: &T) -> Ordering {
        a.cmp(b)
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
/// Build a map in one go: [`collect`](FromIterator) (or [`Extend`], or
/// `From<BTreeMap>`) sorts the entries and drops duplicate keys (the last
/// value wins) in O(n log n); [`try_from_sorted`](Self::try_from_sorted)
/// takes entries already in key order in O(n). [`insert`](Self::insert) and
/// [`remove`](Self::remove) keep the containers sorted in place: O(log n) to
/// find the key, plus moving the later entries, O(n) (appending after the
/// last key moves nothing, so inserting sorted keys one by one is amortised
/// O(1) each). A map borrowed from bytes is copied on its first change.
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
        Ok(TesseraMap { keys, values })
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
    fn from_unsorted(keys: K::Container, values: V::Container) -> Self {
        let mut order: Vec<usize> = (0..keys.container_len()).collect();
        let key = |i: usize| keys.get_item(i);
        // Stable, so equal keys stay in insertion order.
        order.sort_by(|&a, &b| match (key(a), key(b)) {
            (Some(a), Some(b)) => K::Container::compare_items(a, b),
            _ => Ordering::Equal,
        });
        let mut kept: Vec<usize> = Vec::with_capacity(order.len());
        for i in order {
            if let Some(&last) = kept.last() {
                if let (Some(a), Some(b)) = (key(last), key(i)) {
                    if K::Container::compare_items(a, b) == Ordering::Equal {
                        *kept.last_mut().unwrap_or(&mut 0) = i;
                        continue;
                    }
                }
            }
            kept.push(i);
        }
        TesseraMap {
            keys: keys.gather(&kept),
            values: values.gather(&kept),
        }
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

    /// The value for `key`. O(log n).
    pub fn get(&self, key: &K::GetType) -> Option<&V::GetType> {
        self.values.get_item(self.search(key).ok()?)
    }

    /// Whether there is an entry for `key`. O(log n).
    pub fn contains_key(&self, key: &K::GetType) -> bool {
        self.search(key).is_ok()
    }

    /// Inserts or replaces the value for `key`, returning the old value.
    ///
    /// O(log n) to find the key; then replacing a value of the same size is
    /// O(1), anything else moves the later entries, O(n) (nothing when the
    /// key is after the last one).
    ///
    /// All or nothing: whatever can panic (a container grown past what its
    /// format can hold) is checked on both containers before either changes,
    /// so a panic leaves the map as it was.
    pub fn insert(&mut self, key: &K::GetType, value: &V::GetType) -> Option<V::OwnedType> {
        match self.search(key) {
            Ok(index) => Some(self.values.replace_item(index, value)),
            Err(index) => {
                self.keys.prepare_insert(index, key);
                self.values.prepare_insert(index, value);
                self.keys.insert_item(index, key);
                self.values.insert_item(index, value);
                None
            }
        }
    }

    /// Removes the entry for `key`, returning its value. O(log n) plus
    /// moving the later entries, O(n). All or nothing, as
    /// [`insert`](Self::insert).
    pub fn remove(&mut self, key: &K::GetType) -> Option<V::OwnedType> {
        let index = self.search(key).ok()?;
        // Decoding the value is what can panic: before anything changes.
        let old = self.values.owned_item(index);
        self.keys.discard_item(index);
        self.values.discard_item(index);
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
        TesseraMap {
            keys: self.keys.clone(),
            values: self.values.clone(),
        }
    }
}

/// Maps are equal when their keys and values are (the same bytes).
impl<'a, K, V> PartialEq for TesseraMap<'a, K, V>
where
    K: TesseraMapKV<'a> + ?Sized,
    V: TesseraMapKV<'a> + ?Sized,
{
    fn eq(&self, other: &Self) -> bool {
        self.keys.same_items(&other.keys) && self.values.same_items(&other.values)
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
