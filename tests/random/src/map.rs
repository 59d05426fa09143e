//! `TesseraMap` with generated types as keys (each key finds the value last
//! inserted for it, and keys stay sorted) and as values (each value reads
//! back, and replacing one hands back the old value, owned).

use std::cmp::Ordering;
use std::fmt::Debug;
use std::slice::from_ref;

use tessera::maps::{OrderedMapContainer, TesseraMap, TesseraMapKV};
use tessera::ule::{encode_varule_to_box, AsULE, EncodeAsVarULE, VarULE, ULE};

use crate::Report;

fn round_trip<K>(report: &mut Report, keys: &[&K::GetType], key_bytes: fn(&K::GetType) -> Vec<u8>)
where
    K: TesseraMapKV<'static> + ?Sized,
    K::Container: OrderedMapContainer<'static>,
{
    let bytes: Vec<Vec<u8>> = keys.iter().map(|k| key_bytes(k)).collect();
    let mut map: TesseraMap<'static, K, u32> = TesseraMap::new();
    for (i, key) in keys.iter().enumerate() {
        let seen = bytes[..i].contains(&bytes[i]);
        let old = map.insert(key, &(i as u32).to_unaligned());
        report.check(old.is_some() == seen, || {
            format!("inserting key {i} replaced {old:?}")
        });
    }
    let mut distinct = bytes.clone();
    distinct.sort();
    distinct.dedup();
    report.check(map.len() == distinct.len(), || {
        format!("map holds {} keys, not {}", map.len(), distinct.len())
    });
    for (i, key) in keys.iter().enumerate() {
        let last = (0..keys.len()).rev().find(|&j| bytes[j] == bytes[i]);
        let got = map.get(key).map(|v| u32::from_unaligned(*v) as usize);
        report.check(got == last, || {
            format!("key {i} finds {got:?}, not {last:?}")
        });
    }
    let listed: Vec<&K::GetType> = map.iter().map(|(k, _)| k).collect();
    let sorted = listed
        .windows(2)
        .all(|w| K::Container::compare_items(w[0], w[1]) == Ordering::Less);
    report.check(sorted, || {
        "map keys are not strictly increasing".to_string()
    });
}

fn values_round_trip<V>(
    report: &mut Report,
    values: &[&V::GetType],
    bytes: fn(&V::GetType) -> Vec<u8>,
    owned_bytes: fn(&V::OwnedType) -> Vec<u8>,
) where
    V: TesseraMapKV<'static> + ?Sized,
{
    let key = |i: usize| (i as u32).to_unaligned();
    let mut map: TesseraMap<'static, u32, V> = TesseraMap::new();
    for (i, value) in values.iter().enumerate() {
        let old = map.insert(&key(i), value);
        report.check(old.is_none(), || {
            format!("inserting under new key {i} replaced a value")
        });
    }
    for (i, value) in values.iter().enumerate() {
        let ok = map.get(&key(i)).map(bytes) == Some(bytes(value));
        report.check(ok, || {
            format!("the value under key {i} reads back as other bytes")
        });
    }
    for (i, value) in values.iter().enumerate() {
        let next = values[(i + 1) % values.len()];
        let old = map.insert(&key(i), next).map(|old| owned_bytes(&old));
        report.check(old == Some(bytes(value)), || {
            format!("replacing the value under key {i} handed back {old:02x?}")
        });
    }
}

/// A `make_ule` type as map value.
pub fn fixed_values<T>(report: &mut Report, values: &[T])
where
    T: AsULE + 'static + TesseraMapKV<'static, GetType = <T as AsULE>::ULE, OwnedType = T>,
{
    let ules: Vec<T::ULE> = values.iter().map(|v| v.to_unaligned()).collect();
    let refs: Vec<&T::ULE> = ules.iter().collect();
    values_round_trip::<T>(
        report,
        &refs,
        |u| T::ULE::as_byte_slice(from_ref(u)).to_vec(),
        |t| T::ULE::as_byte_slice(&[t.to_unaligned()]).to_vec(),
    );
}

/// A `make_varule` companion as map value.
pub fn var_values<T, U>(report: &mut Report, values: &[T])
where
    T: EncodeAsVarULE<U>,
    U: VarULE + ?Sized + TesseraMapKV<'static, GetType = U, OwnedType = Box<U>>,
{
    let boxed: Vec<Box<U>> = values.iter().map(|v| encode_varule_to_box(v)).collect();
    let refs: Vec<&U> = boxed.iter().map(|b| &**b).collect();
    values_round_trip::<U>(
        report,
        &refs,
        |u| U::as_byte_slice(u).to_vec(),
        |b| U::as_byte_slice(b).to_vec(),
    );
}

/// A `make_ule` type as map key.
pub fn fixed<T>(report: &mut Report, values: &[T])
where
    T: AsULE + Debug + 'static + TesseraMapKV<'static, GetType = <T as AsULE>::ULE>,
    <T as TesseraMapKV<'static>>::Container: OrderedMapContainer<'static>,
{
    let ules: Vec<T::ULE> = values.iter().map(|v| v.to_unaligned()).collect();
    let keys: Vec<&T::ULE> = ules.iter().collect();
    round_trip::<T>(report, &keys, |k| {
        T::ULE::as_byte_slice(from_ref(k)).to_vec()
    });
}

/// A `make_varule` companion as map key.
pub fn var<T, U>(report: &mut Report, values: &[T])
where
    T: EncodeAsVarULE<U>,
    U: VarULE + ?Sized + TesseraMapKV<'static, GetType = U>,
    <U as TesseraMapKV<'static>>::Container: OrderedMapContainer<'static>,
{
    let boxed: Vec<Box<U>> = values.iter().map(|v| encode_varule_to_box(v)).collect();
    let keys: Vec<&U> = boxed.iter().map(|b| &**b).collect();
    round_trip::<U>(report, &keys, |k| U::as_byte_slice(k).to_vec());
}
