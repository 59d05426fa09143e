// Macros inside nested inline modules and by absolute path, and an attribute
// macro whose re-emitted item carries a derive that is then expanded too.
pub mod outer {
    #[::tessera::make_ule(CodeULE)]
    #[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord, tessera::ule::ULE)]
    #[repr(C, packed)]
    pub struct Code {
        major: u8,
        minor: u8,
    }

    mod inner {
        #![allow(dead_code)]

        #[derive(::tessera::ule::VarULE)]
        #[repr(transparent)]
        struct Text(str);

        fn untouched() -> u8 {
            1
        }
    }
}

const AFTER: u8 = 0;
