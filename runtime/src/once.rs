//! A value made on first use through a shared reference and kept until the
//! next change through an exclusive one: the joined bytes of a vector being
//! built, the merged containers of a map with pending entries.

use alloc::boxed::Box;
use core::marker::PhantomData;
use core::ptr;
use core::sync::atomic::{AtomicPtr, Ordering};

/// Empty, or a boxed `T`. Shared readers may race to fill it; one box wins
/// and the others are freed.
pub(crate) struct OnceBox<T> {
    cell: AtomicPtr<T>,
    // Owns a T (for drop check and auto traits: see the impls below).
    marker: PhantomData<Box<T>>,
}

// SAFETY: the cell owns its boxed T exclusively, so sending the cell sends
// the T.
unsafe impl<T: Send> Send for OnceBox<T> {}

// SAFETY: through `&OnceBox<T>` threads share `&T` (so T: Sync) and may make
// the T that another thread later drops (so T: Send), as with a lock-free
// once-cell.
unsafe impl<T: Send + Sync> Sync for OnceBox<T> {}

impl<T> OnceBox<T> {
    pub(crate) const fn new() -> OnceBox<T> {
        OnceBox {
            cell: AtomicPtr::new(ptr::null_mut()),
            marker: PhantomData,
        }
    }

    /// The value, made by `make` if the cell is empty.
    pub(crate) fn get_or_make(&self, make: impl FnOnce() -> T) -> &T {
        let mut current = self.cell.load(Ordering::Acquire);
        if current.is_null() {
            let fresh = Box::into_raw(Box::new(make()));
            match self.cell.compare_exchange(
                ptr::null_mut(),
                fresh,
                Ordering::AcqRel,
                Ordering::Acquire,
            ) {
                Ok(_) => current = fresh,
                Err(winner) => {
                    // SAFETY: `fresh` came from Box::into_raw just above and
                    // was never published, so this is its only owner.
                    drop(unsafe { Box::from_raw(fresh) });
                    current = winner;
                }
            }
        }
        // SAFETY: a non-null pointer in the cell came from Box::into_raw and
        // was published with Release (read here with Acquire); it is freed
        // only through `&mut self` (`take`, drop), which cannot happen while
        // the returned borrow of `self` lives.
        unsafe { &*current }
    }

    /// The value, leaving the cell empty.
    pub(crate) fn take(&mut self) -> Option<T> {
        let current = core::mem::replace(self.cell.get_mut(), ptr::null_mut());
        if current.is_null() {
            None
        } else {
            // SAFETY: a non-null pointer in the cell came from Box::into_raw
            // and, swapped out through `&mut self`, has no other owner.
            Some(*unsafe { Box::from_raw(current) })
        }
    }
}

impl<T> Drop for OnceBox<T> {
    fn drop(&mut self) {
        self.take();
    }
}

#[cfg(test)]
mod tests {
    use super::*;
    use alloc::vec::Vec;
    use core::sync::atomic::AtomicUsize;

    #[test]
    fn made_once_kept_until_taken() {
        let made = AtomicUsize::new(0);
        let mut cell = OnceBox::new();
        let make = || {
            made.fetch_add(1, Ordering::Relaxed);
            Vec::from([1u8, 2])
        };
        assert_eq!(cell.get_or_make(make), &[1, 2]);
        assert_eq!(cell.get_or_make(|| unreachable!()), &[1, 2]);
        assert_eq!(made.load(Ordering::Relaxed), 1);
        assert_eq!(cell.take(), Some(Vec::from([1, 2])));
        assert_eq!(cell.take(), None);
        assert_eq!(cell.get_or_make(make), &[1, 2]);
        assert_eq!(made.load(Ordering::Relaxed), 2);
    }

    #[test]
    fn racing_readers_see_one_value() {
        let cell: OnceBox<Vec<usize>> = OnceBox::new();
        let seen: Vec<usize> = std::thread::scope(|scope| {
            let cell = &cell;
            let readers: Vec<_> = (0..8)
                .map(|i| scope.spawn(move || cell.get_or_make(|| Vec::from([i])).as_ptr() as usize))
                .collect();
            readers.into_iter().map(|r| r.join().unwrap()).collect()
        });
        assert!(seen.windows(2).all(|w| w[0] == w[1]), "{seen:?}");
    }
}
