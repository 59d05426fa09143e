//! A short tour of the tessera derives.
//!
//! `#[derive(ULE)]` turns a packed struct into a type that can be read in
//! place from untrusted bytes: the generated validation accepts a byte slice
//! only when it holds whole, valid values, and refuses everything else with
//! an error instead of reading garbage.

use tessera::ule::{CharULE, RawBytesULE, ULE};

/// One row of a small table, 7 bytes with no padding.
#[derive(ULE, Clone, Copy, Debug, PartialEq)]
#[repr(C, packed)]
struct Row {
    /// A `u16`, little-endian.
    id: RawBytesULE<2>,
    /// A `char` in 3 bytes; surrogates and values above U+10FFFF are invalid.
    initial: CharULE,
    /// 0 or 1; any other byte is invalid.
    active: bool,
    level: u8,
}

const ROW_SIZE: usize = core::mem::size_of::<Row>();

fn row(id: u16, initial: char, active: bool, level: u8) -> Row {
    Row {
        id: RawBytesULE(id.to_le_bytes()),
        initial: CharULE::from_aligned(initial),
        active,
        level,
    }
}

fn describe(r: &Row) -> String {
    let Row {
        id,
        initial,
        active,
        level,
    } = *r;
    format!(
        "id {:>5}  initial {:?}  active {:<5}  level {}",
        u16::from_le_bytes(id.0),
        initial.to_char(),
        active,
        level
    )
}

fn hex(bytes: &[u8]) -> String {
    let rows: Vec<String> = bytes
        .chunks(ROW_SIZE)
        .map(|chunk| {
            chunk
                .iter()
                .map(|b| format!("{b:02x}"))
                .collect::<Vec<_>>()
                .join(" ")
        })
        .collect();
    if rows.is_empty() {
        "(no bytes)".to_string()
    } else {
        rows.join(" | ")
    }
}

fn check(label: &str, bytes: &[u8]) {
    println!("{label}");
    println!("  bytes: {}", hex(bytes));
    match Row::parse_byte_slice(bytes) {
        Ok(rows) => {
            println!("  accepted, {} row(s) read in place:", rows.len());
            for r in rows {
                println!("    {}", describe(r));
            }
        }
        Err(e) => println!("  refused: {e}"),
    }
    println!();
}

fn with_byte(bytes: &[u8], at: usize, value: u8) -> Vec<u8> {
    let mut bytes = bytes.to_vec();
    bytes[at] = value;
    bytes
}

fn main() {
    let rows = [
        row(1, 'A', true, 3),
        row(512, 'ß', false, 0),
        row(65535, '🦀', true, 255),
    ];
    let good = Row::as_byte_slice(&rows).to_vec();

    println!("#[derive(ULE)] on a {ROW_SIZE}-byte #[repr(C, packed)] struct\n");
    check("three valid rows", &good);
    check("no rows at all", &[]);
    check("the last byte cut off", &good[..good.len() - 1]);
    // The second row's `initial` starts at byte 2 of the row; 0xD800 is a surrogate.
    let mut bad_char = good.clone();
    bad_char[ROW_SIZE + 2..ROW_SIZE + 5].copy_from_slice(&[0x00, 0xD8, 0x00]);
    check("a surrogate as the second row's initial", &bad_char);
    check(
        "the third row's `active` set to 2",
        &with_byte(&good, 2 * ROW_SIZE + 5, 2),
    );
}
