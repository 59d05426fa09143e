//! The fuzz targets. Each parses its input as one kind of container or value
//! and returns whether the runtime accepted it. For accepted input it decodes
//! everything into the user's types, re-encodes through the public API and
//! requires the very same bytes; where a reference in `reference.rs`
//! exists, the runtime must also accept exactly what it accepts.

use std::borrow::Borrow;
use std::borrow::Cow;

use tessera::maps::{DebugItems, OrderedMapContainer, TesseraMap, TesseraMapKV};
use tessera::ule::{encode_varule_to_box, AsULE, CharULE, RawBytesULE, VarULE, ULE};
use tessera::{Tessera, TesseraFrom, TesseraSlice, VarTessera, VarTesseraSlice};

use crate::checks::*;
use crate::reference as r;
use crate::types::*;

/// `VarTessera<VarTesseraSlice<str>>`: lists of lists of strings.
pub fn var_str_lists(input: &[u8]) -> bool {
    let hint = input.len();
    let parsed = VarTessera::<VarTesseraSlice<str>>::parse_byte_slice(input);
    let expected = r::split(input).is_some_and(|lists| lists.iter().all(|l| r::str_list(l)));
    assert_agrees(
        "VarTessera<VarTesseraSlice<str>>",
        parsed.is_ok(),
        expected,
        input,
    );
    // Every list of strings is also a list of byte strings.
    let as_bytes = VarTessera::<VarTesseraSlice<[u8]>>::parse_byte_slice(input);
    let expected_bytes =
        r::split(input).is_some_and(|lists| lists.iter().all(|l| r::split(l).is_some()));
    assert_agrees(
        "VarTessera<VarTesseraSlice<[u8]>>",
        as_bytes.is_ok(),
        expected_bytes,
        input,
    );
    let Ok(parsed) = parsed else { return false };
    check_var_container(input, &parsed, hint);
    check_var_container(input, &as_bytes.expect("agreed above"), hint);

    let decoded: Vec<Vec<String>> = parsed
        .iter()
        .map(|list| list.iter().map(str::to_owned).collect())
        .collect();
    for (list, strings) in parsed.iter().zip(&decoded) {
        let borrowed = VarTessera::<str>::tessera_from(list);
        check_var_container(list.as_bytes(), &borrowed, hint);
        let items: Vec<&str> = borrowed.iter().collect();
        assert_eq!(&items, strings);
        check_search(&items, |s| borrowed.binary_search(s));
        let again: VarTessera<str> = strings.iter().map(String::as_str).collect();
        assert_eq!(
            again.as_bytes(),
            list.as_bytes(),
            "a list of strings re-encoded"
        );
    }
    let lists: Vec<&VarTesseraSlice<str>> = parsed.iter().collect();
    check_search(&lists, |l| parsed.binary_search(l));
    let again = VarTessera::<VarTesseraSlice<str>>::from(&decoded[..]);
    assert_eq!(again.as_bytes(), input, "lists of strings re-encoded");
    true
}

