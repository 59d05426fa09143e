//! How many compiles run at once.
//!
//! Cargo's jobserver holds a token for each free job slot of the build and
//! is shared by all its jobs: a pipe or fifo on Unix, a semaphore on
//! Windows, named in `CARGO_MAKEFLAGS`. The build script runs on a token
//! cargo took for it, and so does its first compile; each further compile
//! needs a token from the jobserver, which goes back when no compile is
//! left for it. The compiles are child processes that the build script's
//! main thread starts and polls (`compile_all` in build.rs); tokens come from
//! [`Tokens::take`], which never blocks. So a jobserver that gives nothing
//! (`-j1`, a broken one) makes the build sequential but never stops it.
//! Without a usable jobserver (none, a closed one, or a platform not
//! handled here), `NUM_JOBS` compiles run at once.
//!
//! The code keeps to loops, statics and a few std types: it is compiled on
//! the critical path of every clean build, so it should compile fast.

use std::env;

/// The build script's share of the build's parallelism.
pub struct Jobs {
    /// `NUM_JOBS`: at most this many compiles at once.
    pub limit: usize,
    server: Option<sys::Client>,
}

/// The jobserver's tokens while the compiles run: the ones taken and not
/// yet given back.
pub struct Tokens<'a> {
    server: Option<&'a sys::Client>,
    held: Vec<u8>,
}

impl Jobs {
    /// Reads `NUM_JOBS` and opens the jobserver of `CARGO_MAKEFLAGS`. Call
    /// it before opening any file, so that the jobserver's descriptors are
    /// still the ones cargo passed.
    pub fn from_env() -> Jobs {
        let limit = match env::var("NUM_JOBS") {
            Ok(n) => number(&n).unwrap_or(1).max(1),
            Err(_) => 1,
        };
        let mut server = None;
        if limit > 1 {
            if let Ok(flags) = env::var("CARGO_MAKEFLAGS") {
                if let Some(auth) = auth(&flags) {
                    server = sys::Client::open(auth);
                }
            }
        }
        Jobs { limit, server }
    }

    /// Starts taking tokens for up to `wanted` compiles beside the first.
    pub fn tokens(&self, wanted: usize) -> Tokens<'_> {
        let server = self.server.as_ref().filter(|_| wanted > 0);
        if let Some(client) = server {
            client.start(wanted);
        }
        Tokens {
            server,
            held: Vec::new(),
        }
    }
}

impl Tokens<'_> {
    /// How many compiles may run now: the build script's own slot and one
    /// per token held, or `NUM_JOBS` without a jobserver.
    pub fn slots(&self, limit: usize) -> usize {
        match self.server {
            Some(_) => 1 + self.held.len(),
            None => limit,
        }
    }

    /// Takes a token if one has come, without waiting.
    pub fn take(&mut self) {
        if let Some(client) = self.server {
            if let Some(byte) = client.take() {
                self.held.push(byte);
            }
        }
    }

    /// Gives back the tokens beyond `needed` (compiles running beside the
    /// first, plus those still to start).
    pub fn keep(&mut self, needed: usize) {
        if let Some(client) = self.server {
            while self.held.len() > needed {
                if let Some(byte) = self.held.pop() {
                    client.release(byte);
                }
            }
        }
    }

    /// Stops taking tokens; those that came meanwhile are held.
    pub fn stop(&mut self) {
        if let Some(client) = self.server {
            for byte in client.stop() {
                self.held.push(byte);
            }
        }
    }
}

impl Drop for Tokens<'_> {
    fn drop(&mut self) {
        self.stop();
        self.keep(0);
    }
}

/// A decimal number, as `NUM_JOBS` and the jobserver's descriptors are.
fn number(text: &str) -> Option<usize> {
    let mut value: usize = 0;
    if text.is_empty() {
        return None;
    }
    for byte in text.bytes() {
        if !byte.is_ascii_digit() {
            return None;
        }
        value = value.checked_mul(10)?.checked_add((byte - b'0') as usize)?;
    }
    Some(value)
}

