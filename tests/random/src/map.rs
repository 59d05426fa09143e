//! `TesseraMap` with generated types as keys: each key finds the value last
//! inserted for it, and keys stay sorted.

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
