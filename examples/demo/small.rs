// The smallest record type of the demo, in its own file so that `make demo`
// can show what `#[make_ule]` turns it into:
//
//     tessera-expand examples/demo/small.rs
//
// `#[make_ule]` on a dataless `#[repr(u8)]` enum writes `KindULE`, one byte
// that refuses every value but 0, 1 and 2, and the conversions between them.

use tessera::make_ule;

#[make_ule(KindULE)]
#[repr(u8)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub enum Kind {
    Sensor = 0,
    Actuator = 1,
    Gateway = 2,
}
