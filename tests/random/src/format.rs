//! The byte formats as the runtime documents them, written out here without
//! its code: the model that generated validation is compared with.

/// The parts of an index-and-data encoding (the layout of `VarTesseraSlice`
/// and of the multi-field tail): a `u32` count, `count` `u32` start offsets
/// relative to the data (the first 0, non-decreasing, none past the end),
/// then the data. No bytes is the empty sequence; a count of 0 is invalid.
pub fn split_index(bytes: &[u8]) -> Option<Vec<&[u8]>> {
    if bytes.is_empty() {
        return Some(Vec::new());
    }
    let word = |i: usize| -> Option<usize> {
        let b = bytes.get(i..i.checked_add(4)?)?;
        Some(u32::from_le_bytes([b[0], b[1], b[2], b[3]]) as usize)
    };
    let count = word(0)?;
    if count == 0 {
        return None;
    }
    let data_start = count.checked_mul(4)?.checked_add(4)?;
    if data_start > bytes.len() {
        return None;
    }
    let data = &bytes[data_start..];
    let mut starts = Vec::with_capacity(count);
    for i in 0..count {
        starts.push(word(4 + 4 * i)?);
    }
    if starts[0] != 0 {
        return None;
    }
    let mut parts = Vec::with_capacity(count);
    for i in 0..count {
        let start = starts[i];
        let end = if i + 1 < count {
            starts[i + 1]
        } else {
            data.len()
        };
        if start > end || end > data.len() {
            return None;
        }
        parts.push(&data[start..end]);
    }
    Some(parts)
}

/// Appends the index-and-data encoding of `parts` to `out`.
pub fn encode_index(parts: &[Vec<u8>], out: &mut Vec<u8>) {
    if parts.is_empty() {
        return;
    }
    out.extend_from_slice(&(parts.len() as u32).to_le_bytes());
    let mut start = 0usize;
    for part in parts {
        out.extend_from_slice(&(start as u32).to_le_bytes());
        start += part.len();
    }
    for part in parts {
        out.extend_from_slice(part);
    }
}

pub fn str_ok(bytes: &[u8]) -> bool {
    std::str::from_utf8(bytes).is_ok()
}

/// A `char` is 3 little-endian bytes of a Unicode scalar value.
pub fn char_ok(bytes: &[u8]) -> bool {
    char::from_u32(u32::from_le_bytes([bytes[0], bytes[1], bytes[2], 0])).is_some()
}

pub fn push_char(out: &mut Vec<u8>, c: char) {
    out.extend_from_slice(&(c as u32).to_le_bytes()[..3]);
}

/// Whether `bytes` is a whole number of `size`-byte values, each valid.
pub fn all_chunks(bytes: &[u8], size: usize, valid: impl Fn(&[u8]) -> bool) -> bool {
    if size == 0 {
        return bytes.is_empty();
    }
    bytes.len().is_multiple_of(size) && bytes.chunks_exact(size).all(valid)
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn index_encoding_reads_back_and_refuses_bad_headers() {
        let parts = vec![b"ab".to_vec(), Vec::new(), b"c".to_vec()];
        let mut out = Vec::new();
        encode_index(&parts, &mut out);
        assert_eq!(
            out,
            [3, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, b'a', b'b', b'c']
        );
        let read: Vec<Vec<u8>> = split_index(&out)
            .unwrap()
            .into_iter()
            .map(<[u8]>::to_vec)
            .collect();
        assert_eq!(read, parts);

        let bad: [&[u8]; 5] = [
            &[0, 0, 0, 0],                         // count 0
            &[1, 0, 0],                            // short count
            &[2, 0, 0, 0, 0, 0, 0, 0],             // offsets missing
            &[1, 0, 0, 0, 1, 0, 0, 0, b'x'],       // first offset not 0
            &[2, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0], // offset past the end
        ];
        for bytes in bad {
            assert_eq!(split_index(bytes), None, "{bytes:?}");
        }
        assert_eq!(split_index(&[]), Some(Vec::new()));
    }
}
