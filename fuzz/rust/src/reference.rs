//! Plain re-statements of the documented byte formats, written without the
//! runtime, so that the fuzz targets can check that the runtime accepts
//! exactly the inputs these accept (refusals included), not just that what it
//! accepts round-trips.

/// Splits an encoding of the indexed layout (`count | offsets | data`) into
/// its elements, or `None` if it is not a canonical encoding: no bytes for no
/// elements, else a non-zero count, a header that fits, a first offset of 0,
/// offsets that do not decrease and none past the end of the data.
pub fn split(bytes: &[u8]) -> Option<Vec<&[u8]>> {
    if bytes.is_empty() {
        return Some(Vec::new());
    }
    let word = |at: usize| -> Option<u64> {
        let w = bytes.get(at..at + 4)?;
        Some(u64::from(u32::from_le_bytes([w[0], w[1], w[2], w[3]])))
    };
    let count = word(0)?;
    if count == 0 {
        return None;
    }
    let header = 4 + 4 * count;
    if header > bytes.len() as u64 {
        return None;
    }
    let count = count as usize;
    let data = &bytes[header as usize..];
    let offsets: Vec<u64> = (0..count).map(|i| word(4 + 4 * i)).collect::<Option<_>>()?;
    if offsets[0] != 0 {
        return None;
    }
    if offsets.windows(2).any(|w| w[1] < w[0]) || offsets.iter().any(|&o| o > data.len() as u64) {
        return None;
    }
    let ends = offsets[1..].iter().copied().chain([data.len() as u64]);
    Some(
        offsets
            .iter()
            .zip(ends)
            .map(|(&start, end)| &data[start as usize..end as usize])
            .collect(),
    )
}

/// The elements of an indexed layout that must hold exactly `n` fields.
pub fn fields(bytes: &[u8], n: usize) -> Option<Vec<&[u8]>> {
    split(bytes).filter(|f| f.len() == n)
}

pub fn utf8(bytes: &[u8]) -> bool {
    std::str::from_utf8(bytes).is_ok()
}

pub fn str_list(bytes: &[u8]) -> bool {
    split(bytes).is_some_and(|items| items.iter().all(|s| utf8(s)))
}

/// A 3-byte little-endian Unicode scalar value.
pub fn char3(b: &[u8]) -> bool {
    let v = u32::from_le_bytes([b[0], b[1], b[2], 0]);
    v <= 0x10FFFF && !(0xD800..=0xDFFF).contains(&v)
}

pub fn bool1(b: u8) -> bool {
    b <= 1
}

/// `bytes` is a whole number of `size`-byte chunks, each accepted by `ok`.
pub fn chunks(bytes: &[u8], size: usize, ok: impl Fn(&[u8]) -> bool) -> bool {
    bytes.len().is_multiple_of(size) && bytes.chunks_exact(size).all(ok)
}

pub const COLOR_MAX: u8 = 3;
pub const SHADE_MAX: u8 = 1;

/// `Glyph`: code char, weight i16, visible bool, color, serial u32.
pub const GLYPH_SIZE: usize = 11;
pub fn glyph(b: &[u8]) -> bool {
    char3(&b[0..3]) && bool1(b[5]) && b[6] <= COLOR_MAX
}

/// `Styled`: glyph, shade, point (i32, i16), [char; 2], [bool; 3], f32, u64.
pub const STYLED_SIZE: usize = 39;
pub fn styled(b: &[u8]) -> bool {
    glyph(&b[0..11])
        && b[11] <= SHADE_MAX
        && char3(&b[18..21])
        && char3(&b[21..24])
        && b[24..27].iter().all(|&x| bool1(x))
}

/// `Slot`: a tag and a colour, a tag and a char (a `None` has a zero
/// payload), a bool and a u16.
pub const SLOT_SIZE: usize = 9;
pub fn slot(b: &[u8]) -> bool {
    let option = |tag: u8, payload: &[u8], some: bool| match tag {
        0 => payload.iter().all(|&x| x == 0),
        1 => some,
        _ => false,
    };
    option(b[0], &b[1..2], b[1] <= COLOR_MAX)
        && option(b[2], &b[3..6], char3(&b[3..6]))
        && bool1(b[6])
}

/// `DocULE`: id u32, then three fields: str, list of str, u32s.
pub fn doc(b: &[u8]) -> bool {
    if b.len() < 4 {
        return false;
    }
    fields(&b[4..], 3).is_some_and(|f| utf8(f[0]) && str_list(f[1]) && f[2].len() % 4 == 0)
}

/// `MixedULE`: flag, initial, shade, point, level (19 bytes), then five
/// fields: str, bytes, list of str, u16s, str.
pub fn mixed(b: &[u8]) -> bool {
    if b.len() < 19 || !bool1(b[0]) || !char3(&b[1..4]) || b[4] > SHADE_MAX {
        return false;
    }
    fields(&b[19..], 5)
        .is_some_and(|f| utf8(f[0]) && str_list(f[2]) && f[3].len() % 2 == 0 && utf8(f[4]))
}

/// `BarULE`: code i16, then two fields: str, bytes.
pub fn bar(b: &[u8]) -> bool {
    b.len() >= 2 && fields(&b[2..], 2).is_some_and(|f| utf8(f[0]))
}

/// `OuterULE`: flag, initial, then a `BarULE` as the whole tail.
pub fn outer(b: &[u8]) -> bool {
    b.len() >= 4 && bool1(b[0]) && char3(&b[1..4]) && bar(&b[4..])
}

/// `DeepULE`: shade, then two fields: an `OuterULE` and a str.
pub fn deep(b: &[u8]) -> bool {
    !b.is_empty()
        && b[0] <= SHADE_MAX
        && fields(&b[1..], 2).is_some_and(|f| outer(f[0]) && utf8(f[1]))
}

/// `TagULE`: weight i16, then a str tail.
pub fn tag(b: &[u8]) -> bool {
    b.len() >= 2 && utf8(&b[2..])
}

/// `MeasureULE`: value f32, then a str tail.
pub fn measure(b: &[u8]) -> bool {
    b.len() >= 4 && utf8(&b[4..])
}

/// `Record` (`derive(ULE)`): id, letter, flag, tag, [bool; 2].
pub const RECORD_SIZE: usize = 9;
pub fn record(b: &[u8]) -> bool {
    char3(&b[2..5]) && bool1(b[5]) && bool1(b[7]) && bool1(b[8])
}

/// `Entry` (`derive(VarULE)`): id u32, level, active, initial, str tail.
pub fn entry(b: &[u8]) -> bool {
    b.len() >= 9 && bool1(b[5]) && char3(&b[6..9]) && utf8(&b[9..])
}

/// `Series` (`derive(VarULE)`): a byte, then 2-byte values.
pub fn series(b: &[u8]) -> bool {
    !b.is_empty() && (b.len() - 1).is_multiple_of(2)
}