/// The value of the last `--jobserver-auth=` (or older `--jobserver-fds=`).
fn auth(makeflags: &str) -> Option<&str> {
    let mut found = None;
    for word in makeflags.split(' ') {
        for prefix in ["--jobserver-auth=", "--jobserver-fds="] {
            if word.len() > prefix.len() && word.starts_with(prefix) {
                found = Some(&word[prefix.len()..]);
            }
        }
    }
    found
}

/// A jobserver client on Unix: one byte read is one token. A reading
/// thread waits for tokens, since a shared pipe cannot be read without
/// blocking; it hands them over through statics. Its blocking read is ended
/// by SIGUSR1, whose handler does nothing but is installed without
/// SA_RESTART. The signal numbers are the platforms'.
#[cfg(any(
    target_os = "linux",
    target_os = "macos",
    target_os = "freebsd",
    target_os = "netbsd",
    target_os = "openbsd",
    target_os = "dragonfly",
    target_os = "illumos",
    target_os = "solaris"
))]
mod sys {
    use std::cell::Cell;
    use std::fs::{File, OpenOptions};
    use std::io::{ErrorKind, Read, Write};
    use std::os::raw::c_int;
    use std::os::unix::fs::FileTypeExt;
    use std::os::unix::io::{AsRawFd, FromRawFd};
    use std::os::unix::thread::JoinHandleExt;
    use std::sync::atomic::{AtomicBool, AtomicU32, AtomicUsize, Ordering::SeqCst};
    use std::thread::{self, JoinHandle};
    use std::time::Duration;

