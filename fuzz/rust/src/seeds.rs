//! Valid encodings for every target, made with the public API, as the seed
//! corpus (`fuzz_runtime_seeds` writes them; `fuzz/corpus/fuzz_runtime`).

use std::borrow::Cow;

use tessera::maps::TesseraMap;
use tessera::ule::{encode_varule_to_box, AsULE, CharULE, RawBytesULE, VarULE, ULE};
use tessera::{Tessera, VarTessera, VarTesseraSlice};

use crate::selector;
use crate::types::*;

fn strs(items: &[&str]) -> VarTessera<'static, str> {
    VarTessera::from(items)
}

fn doc(id: u32, title: &'static str, names: &[&str], pages: &[u32]) -> Doc<'static> {
    Doc {
        id,
        title: Cow::Borrowed(title),
        names: strs(names),
        pages: Tessera::from(pages),
    }
}

fn bar(code: i16, label: &'static str, bytes: &'static [u8]) -> Bar<'static> {
    let label = Cow::Borrowed(label);
    Bar { code, label, bytes }
}

fn outer(flag: bool, initial: char, bar: Bar<'static>) -> Outer<'static> {
    Outer { flag, initial, bar }
}

fn deep(shade: Shade, outer: Outer<'static>, note: &'static str) -> Deep<'static> {
    let note = Cow::Borrowed(note);
    Deep { shade, outer, note }
}

fn glyph(code: char, weight: i16, visible: bool, color: Color, serial: u32) -> Glyph {
    Glyph {
        code,
        weight,
        visible,
        color,
        serial,
    }
}

fn styled(glyph: Glyph, shade: Shade, scale: f32, id: u64) -> Styled {
    let point = Point {
        x: -(id as i32),
        y: glyph.weight,
    };
    Styled {
        glyph,
        shade,
        point,
        pair: [glyph.code, 'é'],
        flags: [true, false, glyph.visible],
        scale,
        id,
    }
}

fn record(id: u16, letter: char, flag: bool, tag: u8, pair: [bool; 2]) -> Record {
    Record {
        id: RawBytesULE(id.to_le_bytes()),
        letter: CharULE::from_aligned(letter),
        flag,
        tag,
        pair,
    }
}

fn entry(id: u32, level: u8, active: bool, initial: char, name: &str) -> Vec<u8> {
    let mut bytes = id.to_le_bytes().to_vec();
    bytes.extend([level, u8::from(active)]);
    bytes.extend(&(initial as u32).to_le_bytes()[..3]);
    bytes.extend(name.as_bytes());
    bytes
}

fn var_bytes<T: VarULE + ?Sized>(value: &T) -> Vec<u8> {
    value.as_byte_slice().to_vec()
}

/// The map target's input: kind, split position, keys, values.
fn map_input(kind: u8, keys: &[u8], values: &[u8]) -> Vec<u8> {
    let at = u16::try_from(keys.len()).expect("small seed");
    let mut bytes = vec![kind];
    bytes.extend(at.to_le_bytes());
    bytes.extend(keys);
    bytes.extend(values);
    bytes
}

