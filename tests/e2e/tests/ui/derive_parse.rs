// Syntax rustc parses but the derive does not accept reaches the user as the
// parser's error at the offending token.
use tessera::ule::ULE;

#[derive(ULE, Clone, Copy)]
#[repr(u8)]
enum VariantVisibility {
    pub A,
}

fn main() {}