    #[cfg(any(
        target_os = "macos",
        target_os = "freebsd",
        target_os = "netbsd",
        target_os = "openbsd",
        target_os = "dragonfly",
        all(
            target_os = "linux",
            any(target_arch = "sparc", target_arch = "sparc64")
        )
    ))]
    const SIGUSR1: c_int = 30;
    #[cfg(any(
        target_os = "illumos",
        target_os = "solaris",
        all(
            target_os = "linux",
            any(
                target_arch = "mips",
                target_arch = "mips64",
                target_arch = "mips32r6",
                target_arch = "mips64r6"
            )
        )
    ))]
    const SIGUSR1: c_int = 16;
    #[cfg(all(
        target_os = "linux",
        not(any(
            target_arch = "sparc",
            target_arch = "sparc64",
            target_arch = "mips",
            target_arch = "mips64",
            target_arch = "mips32r6",
            target_arch = "mips64r6"
        ))
    ))]
    const SIGUSR1: c_int = 10;
    /// The same on every Unix.
    const F_GETFD: c_int = 1;
    /// `SIG_ERR`, `(void (*)(int)) -1`.
    const SIG_ERR: usize = usize::MAX;

    extern "C" {
        fn signal(signum: c_int, handler: extern "C" fn(c_int)) -> usize;
        fn siginterrupt(signum: c_int, flag: c_int) -> c_int;
        fn pthread_kill(thread: std::os::unix::thread::RawPthread, signum: c_int) -> c_int;
        fn fcntl(fd: c_int, cmd: c_int, ...) -> c_int;
    }

    extern "C" fn wake(_: c_int) {}

    /// What the reading thread and the main thread share. The reader
    /// stores token `i` in `TOKEN[i]` (the byte plus one) before it counts
    /// it in `READ`; it reads at most `WANTED` and ends when `STOP` is set.
    static WANTED: AtomicUsize = AtomicUsize::new(0);
    static READ: AtomicUsize = AtomicUsize::new(0);
    static TOKEN: [AtomicU32; MAX_TOKENS] = [const { AtomicU32::new(0) }; MAX_TOKENS];
    static STOP: AtomicBool = AtomicBool::new(false);
    static ENDED: AtomicBool = AtomicBool::new(false);
    /// The jobserver's read end, for the reading thread.
    static READ_FD: AtomicUsize = AtomicUsize::new(0);
    const MAX_TOKENS: usize = 8;

    pub struct Client {
        read: File,
        write: File,
        /// The reading thread while it runs.
        reader: Cell<Option<JoinHandle<()>>>,
        /// How many of the tokens it read were taken.
        taken: Cell<usize>,
    }

    impl Client {
        /// `fifo:PATH` (GNU make 4.4), or `R,W`: two open descriptors of a pipe.
        pub fn open(auth: &str) -> Option<Client> {
            let (read, write) = match auth.strip_prefix("fifo:") {
                Some(path) => {
                    let read = OpenOptions::new().read(true).write(true).open(path).ok()?;
                    let write = read.try_clone().ok()?;
                    (read, write)
                }
                None => pipe(auth)?,
            };
            Some(Client {
                read,
                write,
                reader: Cell::new(None),
                taken: Cell::new(0),
            })
        }

        /// Starts the reading thread for up to `wanted` tokens.
        pub fn start(&self, wanted: usize) {
            // SAFETY: the handler does nothing, and no other code of the
            // build script uses SIGUSR1.
            let interruptible =
                unsafe { signal(SIGUSR1, wake) != SIG_ERR && siginterrupt(SIGUSR1, 1) == 0 };
            if !interruptible {
                return;
            }
            WANTED.store(wanted.min(MAX_TOKENS), SeqCst);
            READ_FD.store(self.read.as_raw_fd() as usize, SeqCst);
            if let Ok(handle) = thread::Builder::new().spawn(read_tokens) {
                self.reader.set(Some(handle));
            }
        }

        /// A token that the reading thread got and nobody took yet.
        pub fn take(&self) -> Option<u8> {
            let taken = self.taken.get();
            if taken == READ.load(SeqCst) {
                return None;
            }
            self.taken.set(taken + 1);
            Some((TOKEN[taken].load(SeqCst) - 1) as u8)
        }

        /// Ends the reading thread, and returns the tokens it got that were
        /// not taken.
        pub fn stop(&self) -> Vec<u8> {
            let mut left = Vec::new();
            let Some(handle) = self.reader.take() else {
                return left;
            };
            STOP.store(true, SeqCst);
            // Repeated, since a signal sent just before the thread's read
            // started would not end it.
            while !ENDED.load(SeqCst) {
                // SAFETY: the thread has not been joined, so its id is valid.
                unsafe {
                    pthread_kill(handle.as_pthread_t(), SIGUSR1);
                }
                thread::sleep(Duration::from_millis(1));
            }
            let _ = handle.join();
            while let Some(byte) = self.take() {
                left.push(byte);
            }
            left
        }

        pub fn release(&self, byte: u8) {
            // Again if a signal interrupted it.
            while let Err(e) = (&self.write).write(&[byte]) {
                if e.kind() != ErrorKind::Interrupted {
                    break;
                }
            }
        }
    }

    /// The reading thread: one blocking read per token.
    fn read_tokens() {
        // SAFETY: the descriptor belongs to the `Client`, which outlives
        // this thread (`stop` joins it); the File is forgotten, not closed.
        let file = unsafe { File::from_raw_fd(READ_FD.load(SeqCst) as c_int) };
        let mut byte = [0u8];
        while !STOP.load(SeqCst) && READ.load(SeqCst) < WANTED.load(SeqCst) {
            match (&file).read(&mut byte) {
                Ok(1) => {
                    let n = READ.load(SeqCst);
                    TOKEN[n].store(byte[0] as u32 + 1, SeqCst);
                    READ.store(n + 1, SeqCst);
                }
                Err(e) if e.kind() == ErrorKind::Interrupted => {}
                // A jobserver someone made non-blocking: poll it.
                Err(e) if e.kind() == ErrorKind::WouldBlock => {
                    thread::sleep(Duration::from_millis(5))
                }
                // Closed or broken: the compiles running finish the work.
                _ => break,
            }
        }
        std::mem::forget(file);
        ENDED.store(true, SeqCst);
    }

    /// The two descriptors of `R,W`, if both are open pipes.
    fn pipe(auth: &str) -> Option<(File, File)> {
        let (r, w) = auth.split_once(',')?;
        let r = c_int::try_from(super::number(r)?).ok()?;
        let w = c_int::try_from(super::number(w)?).ok()?;
        // SAFETY: fcntl(F_GETFD) only asks whether the descriptor is open.
        if r == w || unsafe { fcntl(r, F_GETFD) == -1 || fcntl(w, F_GETFD) == -1 } {
            return None;
        }
        // SAFETY: both are open, and nothing else in this process uses
        // them: they are what cargo passed, checked before the build
        // script opened any file.
        let (read, write) = unsafe { (File::from_raw_fd(r), File::from_raw_fd(w)) };
        let is_fifo = |f: &File| f.metadata().is_ok_and(|m| m.file_type().is_fifo());
        if !is_fifo(&read) || !is_fifo(&write) {
            // Not a jobserver: leave whatever it is open.
            std::mem::forget(read);
            std::mem::forget(write);
            return None;
        }
        Some((read, write))
    }
}

