//! Random values for the generated types, drawn from a seed. Edge values
//! (zero, extremes, surrogate neighbours, multi-byte characters) come up far
//! more often than uniform drawing would give them.

/// SplitMix64, the same generator the build script draws types with.
pub struct Rng(u64);

macro_rules! int_methods {
    ($($name:ident: $t:ty),*) => {$(
        pub fn $name(&mut self) -> $t {
            match self.below(10) {
                0 => 0,
                1 => <$t>::MAX,
                2 => <$t>::MIN,
                3 => 1,
                _ => {
                    let wide = (u128::from(self.next_u64()) << 64) | u128::from(self.next_u64());
                    wide as $t
                }
            }
        }
    )*};
}

impl Rng {
    pub fn new(seed: u64) -> Self {
        Rng(seed)
    }

    pub fn next_u64(&mut self) -> u64 {
        self.0 = self.0.wrapping_add(0x9E37_79B9_7F4A_7C15);
        let mut z = self.0;
        z = (z ^ (z >> 30)).wrapping_mul(0xBF58_476D_1CE4_E5B9);
        z = (z ^ (z >> 27)).wrapping_mul(0x94D0_49BB_1331_11EB);
        z ^ (z >> 31)
    }

    /// A number in `0..n`; `n` must not be 0.
    pub fn below(&mut self, n: usize) -> usize {
        (self.next_u64() % n as u64) as usize
    }

    /// A length for a variable-size value: mostly short, sometimes empty.
    pub fn count(&mut self) -> usize {
        match self.below(8) {
            0 => 0,
            1 => 1,
            2 => self.below(12),
            _ => self.below(5),
        }
    }

    int_methods!(u8: u8, i8: i8, u16: u16, i16: i16, u32: u32, i32: i32, u64: u64, i64: i64, u128: u128, i128: i128);

    pub fn bool(&mut self) -> bool {
        self.next_u64() & 1 == 1
    }

    pub fn bytes<const N: usize>(&mut self) -> [u8; N] {
        core::array::from_fn(|_| self.u8())
    }

    pub fn char(&mut self) -> char {
        const EDGES: [char; 10] = [
            '\0',
            'a',
            'Z',
            '\u{7F}',
            '\u{80}',
            'é',
            '\u{D7FF}',
            '\u{E000}',
            '\u{FFFF}',
            '\u{10FFFF}',
        ];
        if self.below(3) == 0 {
            return EDGES[self.below(EDGES.len())];
        }
        loop {
            if let Some(c) = char::from_u32((self.next_u64() % 0x11_0000) as u32) {
                return c;
            }
        }
    }

    /// A finite float, so that it compares equal to itself and survives JSON.
    pub fn f32(&mut self) -> f32 {
        let x = f32::from_bits(self.next_u64() as u32);
        if x.is_finite() {
            x
        } else {
            -0.0
        }
    }

    pub fn f64(&mut self) -> f64 {
        let x = f64::from_bits(self.next_u64());
        if x.is_finite() {
            x
        } else {
            1.5
        }
    }

    pub fn string(&mut self) -> String {
        const PIECES: [&str; 10] = [
            "a",
            "tile",
            "Z",
            "0",
            "\0",
            "é",
            "✓",
            "🦀",
            "\u{10FFFF}",
            " ",
        ];
        let n = self.count();
        (0..n)
            .map(|_| {
                if self.below(4) == 0 {
                    self.char().to_string()
                } else {
                    PIECES[self.below(PIECES.len())].to_string()
                }
            })
            .collect()
    }

    pub fn byte_vec(&mut self) -> Vec<u8> {
        let n = self.count();
        (0..n).map(|_| self.u8()).collect()
    }
}
