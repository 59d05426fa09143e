//! The Rust examples of the repository's README, run as doctests.

#[cfg(doctest)]
#[doc = include_str!("../../../README.md")]
pub struct ReadmeExamples;