/// `VarTessera<TesseraSlice<u16>>` and `VarTessera<[RawBytesULE<2>]>`, two
/// names for one format: they must agree, element by element.
pub fn var_u16_lists(input: &[u8]) -> bool {
    let hint = input.len();
    let tessera = VarTessera::<TesseraSlice<u16>>::parse_byte_slice(input);
    let raw = VarTessera::<[RawBytesULE<2>]>::parse_byte_slice(input);
    let expected = r::split(input).is_some_and(|l| l.iter().all(|s| s.len() % 2 == 0));
    assert_agrees(
        "VarTessera<TesseraSlice<u16>>",
        tessera.is_ok(),
        expected,
        input,
    );
    assert_agrees("VarTessera<[RawBytesULE<2>]>", raw.is_ok(), expected, input);
    let (Ok(tessera), Ok(raw)) = (tessera, raw) else {
        return false;
    };
    check_var_container(input, &tessera, hint);
    check_var_container(input, &raw, hint);

    let values: Vec<Vec<u16>> = tessera.iter().map(TesseraSlice::to_vec).collect();
    let from_raw: Vec<Vec<u16>> = raw
        .iter()
        .map(|s| s.iter().map(|v| u16::from_le_bytes(v.0)).collect())
        .collect();
    assert_eq!(values, from_raw, "the two readings differ");
    for slice in tessera.iter() {
        check_fixed_container(slice.as_bytes(), &Tessera::tessera_from(slice), hint);
        let items: Vec<u16> = slice.to_vec();
        let refs: Vec<&u16> = items.iter().collect();
        check_search(&refs, |v| slice.binary_search(v));
    }
    let again = VarTessera::<TesseraSlice<u16>>::from(&values[..]);
    assert_eq!(again.as_bytes(), input, "u16 lists re-encoded");
    let raw_values: Vec<Vec<RawBytesULE<2>>> = values
        .iter()
        .map(|l| l.iter().map(|&v| v.to_unaligned()).collect())
        .collect();
    let again = VarTessera::<[RawBytesULE<2>]>::from(&raw_values[..]);
    assert_eq!(again.as_bytes(), input, "raw 2-byte lists re-encoded");
    true
}

/// `VarTessera<DocULE>`: companions that hold a string, a nested
/// `VarTessera<str>` and a `Tessera<u32>`.
pub fn var_docs(input: &[u8]) -> bool {
    let hint = input.len();
    let parsed = VarTessera::<DocULE>::parse_byte_slice(input);
    let expected = r::split(input).is_some_and(|docs| docs.iter().all(|d| r::doc(d)));
    assert_agrees("VarTessera<DocULE>", parsed.is_ok(), expected, input);
    let Ok(parsed) = parsed else { return false };
    check_var_container(input, &parsed, hint);

    let docs: Vec<Doc> = parsed.iter().map(Doc::tessera_from).collect();
    for (ule, doc) in parsed.iter().zip(&docs) {
        assert_eq!(u32::from_unaligned(ule.id), doc.id);
        assert_eq!(ule.title(), &*doc.title);
        assert!(matches!(doc.title, Cow::Borrowed(_)), "title copied");
        assert_eq!(ule.names().as_bytes(), doc.names.as_bytes());
        assert_eq!(ule.pages().as_bytes(), doc.pages.as_bytes());
        for part in [
            doc.title.as_bytes(),
            doc.names.as_bytes(),
            doc.pages.as_bytes(),
        ] {
            assert_within(ule.as_byte_slice(), part);
        }
        check_var_container(doc.names.as_bytes(), &doc.names, hint);
        check_fixed_container(doc.pages.as_bytes(), &doc.pages, hint);
        let alone = encode_varule_to_box::<_, DocULE>(doc);
        assert_eq!(
            alone.as_byte_slice(),
            ule.as_byte_slice(),
            "a Doc re-encoded"
        );
        assert_eq!(format!("{ule:?}"), format!("{doc:?}"), "Debug of DocULE");
    }
    let items: Vec<&DocULE> = parsed.iter().collect();
    check_search(&items, |d| parsed.binary_search(d));
    let again = VarTessera::<DocULE>::from(&docs[..]);
    assert_eq!(again.as_bytes(), input, "Docs re-encoded");
    let again: VarTessera<DocULE> = docs.iter().collect();
    assert_eq!(again.as_bytes(), input, "Docs collected by reference");
    true
}

