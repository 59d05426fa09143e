//! serde support.
