//! Deterministic sample data: the same records on every run.

use std::borrow::Cow;

use tessera::VarTessera;

use crate::records::{Device, Kind, Note, Reading};

/// A small xorshift generator; good enough to vary sample data.
pub struct Rng(u64);

impl Rng {
    pub fn new(seed: u64) -> Rng {
        Rng(seed.max(1))
    }

    pub fn next(&mut self) -> u64 {
        self.0 ^= self.0 << 13;
        self.0 ^= self.0 >> 7;
        self.0 ^= self.0 << 17;
        self.0
    }

    /// A number in `0..n`.
    pub fn below(&mut self, n: u64) -> u64 {
        self.next() % n
    }
}

const TAGS: [&str; 8] = [
    "north", "south", "roof", "basement", "battery", "mains", "critical", "v2",
];
const NOTES: [&str; 5] = [
    "battery low",
    "reading out of range",
    "firmware updated",
    "lost contact for 10 minutes",
    "calibrated on site",
];

pub fn kind_of(id: u32) -> Kind {
    match id % 3 {
        0 => Kind::Sensor,
        1 => Kind::Actuator,
        _ => Kind::Gateway,
    }
}

/// Device names are unique: the id is part of them.
pub fn device_name(id: u32) -> String {
    let stem = match kind_of(id) {
        Kind::Sensor => "probe",
        Kind::Actuator => "valve",
        Kind::Gateway => "hub",
    };
    format!("{stem}-{id:04}")
}

pub fn devices(count: u32, rng: &mut Rng) -> Vec<Device<'static>> {
    (0..count)
        .map(|id| {
            let tag_count = rng.below(4) as usize;
            let tags: VarTessera<str> = (0..tag_count)
                .map(|_| TAGS[rng.below(TAGS.len() as u64) as usize])
                .collect();
            let payload: Vec<u8> = (0..rng.below(17)).map(|_| rng.next() as u8).collect();
            Device {
                id,
                kind: kind_of(id),
                name: Cow::Owned(device_name(id)),
                tags,
                payload: Cow::Owned(payload),
            }
        })
        .collect()
}

/// Readings in time order, each from a random device.
pub fn readings(count: u32, devices: u32, rng: &mut Rng) -> Vec<Reading> {
    let mut time = 0;
    (0..count)
        .map(|_| {
            time += 1 + rng.below(30);
            let device = rng.below(u64::from(devices)) as u32;
            Reading {
                device,
                kind: kind_of(device),
                time,
                value: rng.below(200_000) as i32 - 100_000,
            }
        })
        .collect()
}

pub fn notes(count: u32, devices: u32, rng: &mut Rng) -> Vec<Box<Note>> {
    (0..count)
        .map(|i| {
            let device = rng.below(u64::from(devices)) as u32;
            let text = format!("#{i}: {}", NOTES[rng.below(NOTES.len() as u64) as usize]);
            Note::encode(device, rng.below(2) == 1, &text)
        })
        .collect()
}