/// One `MixedULE`: sized fields of every kind and five unsized fields.
pub fn mixed(input: &[u8]) -> bool {
    let parsed = MixedULE::parse_byte_slice(input);
    assert_agrees("MixedULE", parsed.is_ok(), r::mixed(input), input);
    let Ok(ule) = parsed else { return false };
    check_var_value(input, ule);
    let value = Mixed::tessera_from(ule);
    assert_eq!(bool::from_unaligned(ule.flag), value.flag);
    assert_eq!(char::from_unaligned(ule.initial), value.initial);
    assert_eq!(Shade::from_unaligned(ule.shade), value.shade);
    assert_eq!(Point::from_unaligned(ule.point), value.point);
    assert_eq!(i64::from_unaligned(ule.level), value.level);
    assert_eq!(ule.name(), &*value.name);
    assert_eq!(ule.data(), &*value.data);
    assert_eq!(ule.tags().as_bytes(), value.tags.as_bytes());
    assert_eq!(ule.nums().as_bytes(), value.nums.as_bytes());
    assert_eq!(ule.note(), value.note);
    assert!(matches!(value.name, Cow::Borrowed(_)) && matches!(value.data, Cow::Borrowed(_)));
    for part in [
        value.name.as_bytes(),
        &value.data,
        value.tags.as_bytes(),
        value.nums.as_bytes(),
        value.note.as_bytes(),
    ] {
        assert_within(input, part);
    }
    let hint = input.len();
    check_var_container(value.tags.as_bytes(), &value.tags, hint);
    check_fixed_container(value.nums.as_bytes(), &value.nums, hint);
    assert_eq!(
        format!("{ule:?}"),
        format!("{value:?}"),
        "Debug of MixedULE"
    );

    let again = encode_varule_to_box::<_, MixedULE>(&value);
    assert_eq!(again.as_byte_slice(), input, "Mixed re-encoded");
    // The same value as the one element of a container, read back.
    let one = VarTessera::<MixedULE>::from(std::slice::from_ref(&value));
    let read = VarTessera::<MixedULE>::parse_byte_slice(one.as_bytes()).expect("own encoding");
    assert_eq!(read.get(0).map(VarULE::as_byte_slice), Some(input));
    true
}

fn check_bar(bytes: &[u8], ule: &BarULE, bar: &Bar) {
    assert_eq!(i16::from_unaligned(ule.code), bar.code);
    assert_eq!(ule.label(), &*bar.label);
    assert_eq!(ule.bytes(), bar.bytes);
    assert!(matches!(bar.label, Cow::Borrowed(_)), "label copied");
    assert_within(bytes, bar.label.as_bytes());
    assert_within(bytes, bar.bytes);
    let alone = encode_varule_to_box::<_, BarULE>(bar);
    assert_eq!(
        alone.as_byte_slice(),
        ule.as_byte_slice(),
        "a Bar re-encoded"
    );
}

fn check_outer(bytes: &[u8], ule: &OuterULE, outer: &Outer) {
    check_var_value(bytes, ule);
    assert_eq!(bool::from_unaligned(ule.flag), outer.flag);
    assert_eq!(char::from_unaligned(ule.initial), outer.initial);
    check_var_value(bytes, &ule.bar);
    check_bar(bytes, &ule.bar, &outer.bar);
    assert_eq!(Bar::tessera_from(&ule.bar), outer.bar);
    let alone = encode_varule_to_box::<_, OuterULE>(outer);
    assert_eq!(
        alone.as_byte_slice(),
        ule.as_byte_slice(),
        "an Outer re-encoded"
    );
    assert_eq!(
        format!("{ule:?}"),
        format!("{outer:?}"),
        "Debug of OuterULE"
    );
}

/// One `OuterULE`: a nested companion (`#[tessera::varule(BarULE)]`) as
/// the tail.
pub fn nested(input: &[u8]) -> bool {
    let parsed = OuterULE::parse_byte_slice(input);
    assert_agrees("OuterULE", parsed.is_ok(), r::outer(input), input);
    let Ok(ule) = parsed else { return false };
    let outer = Outer::tessera_from(ule);
    check_outer(input, ule, &outer);
    true
}

