//! A tour of tessera: record types declared with the four macros, a few
//! thousand records stored in zero-copy containers, written to a file, read
//! back with validation, looked up in maps, and corrupted copies refused.
//!
//! Run it with `make demo` (or `cargo run -p tessera-demo --release`).

mod records;
mod sample;
mod store;

use std::borrow::Cow;
use std::error::Error;
use std::mem::size_of;
use std::time::{Duration, Instant};
use std::{env, fs};

use tessera::maps::TesseraMap;
use tessera::ule::{AsULE, VarULE};
use tessera::{Tessera, TesseraFrom};

use records::{Device, DeviceULE, Kind, Note, Reading, ReadingULE, HEADER_SIZE};
use sample::Rng;
use store::{Store, SECTIONS};

const DEVICES: u32 = 2_000;
const READINGS: u32 = 5_000;
const NOTES: u32 = 1_000;

fn main() -> Result<(), Box<dyn Error>> {
    println!("tessera demo: records in zero-copy containers");
    println!("=============================================\n");

    // Ordinary Rust values first.
    let mut rng = Rng::new(0x5eed);
    let devices = sample::devices(DEVICES, &mut rng);
    let readings = sample::readings(READINGS, DEVICES, &mut rng);
    let notes = sample::notes(NOTES, DEVICES, &mut rng);

    // Encode them into containers and the containers into one buffer.
    let start = Instant::now();
    let bytes = build_store(&devices, &readings, &notes).to_bytes();
    let encoding = start.elapsed();
    println!(
        "Encoded {} devices, {} readings and {} notes in {}.",
        group(DEVICES as usize),
        group(READINGS as usize),
        group(NOTES as usize),
        duration(encoding)
    );

    let dir = env::temp_dir().join("tessera-demo");
    fs::create_dir_all(&dir)?;
    let path = dir.join("store.tsr");
    fs::write(&path, &bytes)?;
    println!("Wrote {} ({} bytes):\n", path.display(), group(bytes.len()));
    print_layout(&bytes);

    // Read the file back: one validation pass per container, then every
    // record is read in place from `file`.
    let file = fs::read(&path)?;
    let (store, validation) = Store::read(&file)?;
    println!("\nRead it back; validating each container took:\n");
    print_validation(&store, &validation);
    check_round_trip(&store, &devices, &readings, &notes)?;
    println!(
        "\nAll {} records read back equal the originals.",
        group((DEVICES + READINGS + NOTES) as usize)
    );

    println!("\nLookups in the maps:\n");
    for name in ["probe-0117", "valve-0142", "hub-0122", "pump-0001"] {
        print_lookup(&store, &file, name);
    }
    time_lookups(&store);

    println!("\nCorrupted copies of the file are refused:\n");
    let accepted = refuse_corruptions(&file);
    if accepted > 0 {
        return Err(format!("{accepted} corrupted copies were accepted").into());
    }
    Ok(())
}

/// Puts the records into containers. The maps are built from sorted
/// containers in one go; inserting entry by entry would rewrite them each time.
fn build_store(devices: &[Device], readings: &[Reading], notes: &[Box<Note>]) -> Store<'static> {
    let mut by_name: Vec<(&str, u32)> = devices.iter().map(|d| (&*d.name, d.id)).collect();
    by_name.sort_unstable();
    let names = TesseraMap::try_from_parts(
        by_name.iter().map(|&(name, _)| name).collect(),
        by_name.iter().map(|&(_, id)| id).collect(),
    )
    .expect("device names are unique");

    // Readings are in time order, so the last one seen for a device is its latest.
    let mut latest_by_id: Vec<Option<Reading>> = vec![None; devices.len()];
    for reading in readings {
        latest_by_id[reading.device as usize] = Some(*reading);
    }
    let (ids, latest_readings): (Tessera<u32>, Tessera<Reading>) = latest_by_id
        .iter()
        .enumerate()
        .filter_map(|(id, r)| Some((id as u32, (*r)?)))
        .unzip();
    let latest = TesseraMap::try_from_parts(ids, latest_readings).expect("ids are increasing");

    Store {
        readings: readings.iter().copied().collect(),
        // `&Device` encodes straight into the bytes of a `DeviceULE`.
        devices: devices.iter().collect(),
        notes: notes.iter().map(|note| &**note).collect(),
        names,
        latest,
    }
}

