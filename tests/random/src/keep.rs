//! Values that borrowed fields (`&'a str`, `&'a [T]`) point into. They are
//! kept alive, and reachable, until the process ends, so leak checkers do
//! not count them.

use std::any::Any;
use std::sync::Mutex;

static KEPT: Mutex<Vec<&'static (dyn Any + Send + Sync)>> = Mutex::new(Vec::new());

pub fn keep_slice<T: Any + Send + Sync>(values: Vec<T>) -> &'static [T] {
    let kept: &'static [T] = Box::leak(values.into_boxed_slice());
    KEPT.lock()
        .unwrap_or_else(|e| e.into_inner())
        .push(Box::leak(Box::new(kept)));
    kept
}

pub fn keep_str(text: String) -> &'static str {
    let kept: &'static str = Box::leak(text.into_boxed_str());
    KEPT.lock()
        .unwrap_or_else(|e| e.into_inner())
        .push(Box::leak(Box::new(kept)));
    kept
}
