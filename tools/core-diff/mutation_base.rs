/// A packed record.
#[repr(C, packed)]
#[derive(Copy, Clone, ULE)]
pub struct Foo<'a, T: ?Sized + 'static, const N: usize = 3> where T: Into<Vec<u8>> {
    pub a: &'a [u8; N], //! odd but legal here
    b: r#type::Inner<<T as Tr>::X>,
    c: fn(&'a str) -> Result<(), Box<dyn Error + 'a>>,
}
impl<'de> Visitor<'de> for V { fn f(&self) -> bool { let s = r##"a"#b"##; x >>= 1; y..=z; 'l: loop { break 'l; } b'\'' == b"\n"[0] } }