fn print_layout(bytes: &[u8]) {
    let (store, _) = Store::read(bytes).expect("a freshly written store is valid");
    let (name_keys, name_values) = store.names.as_byte_slices();
    let (latest_keys, latest_values) = store.latest.as_byte_slices();
    let rows: [(&str, &str, usize, usize); 7] = [
        (
            SECTIONS[0],
            "Tessera<Reading>",
            store.readings.len(),
            store.readings.as_bytes().len(),
        ),
        (
            SECTIONS[1],
            "VarTessera<DeviceULE>",
            store.devices.len(),
            store.devices.as_bytes().len(),
        ),
        (
            SECTIONS[2],
            "VarTessera<Note>",
            store.notes.len(),
            store.notes.as_bytes().len(),
        ),
        (
            SECTIONS[3],
            "VarTessera<str>",
            store.names.len(),
            name_keys.len(),
        ),
        (
            SECTIONS[4],
            "Tessera<u32>",
            store.names.len(),
            name_values.len(),
        ),
        (
            SECTIONS[5],
            "Tessera<u32>",
            store.latest.len(),
            latest_keys.len(),
        ),
        (
            SECTIONS[6],
            "Tessera<Reading>",
            store.latest.len(),
            latest_values.len(),
        ),
    ];
    println!(
        "  {:<16} {:<22} {:>7} {:>9}",
        "section", "container", "records", "bytes"
    );
    println!(
        "  {:<16} {:<22} {:>7} {:>9}",
        "header", "Header (derive(ULE))", 1, HEADER_SIZE
    );
    for (section, container, records, len) in rows {
        println!(
            "  {section:<16} {container:<22} {:>7} {:>9}",
            group(records),
            group(len)
        );
    }
    println!(
        "\n  A Reading is {} bytes in memory and {} as a ReadingULE (no padding);",
        size_of::<Reading>(),
        size_of::<ReadingULE>()
    );
    println!(
        "  a device takes {:.1} bytes on average, its index entry included.",
        store.devices.as_bytes().len() as f64 / store.devices.len() as f64
    );
}

fn print_validation(store: &Store, validation: &store::Validation) {
    let (name_keys, name_values) = store.names.as_byte_slices();
    let (latest_keys, latest_values) = store.latest.as_byte_slices();
    let map_bytes = name_keys.len() + name_values.len() + latest_keys.len() + latest_values.len();
    let rows = [
        (
            "readings",
            store.readings.as_bytes().len(),
            validation.readings,
        ),
        (
            "devices",
            store.devices.as_bytes().len(),
            validation.devices,
        ),
        ("notes", store.notes.as_bytes().len(), validation.notes),
        ("both maps", map_bytes, validation.maps),
    ];
    for (what, len, time) in rows {
        println!(
            "  {what:<10} {:>9} bytes in {:>9}  ({:.0} MB/s)",
            group(len),
            duration(time),
            len as f64 / time.as_secs_f64().max(1e-9) / 1e6
        );
    }
}

/// Every record decoded from the file equals the value it was made from.
fn check_round_trip(
    store: &Store,
    devices: &[Device],
    readings: &[Reading],
    notes: &[Box<Note>],
) -> Result<(), String> {
    let same_readings = store.readings.len() == readings.len()
        && store.readings.iter().zip(readings).all(|(a, b)| a == *b);
    let same_devices = store.devices.len() == devices.len()
        && store
            .devices
            .iter()
            .zip(devices)
            .all(|(a, b)| Device::tessera_from(a) == *b);
    let same_notes = store.notes.len() == notes.len()
        && store
            .notes
            .iter()
            .zip(notes)
            .all(|(a, b)| a.as_byte_slice() == b.as_byte_slice());
    if same_readings && same_devices && same_notes {
        Ok(())
    } else {
        Err("records read back differ from the originals".into())
    }
}

/// Name -> id in one map, the device record by id, its latest reading by id
/// in the other map; nothing is copied but the fixed-size fields.
fn print_lookup(store: &Store, file: &[u8], name: &str) {
    let Some(id) = store.names.get(name).copied().map(u32::from_unaligned) else {
        println!("  {name:<10}  not found\n");
        return;
    };
    let record: &DeviceULE = store
        .devices
        .get(id as usize)
        .expect("every id has a device");
    let device = Device::tessera_from(record);
    let borrowed = matches!(device.name, Cow::Borrowed(_))
        && file.as_ptr_range().contains(&device.name.as_ptr());
    let tags: Vec<&str> = device.tags.iter().collect();
    println!(
        "  {name:<10}  id {}, {:?}, tags {tags:?}, {} payload bytes",
        device.id,
        device.kind,
        device.payload.len()
    );
    println!(
        "              name borrowed from the file buffer: {}",
        if borrowed { "yes" } else { "no" }
    );
    match store.latest.get(&id.to_unaligned()) {
        // ReadingULE's Debug (from #[tessera::derive(Debug)]) prints the decoded Reading.
        Some(latest) => println!("              latest: {latest:?}"),
        None => println!("              no readings"),
    }
    let notes: Vec<&str> = store
        .notes
        .iter()
        .filter(|note| note.device() == id)
        .map(|note| &note.text)
        .collect();
    println!("              notes: {notes:?}\n");
}

