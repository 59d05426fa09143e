// An enum's companion holds the enum itself: even the module that defines
// it cannot fill it with a byte that is no variant.
use tessera::make_ule;

#[make_ule(LevelULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
#[repr(u8)]
enum Level {
    Low = 0,
    High = 1,
}

fn main() {
    let _ = LevelULE(Level::High);
    let _ = LevelULE(7);
}
