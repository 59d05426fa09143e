//! Counts of what was checked, and the faults found, with enough context to
//! reproduce each one.

use std::fmt::Write;

/// Faults kept with their full text; later ones are only counted.
const KEPT_FAULTS: usize = 40;

#[derive(Default)]
pub struct Report {
    pub types: usize,
    pub values: usize,
    pub checks: usize,
    pub mutations: usize,
    /// Mutated bytes that validation refused and the model calls invalid.
    pub refused_invalid: usize,
    /// Mutated bytes that validation accepted and the model calls valid.
    pub accepted_valid: usize,
    /// Mutated bytes accepted although the model calls them invalid, or
    /// accepted and decoded to a value that encodes to other bytes.
    pub accepted_invalid: usize,
    /// Mutated bytes refused although the model calls them valid.
    pub refused_valid: usize,
    pub panics: usize,
    pub faults: usize,
    current: String,
    texts: Vec<String>,
}

impl Report {
    /// Starts the checks of one type.
    pub fn begin(&mut self, name: &str) {
        self.types += 1;
        self.current = name.to_string();
    }

    pub fn check(&mut self, ok: bool, what: impl FnOnce() -> String) {
        self.checks += 1;
        if !ok {
            self.fault(what());
        }
    }

    pub fn fault(&mut self, text: String) {
        self.faults += 1;
        if self.texts.len() < KEPT_FAULTS {
            self.texts.push(format!("{}: {}", self.current, text));
        }
    }

    pub fn summary(&self) -> String {
        let mut s = String::new();
        let _ = writeln!(s, "random types checked:      {}", self.types);
        let _ = writeln!(s, "random values checked:     {}", self.values);
        let _ = writeln!(s, "value checks:              {}", self.checks);
        let _ = writeln!(s, "mutations tried:           {}", self.mutations);
        let _ = writeln!(s, "  refused (invalid):       {}", self.refused_invalid);
        let _ = writeln!(s, "  accepted (valid):        {}", self.accepted_valid);
        let _ = writeln!(s, "  accepted invalid values: {}", self.accepted_invalid);
        let _ = writeln!(s, "  refused valid values:    {}", self.refused_valid);
        let _ = writeln!(s, "  panics:                  {}", self.panics);
        let _ = writeln!(s, "faults:                    {}", self.faults);
        for text in &self.texts {
            let _ = writeln!(s, "  - {text}");
        }
        if self.faults > self.texts.len() {
            let _ = writeln!(s, "  ... and {} more", self.faults - self.texts.len());
        }
        s
    }
}