fn check_deep(bytes: &[u8], ule: &DeepULE, deep: &Deep) {
    check_var_value(bytes, ule);
    assert_eq!(Shade::from_unaligned(ule.shade), deep.shade);
    check_outer(bytes, ule.outer(), &deep.outer);
    assert_eq!(ule.note(), &*deep.note);
    assert_within(bytes, deep.note.as_bytes());
    let alone = encode_varule_to_box::<_, DeepULE>(deep);
    assert_eq!(
        alone.as_byte_slice(),
        ule.as_byte_slice(),
        "a Deep re-encoded"
    );
    assert_eq!(format!("{ule:?}"), format!("{deep:?}"), "Debug of DeepULE");
}

/// One `DeepULE`: nested companions two levels deep, in a multi-field tail.
pub fn deep(input: &[u8]) -> bool {
    let parsed = DeepULE::parse_byte_slice(input);
    assert_agrees("DeepULE", parsed.is_ok(), r::deep(input), input);
    let Ok(ule) = parsed else { return false };
    check_deep(input, ule, &Deep::tessera_from(ule));
    true
}

/// `VarTessera<DeepULE>`.
pub fn var_deep(input: &[u8]) -> bool {
    let parsed = VarTessera::<DeepULE>::parse_byte_slice(input);
    let expected = r::split(input).is_some_and(|items| items.iter().all(|d| r::deep(d)));
    assert_agrees("VarTessera<DeepULE>", parsed.is_ok(), expected, input);
    let Ok(parsed) = parsed else { return false };
    check_var_container(input, &parsed, input.len());
    let values: Vec<Deep> = parsed.iter().map(Deep::tessera_from).collect();
    for (ule, value) in parsed.iter().zip(&values) {
        check_deep(input, ule, value);
    }
    let items: Vec<&DeepULE> = parsed.iter().collect();
    check_search(&items, |d| parsed.binary_search(d));
    let again = VarTessera::<DeepULE>::from(&values[..]);
    assert_eq!(again.as_bytes(), input, "Deeps re-encoded");
    true
}

/// `Tessera<Styled>`: a `#[make_ule]` struct of nested companions.
pub fn fixed_styled(input: &[u8]) -> bool {
    let parsed = Tessera::<Styled>::parse_byte_slice(input);
    let expected = r::chunks(input, r::STYLED_SIZE, r::styled);
    assert_agrees("Tessera<Styled>", parsed.is_ok(), expected, input);
    let Ok(parsed) = parsed else { return false };
    check_fixed_container(input, &parsed, input.len());
    for (i, value) in parsed.iter().enumerate() {
        let chunk = &input[i * r::STYLED_SIZE..(i + 1) * r::STYLED_SIZE];
        // Field by field: declaration order, little-endian.
        assert_eq!(ule_bytes(value.glyph), chunk[0..11]);
        assert_eq!(chunk[11], value.shade as u8);
        assert_eq!(ule_bytes(value.point), chunk[12..18]);
        assert_eq!(ule_bytes(value.pair), chunk[18..24]);
        assert_eq!(value.flags.map(u8::from), chunk[24..27]);
        assert_eq!(value.scale.to_bits().to_le_bytes(), chunk[27..31]);
        assert_eq!(value.id.to_le_bytes(), chunk[31..39]);
    }
    true
}