/// A jobserver client on Windows: cargo's jobserver is a named semaphore,
/// which can be asked for a token without waiting.
#[cfg(windows)]
mod sys {
    use std::ffi::{c_void, CString};
    use std::os::raw::c_char;

    type Handle = *mut c_void;
    const SYNCHRONIZE: u32 = 0x0010_0000;
    const SEMAPHORE_MODIFY_STATE: u32 = 0x0002;
    const WAIT_OBJECT_0: u32 = 0;

    #[link(name = "kernel32")]
    extern "system" {
        fn OpenSemaphoreA(access: u32, inherit: i32, name: *const c_char) -> Handle;
        fn ReleaseSemaphore(semaphore: Handle, count: i32, previous: *mut i32) -> i32;
        fn WaitForSingleObject(handle: Handle, milliseconds: u32) -> u32;
    }

    pub struct Client {
        semaphore: Handle,
    }

    impl Client {
        pub fn open(auth: &str) -> Option<Client> {
            let name = CString::new(auth).ok()?;
            // SAFETY: `name` is a NUL-terminated string that outlives the call.
            let semaphore =
                unsafe { OpenSemaphoreA(SYNCHRONIZE | SEMAPHORE_MODIFY_STATE, 0, name.as_ptr()) };
            (!semaphore.is_null()).then_some(Client { semaphore })
        }

        pub fn start(&self, _: usize) {}

        pub fn take(&self) -> Option<u8> {
            // SAFETY: the handle came from OpenSemaphoreA and stays open for
            // the whole build script; a wait of 0 ms only asks for a token.
            let result = unsafe { WaitForSingleObject(self.semaphore, 0) };
            (result == WAIT_OBJECT_0).then_some(0)
        }

        pub fn stop(&self) -> Vec<u8> {
            Vec::new()
        }

        pub fn release(&self, _: u8) {
            // SAFETY: as above; the count goes back up by the one token taken.
            unsafe {
                ReleaseSemaphore(self.semaphore, 1, std::ptr::null_mut());
            }
        }
    }
}

/// Elsewhere no jobserver is used: `NUM_JOBS` compiles run at once.
#[cfg(not(any(
    windows,
    target_os = "linux",
    target_os = "macos",
    target_os = "freebsd",
    target_os = "netbsd",
    target_os = "openbsd",
    target_os = "dragonfly",
    target_os = "illumos",
    target_os = "solaris"
)))]
mod sys {
    pub enum Client {}

    impl Client {
        pub fn open(_: &str) -> Option<Client> {
            None
        }

        pub fn start(&self, _: usize) {
            match *self {}
        }

        pub fn take(&self) -> Option<u8> {
            match *self {}
        }

        pub fn stop(&self) -> Vec<u8> {
            match *self {}
        }

        pub fn release(&self, _: u8) {
            match *self {}
        }
    }
}