/// Every seed, as (file name, input with its selector byte).
pub fn all() -> Vec<(String, Vec<u8>)> {
    let mut seeds: Vec<(&str, Vec<u8>)> = Vec::new();

    let lists: [&[&[&str]]; 3] = [&[&["tile", "", "grout ✓"], &[], &["a"]], &[&["🦀"]], &[]];
    for list in lists {
        let encoded: Vec<VarTessera<str>> = list.iter().map(|l| strs(l)).collect();
        let outer = VarTessera::<VarTesseraSlice<str>>::from(&encoded[..]);
        seeds.push(("var_str_lists", outer.into_bytes()));
    }

    let numbers: [&[Vec<u16>]; 2] = [&[vec![1, 2, 0xFFFF], vec![], vec![0x0102]], &[vec![7]]];
    for list in numbers {
        let encoded = VarTessera::<tessera::TesseraSlice<u16>>::from(list);
        seeds.push(("var_u16_lists", encoded.into_bytes()));
    }

    let docs = [
        doc(7, "ab", &["x", "é"], &[1, 0x0203_0405]),
        doc(u32::MAX, "", &[], &[]),
        doc(0, "title ✓", &[""], &[u32::MAX]),
    ];
    seeds.push((
        "var_docs",
        VarTessera::<DocULE>::from(&docs[..]).into_bytes(),
    ));
    seeds.push((
        "var_docs",
        VarTessera::<DocULE>::from(&docs[1..2]).into_bytes(),
    ));

    let mixed = [
        Mixed {
            flag: true,
            name: Cow::Borrowed("mixed"),
            initial: '🦀',
            data: Cow::Borrowed(b"\x00\xFF"),
            shade: Shade::Dark,
            tags: strs(&["x", "yz"]),
            point: Point { x: -1, y: 300 },
            nums: Tessera::from(&[1u16, 0x0203][..]),
            level: i64::MIN,
            note: "note",
        },
        Mixed {
            flag: false,
            name: Cow::Borrowed(""),
            initial: '\0',
            data: Cow::Borrowed(b""),
            shade: Shade::Light,
            tags: strs(&[]),
            point: Point { x: 0, y: 0 },
            nums: Tessera::new(),
            level: 0,
            note: "",
        },
    ];
    for value in &mixed {
        seeds.push((
            "mixed",
            var_bytes(&*encode_varule_to_box::<_, MixedULE>(value)),
        ));
    }

    let outers = [
        outer(true, 'é', bar(-3, "label", b"\x01\x02")),
        outer(false, 'a', bar(0, "", b"")),
    ];
    for value in &outers {
        seeds.push((
            "nested",
            var_bytes(&*encode_varule_to_box::<_, OuterULE>(value)),
        ));
    }

    let deeps = [
        deep(Shade::Dark, outers[0].clone(), "deep ✓"),
        deep(Shade::Light, outers[1].clone(), ""),
    ];
    for value in &deeps {
        seeds.push((
            "deep",
            var_bytes(&*encode_varule_to_box::<_, DeepULE>(value)),
        ));
    }
    seeds.push((
        "var_deep",
        VarTessera::<DeepULE>::from(&deeps[..]).into_bytes(),
    ));

    let glyphs = [
        glyph('a', -1, true, Color::Blue, 1),
        glyph('b', 256, false, Color::Clear, u32::MAX),
        glyph('\u{10FFFF}', i16::MIN, true, Color::Red, 0),
    ];
    let styles: Tessera<Styled> = [
        styled(glyphs[0], Shade::Dark, 1.5, 1),
        styled(
            glyphs[1],
            Shade::Light,
            f32::from_bits(0x7FC0_0001),
            u64::MAX,
        ),
    ]
    .into_iter()
    .collect();
    seeds.push(("fixed_styled", styles.as_bytes().to_vec()));

    let colors: Tessera<Color> = [Color::Red, Color::Green, Color::Blue, Color::Clear]
        .into_iter()
        .collect();
    seeds.push(("fixed_enums", colors.as_bytes().to_vec()));
    let glyph_list: Tessera<Glyph> = glyphs.into_iter().collect();
    seeds.push(("fixed_enums", glyph_list.as_bytes().to_vec()));
    let slots: Tessera<Slot> = [
        (None, None, (false, 0)),
        (Some(Color::Clear), Some('\u{10FFFF}'), (true, u16::MAX)),
        (Some(Color::Red), None, (false, 0x0102)),
    ]
    .into_iter()
    .collect();
    seeds.push(("fixed_options", slots.as_bytes().to_vec()));

    let mut by_glyph: TesseraMap<Glyph, str> = TesseraMap::new();
    for (g, text) in glyphs.iter().zip(["one", "", "three"]) {
        by_glyph.insert(&g.to_unaligned(), text);
    }
    let (k, v) = by_glyph.as_byte_slices();
    seeds.push(("map", map_input(0, k, v)));

    let mut measures: TesseraMap<str, MeasureULE> = TesseraMap::new();
    for (name, value, unit) in [("speed", 1.5f32, "m/s"), ("drag", f32::NAN, "")] {
        let unit = Cow::Borrowed(unit);
        measures.insert(name, &encode_varule_to_box(&Measure { value, unit }));
    }
    let (k, v) = measures.as_byte_slices();
    seeds.push(("map", map_input(1, k, v)));

    let mut tags: TesseraMap<TagULE, u32> = TesseraMap::new();
    for (weight, tag, value) in [(1, "b", 10u32), (-1, "z", 20), (1, "a", 30)] {
        let key = encode_varule_to_box::<_, TagULE>(&Tag { weight, tag });
        tags.insert(&key, &value.to_unaligned());
    }
    let (k, v) = tags.as_byte_slices();
    seeds.push(("map", map_input(2, k, v)));

    let mut by_color: TesseraMap<Color, [u8]> = TesseraMap::new();
    for (color, bytes) in [
        (Color::Blue, &b"\x02"[..]),
        (Color::Red, b""),
        (Color::Clear, b"abc"),
    ] {
        by_color.insert(&color.to_unaligned(), bytes);
    }
    let (k, v) = by_color.as_byte_slices();
    seeds.push(("map", map_input(3, k, v)));

    let records = [
        record(0x1234, 'a', true, 7, [false, true]),
        record(0, '\u{10FFFF}', false, 255, [true, true]),
    ];
    seeds.push(("derive_ule", Record::as_byte_slice(&records).to_vec()));
    let lists =
        VarTessera::<[Record]>::from(&[records.to_vec(), vec![], records[1..].to_vec()][..]);
    seeds.push(("derive_ule", lists.into_bytes()));

    let entries = [
        entry(0x0102_0304, 7, true, 'a', "tile"),
        entry(0, 0, false, '\u{10FFFF}', ""),
        entry(u32::MAX, 255, true, 'é', "grout ✓"),
    ];
    let boxes: Vec<Box<Entry>> = entries
        .iter()
        .map(|b| {
            Entry::parse_byte_slice(b)
                .expect("a valid Entry")
                .to_boxed()
        })
        .collect();
    seeds.push((
        "derive_varule",
        VarTessera::<Entry>::from(&boxes[..]).into_bytes(),
    ));

    seeds.push(("derive_varule_single", entries[2].clone()));
    seeds.push(("derive_varule_single", vec![9, 0xCD, 0xAB, 0x00, 0x00]));

    // Numbered per target, with the target's selector byte in front.
    let mut count = std::collections::HashMap::<&str, usize>::new();
    seeds
        .into_iter()
        .map(|(target, bytes)| {
            let n = count.entry(target).or_default();
            *n += 1;
            let mut input = vec![selector(target)];
            input.extend(bytes);
            (format!("{target}-{n}"), input)
        })
        .collect()
}