/// `Tessera<Color>` (a `#[make_ule]` enum) and `Tessera<Glyph>` on the same
/// bytes; also `ColorULE::new_from_u8`-style reading through `from_unaligned`.
pub fn fixed_enums(input: &[u8]) -> bool {
    let hint = input.len();
    let colors = Tessera::<Color>::parse_byte_slice(input);
    let expected = input.iter().all(|&b| b <= r::COLOR_MAX);
    assert_agrees("Tessera<Color>", colors.is_ok(), expected, input);
    let glyphs = Tessera::<Glyph>::parse_byte_slice(input);
    let expected_glyphs = r::chunks(input, r::GLYPH_SIZE, r::glyph);
    assert_agrees("Tessera<Glyph>", glyphs.is_ok(), expected_glyphs, input);
    if let Ok(colors) = &colors {
        check_fixed_container(input, colors, hint);
        for (color, &byte) in colors.iter().zip(input) {
            assert_eq!(color as u8, byte, "a Color decoded to another discriminant");
        }
        let refs: Vec<Color> = colors.to_vec();
        let refs: Vec<&Color> = refs.iter().collect();
        check_search(&refs, |c| colors.binary_search(c));
    }
    if let Ok(glyphs) = &glyphs {
        check_fixed_container(input, glyphs, hint);
        let values = glyphs.to_vec();
        let refs: Vec<&Glyph> = values.iter().collect();
        check_search(&refs, |g| glyphs.binary_search(g));
        // The companion orders as the values do.
        for w in values.windows(2) {
            let (a, b) = (w[0].to_unaligned(), w[1].to_unaligned());
            assert_eq!(a.cmp(&b), w[0].cmp(&w[1]), "GlyphULE order");
        }
    }
    colors.is_ok() || glyphs.is_ok()
}

/// Common checks of a map read from `keys` and `values`: `len`, `iter` (both
/// ways), `get` and `contains_key` of every key, `Debug`, rebuilding it by
/// inserting the decoded entries in reverse order, and removing and
/// re-inserting one entry, all of which must give back the same bytes.
#[allow(clippy::too_many_arguments)]
fn check_map<'a, K, V, KO, VO>(
    keys: &'a [u8],
    values: &'a [u8],
    map: &TesseraMap<'a, K, V>,
    key_again: impl Fn(&K::GetType) -> KO,
    value_again: impl Fn(&V::GetType) -> VO,
    value_bytes: impl Fn(&V::GetType) -> Vec<u8>,
    owned_bytes: impl Fn(&V::OwnedType) -> Vec<u8>,
    hint: usize,
) where
    K: TesseraMapKV<'a> + ?Sized,
    V: TesseraMapKV<'a> + ?Sized,
    K::Container: OrderedMapContainer<'a> + DebugItems<'a>,
    V::Container: DebugItems<'a>,
    KO: Borrow<K::GetType>,
    VO: Borrow<V::GetType>,
{
    assert_eq!(map.as_byte_slices(), (keys, values));
    let entries: Vec<(&K::GetType, &V::GetType)> = map.iter().collect();
    let n = map.len();
    assert_eq!(entries.len(), n, "iter() count");
    assert_eq!(map.is_empty(), n == 0);
    assert_eq!(map.iter().rev().count(), n, "iter().rev() count");
    for &(k, v) in &entries {
        let found = map.get(k).expect("a key of the map is not found");
        assert!(std::ptr::eq(found, v), "get returned another entry's value");
        assert!(map.contains_key(k));
        let k_again = key_again(k);
        let found = map
            .get(k_again.borrow())
            .expect("a re-encoded key is not found");
        assert_eq!(value_bytes(found), value_bytes(v));
    }
    let _ = format!("{map:?}");

    let mut again: TesseraMap<'a, K, V> = TesseraMap::new();
    for &(k, v) in entries.iter().rev() {
        let old = again.insert(key_again(k).borrow(), value_again(v).borrow());
        assert!(old.is_none(), "a key was present twice");
    }
    assert_eq!(
        again.as_byte_slices(),
        (keys, values),
        "map rebuilt by inserting"
    );
    assert_eq!(again.len(), n);

    if n > 0 {
        let (k, v) = entries[hint % n];
        let mut owned = map.clone();
        let removed = owned.remove(k).expect("removing a present key");
        assert_eq!(owned_bytes(&removed), value_bytes(v));
        assert_eq!(owned.len(), n - 1);
        assert!(owned.get(k).is_none(), "a removed key is still found");
        assert!(owned.insert(k, v).is_none());
        assert_eq!(owned.as_byte_slices(), (keys, values), "remove then insert");
        let old = owned.insert(k, v).expect("replacing a present key");
        assert_eq!(owned_bytes(&old), value_bytes(v));
        assert_eq!(
            owned.as_byte_slices(),
            (keys, values),
            "replace with itself"
        );
    }
}