fn time_lookups(store: &Store) {
    let names: Vec<String> = (0..DEVICES).map(sample::device_name).collect();
    let start = Instant::now();
    let found = names
        .iter()
        .filter(|name| store.names.get(name).is_some())
        .count();
    let elapsed = start.elapsed();
    println!(
        "  {} lookups by name found {} devices in {} ({:.0} ns each).",
        group(names.len()),
        group(found),
        duration(elapsed),
        elapsed.as_secs_f64() * 1e9 / names.len() as f64
    );
}

/// Applies each corruption to a fresh copy of `file` and reads it; returns
/// how many were (wrongly) accepted.
fn refuse_corruptions(file: &[u8]) -> usize {
    let (store, _) = Store::read(file).expect("the file is valid");
    let readings_at = HEADER_SIZE;
    let devices_at = readings_at + store.readings.as_bytes().len();
    let notes_at = devices_at + store.devices.as_bytes().len();
    let names_at = notes_at + store.notes.as_bytes().len();
    let names_end = names_at + store.names.as_byte_slices().0.len();
    let find = |from: usize, to: usize, needle: &str| -> usize {
        let at = file[from..to]
            .windows(needle.len())
            .position(|w| w == needle.as_bytes());
        from + at.expect("the sample text is in the file")
    };
    // `kind` follows the 4-byte `device` in a ReadingULE.
    let kind_of_reading = readings_at + 1234 * size_of::<ReadingULE>() + 4;
    let name_of_hub = find(devices_at, notes_at, "hub-0005");
    // `resolved` is the byte right before a note's text.
    let resolved_of_note = find(notes_at, names_at, "#17: ") - 1;
    // The second offset of the devices' index, after the 4-byte count.
    let device_offset = devices_at + 4 + 4;
    let (key_a, key_b) = (
        find(names_at, names_end, "hub-0002"),
        find(names_at, names_end, "hub-0005"),
    );

    type Corruption = Box<dyn Fn(&mut Vec<u8>)>;
    let cases: Vec<(String, Corruption)> = vec![
        (
            format!(
                "reading #1234's kind set to 7 (Kind::new_from_u8(7) is {:?})",
                Kind::new_from_u8(7)
            ),
            Box::new(move |b| b[kind_of_reading] = 7),
        ),
        (
            "0xFF (not UTF-8) in the name \"hub-0005\"".into(),
            Box::new(move |b| b[name_of_hub + 4] = 0xFF),
        ),
        (
            "note #17's resolved flag set to 2".into(),
            Box::new(move |b| b[resolved_of_note] = 2),
        ),
        (
            "a device offset in the index pointing past the end".into(),
            Box::new(move |b| {
                b[device_offset..device_offset + 4].copy_from_slice(&u32::MAX.to_le_bytes())
            }),
        ),
        (
            "names \"hub-0002\" and \"hub-0005\" swapped, so keys are unsorted".into(),
            Box::new(move |b| {
                let a: Vec<u8> = b[key_a..key_a + 8].to_vec();
                b.copy_within(key_b..key_b + 8, key_a);
                b[key_b..key_b + 8].copy_from_slice(&a);
            }),
        ),
        (
            "the last byte cut off".into(),
            Box::new(|b| b.truncate(b.len() - 1)),
        ),
    ];

    let mut accepted = 0;
    for (what, corrupt) in cases {
        let mut copy = file.to_vec();
        corrupt(&mut copy);
        println!("  {what}");
        match Store::read(&copy) {
            Err(error) => println!("    refused: {error}"),
            Ok(_) => {
                println!("    ACCEPTED, which is a bug");
                accepted += 1;
            }
        }
    }
    accepted
}

/// `12345` as `12,345`.
fn group(n: usize) -> String {
    let digits = n.to_string();
    let mut out = String::new();
    for (i, c) in digits.chars().enumerate() {
        if i > 0 && (digits.len() - i).is_multiple_of(3) {
            out.push(',');
        }
        out.push(c);
    }
    out
}

fn duration(d: Duration) -> String {
    if d < Duration::from_millis(1) {
        format!("{:.1} µs", d.as_secs_f64() * 1e6)
    } else {
        format!("{:.2} ms", d.as_secs_f64() * 1e3)
    }
}
