//! Support for the generated randomized checks: a seeded value source, an
//! independent model of the byte formats, the mutation driver that compares
//! what generated validation accepts with what the model says is valid, and
//! the checks each kind of generated type goes through.

pub mod fixed;
pub mod format;
pub mod keep;
pub mod map;
pub mod mutate;
pub mod report;
pub mod rng;
pub mod var;

pub use format::{all_chunks, char_ok, encode_index, push_char, split_index, str_ok};
pub use keep::{keep_slice, keep_str};
pub use report::Report;
pub use rng::Rng;

use std::collections::hash_map::DefaultHasher;
use std::hash::{Hash, Hasher};

/// What hashing `value` gives.
pub(crate) fn hash_of<T: Hash + ?Sized>(value: &T) -> u64 {
    let mut hasher = DefaultHasher::new();
    value.hash(&mut hasher);
    hasher.finish()
}

/// What hashing exactly these bytes gives, as a byte-hashing `Hash` does.
pub(crate) fn hash_of_bytes(bytes: &[u8]) -> u64 {
    let mut hasher = DefaultHasher::new();
    hasher.write(bytes);
    hasher.finish()
}