/// A `VarULE` value's bytes.
fn var_bytes<T: VarULE + ?Sized>(v: &T) -> Vec<u8> {
    v.as_byte_slice().to_vec()
}

/// `TesseraMap` read with `parse_byte_slices`. The input is a map kind, a
/// 16-bit split position, then the key bytes and the value bytes.
// The removed values come back as `Box`es, hence the `&Box<_>` closures.
#[allow(clippy::borrowed_box)]
pub fn map(input: &[u8]) -> bool {
    let [kind, lo, hi, body @ ..] = input else {
        return false;
    };
    let at = usize::from(u16::from_le_bytes([*lo, *hi])) % (body.len() + 1);
    let (keys, values) = body.split_at(at);
    let hint = body.len();
    match kind % 4 {
        0 => {
            let map = TesseraMap::<Glyph, str>::parse_byte_slices(keys, values);
            let expected = r::chunks(keys, r::GLYPH_SIZE, r::glyph)
                && r::str_list(values)
                && sorted_unique(&Tessera::<Glyph>::parse_byte_slice(keys).map(|k| k.to_vec()))
                && r::split(values).map(|v| v.len()) == Some(keys.len() / r::GLYPH_SIZE);
            assert_agrees("TesseraMap<Glyph, str>", map.is_ok(), expected, input);
            let Ok(map) = map else { return false };
            check_map(
                keys,
                values,
                &map,
                |k: &GlyphULE| Glyph::from_unaligned(*k).to_unaligned(),
                |v: &str| v.to_owned(),
                |v: &str| v.as_bytes().to_vec(),
                |v: &Box<str>| v.as_bytes().to_vec(),
                hint,
            );
        }
        1 => {
            let map = TesseraMap::<str, MeasureULE>::parse_byte_slices(keys, values);
            let key_list = r::split(keys);
            let expected = key_list
                .as_ref()
                .is_some_and(|k| k.iter().all(|s| r::utf8(s)) && k.windows(2).all(|w| w[0] < w[1]))
                && r::split(values).is_some_and(|v| {
                    v.iter().all(|m| r::measure(m))
                        && Some(v.len()) == key_list.as_ref().map(Vec::len)
                });
            assert_agrees("TesseraMap<str, MeasureULE>", map.is_ok(), expected, input);
            let Ok(map) = map else { return false };
            check_map(
                keys,
                values,
                &map,
                |k: &str| k.to_owned(),
                |v: &MeasureULE| encode_varule_to_box::<_, MeasureULE>(&Measure::tessera_from(v)),
                var_bytes::<MeasureULE>,
                |v: &Box<MeasureULE>| var_bytes::<MeasureULE>(v),
                hint,
            );
        }
        2 => {
            let map = TesseraMap::<TagULE, u32>::parse_byte_slices(keys, values);
            let tags = r::split(keys).filter(|k| k.iter().all(|t| r::tag(t)));
            let expected = tags.as_ref().is_some_and(|k| {
                let decoded: Vec<(i16, &str)> = k
                    .iter()
                    .map(|t| {
                        (
                            i16::from_le_bytes([t[0], t[1]]),
                            std::str::from_utf8(&t[2..]).unwrap(),
                        )
                    })
                    .collect();
                decoded.windows(2).all(|w| w[0] < w[1]) && values.len() == 4 * k.len()
            });
            assert_agrees("TesseraMap<TagULE, u32>", map.is_ok(), expected, input);
            let Ok(map) = map else { return false };
            check_map(
                keys,
                values,
                &map,
                |k: &TagULE| encode_varule_to_box::<_, TagULE>(&Tag::tessera_from(k)),
                |v: &RawBytesULE<4>| u32::from_unaligned(*v).to_unaligned(),
                |v: &RawBytesULE<4>| v.0.to_vec(),
                |v: &u32| v.to_le_bytes().to_vec(),
                hint,
            );
        }
        _ => {
            let map = TesseraMap::<Color, [u8]>::parse_byte_slices(keys, values);
            let expected = keys.iter().all(|&b| b <= r::COLOR_MAX)
                && keys.windows(2).all(|w| w[0] < w[1])
                && r::split(values).map(|v| v.len()) == Some(keys.len());
            assert_agrees("TesseraMap<Color, [u8]>", map.is_ok(), expected, input);
            let Ok(map) = map else { return false };
            check_map(
                keys,
                values,
                &map,
                |k: &ColorULE| Color::from_unaligned(*k).to_unaligned(),
                |v: &[u8]| v.to_vec(),
                |v: &[u8]| v.to_vec(),
                |v: &Box<[u8]>| v.to_vec(),
                hint,
            );
        }
    }
    true
}

/// The keys parsed and are strictly increasing in the user type's order.
fn sorted_unique<T: Ord, E>(keys: &Result<Vec<T>, E>) -> bool {
    keys.as_ref()
        .is_ok_and(|k| k.windows(2).all(|w| w[0] < w[1]))
}

fn record_again(r: &Record) -> Record {
    // Decoded field by field into plain values and built again from them.
    let (id, letter, flag, tag, pair) = (
        u16::from_le_bytes(r.id.0),
        r.letter.to_char(),
        r.flag,
        r.tag,
        r.pair,
    );
    Record {
        id: RawBytesULE(id.to_le_bytes()),
        letter: CharULE::from_aligned(letter),
        flag,
        tag,
        pair,
    }
}

/// `#[derive(ULE)]` types: `Record` and `Letter` slices of the same bytes,
/// and `VarTessera<[Record]>`.
pub fn derive_ule(input: &[u8]) -> bool {
    let records = Record::parse_byte_slice(input);
    let expected = r::chunks(input, r::RECORD_SIZE, r::record);
    assert_agrees("[Record]", records.is_ok(), expected, input);
    let letters = Letter::parse_byte_slice(input);
    assert_agrees(
        "[Letter]",
        letters.is_ok(),
        r::chunks(input, 3, r::char3),
        input,
    );
    let lists = VarTessera::<[Record]>::parse_byte_slice(input);
    let expected_lists =
        r::split(input).is_some_and(|l| l.iter().all(|s| r::chunks(s, r::RECORD_SIZE, r::record)));
    assert_agrees("VarTessera<[Record]>", lists.is_ok(), expected_lists, input);

    if let Ok(records) = records {
        assert_eq!(records.len() * r::RECORD_SIZE, input.len());
        assert_within(input, Record::as_byte_slice(records));
        let again: Vec<Record> = records.iter().map(record_again).collect();
        assert_eq!(Record::as_byte_slice(&again), input, "Records re-encoded");
        let slice = <[Record] as VarULE>::parse_byte_slice(input).expect("[Record] as VarULE");
        check_var_value(input, slice);
    }
    if let Ok(letters) = letters {
        let again: Vec<Letter> = letters
            .iter()
            .map(|l| Letter(CharULE::from_aligned(l.0.to_char())))
            .collect();
        assert_eq!(Letter::as_byte_slice(&again), input, "Letters re-encoded");
    }
    if let Ok(lists) = &lists {
        check_var_container(input, lists, input.len());
        let again: Vec<Vec<Record>> = lists
            .iter()
            .map(|l| l.iter().map(record_again).collect())
            .collect();
        let again = VarTessera::<[Record]>::from(&again[..]);
        assert_eq!(again.as_bytes(), input, "Record lists re-encoded");
    }
    records.is_ok() || letters.is_ok() || lists.is_ok()
}

/// The bytes of an `Entry` built from its decoded fields.
fn entry_bytes(e: &Entry) -> Vec<u8> {
    let id = u32::from_le_bytes(e.id.0);
    let mut bytes = id.to_le_bytes().to_vec();
    bytes.extend([e.level, u8::from(e.active)]);
    bytes.extend(&(e.initial.to_char() as u32).to_le_bytes()[..3]);
    bytes.extend(e.name.as_bytes());
    bytes
}

/// `#[derive(VarULE)]`: `VarTessera<Entry>`, rebuilt from the decoded
/// fields of every entry.
pub fn derive_varule(input: &[u8]) -> bool {
    let parsed = VarTessera::<Entry>::parse_byte_slice(input);
    let expected = r::split(input).is_some_and(|e| e.iter().all(|x| r::entry(x)));
    assert_agrees("VarTessera<Entry>", parsed.is_ok(), expected, input);
    let Ok(parsed) = parsed else { return false };
    let built: Vec<Vec<u8>> = parsed.iter().map(entry_bytes).collect();
    let boxes: Vec<Box<Entry>> = built
        .iter()
        .map(|b| {
            Entry::parse_byte_slice(b)
                .expect("an Entry built from fields")
                .to_boxed()
        })
        .collect();
    for (element, bytes) in parsed.iter().zip(&built) {
        assert_eq!(element.as_byte_slice(), &bytes[..], "an Entry re-encoded");
        check_var_value(input, element);
        assert_within(element.as_byte_slice(), element.name.as_bytes());
    }
    let again = VarTessera::<Entry>::from(&boxes[..]);
    assert_eq!(again.as_bytes(), input, "Entries re-encoded");
    // `Entry` has no Debug; the container checks need one, so they run on
    // the same bytes read as lists of byte strings.
    let as_bytes = VarTessera::<[u8]>::parse_byte_slice(input).expect("lists of bytes");
    check_var_container(input, &as_bytes, input.len());
    true
}

/// `#[derive(VarULE)]` values on their own: `Series`, `Name` and `Entry`
/// read from the same bytes.
pub fn derive_varule_single(input: &[u8]) -> bool {
    let series = Series::parse_byte_slice(input);
    assert_agrees("Series", series.is_ok(), r::series(input), input);
    let name = Name::parse_byte_slice(input);
    assert_agrees("Name", name.is_ok(), r::utf8(input), input);
    let entry = Entry::parse_byte_slice(input);
    assert_agrees("Entry", entry.is_ok(), r::entry(input), input);
    if let Ok(series) = series {
        check_var_value(input, series);
        // The tail's metadata is its element count.
        assert_eq!(series.1.len(), (input.len() - 1) / 2, "Series tail length");
        let mut bytes = vec![series.0];
        for v in &series.1 {
            bytes.extend(u16::from_le_bytes(v.0).to_le_bytes());
        }
        assert_eq!(bytes, input, "Series re-encoded");
    }
    if let Ok(name) = name {
        check_var_value(input, name);
        assert_eq!(name.0.as_bytes(), input);
    }
    if let Ok(entry) = entry {
        check_var_value(input, entry);
        assert_eq!(entry_bytes(entry), input, "Entry re-encoded");
    }
    series.is_ok() || name.is_ok() || entry.is_ok()
}

/// `Tessera<Slot>`: the companions of `Option` and tuples, against their
/// reference, and every accepted element re-encoded.
pub fn fixed_options(input: &[u8]) -> bool {
    let parsed = Tessera::<Slot>::parse_byte_slice(input);
    let expected = r::chunks(input, r::SLOT_SIZE, r::slot);
    assert_agrees("Tessera<Slot>", parsed.is_ok(), expected, input);
    let Ok(parsed) = parsed else { return false };
    check_fixed_container(input, &parsed, input.len());
    true
}
