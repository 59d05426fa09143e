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
//! The code keeps to loops, arrays and raw calls: it is compiled on the
//! critical path of every clean build, so it should compile fast.

use std::env;

/// At most this many tokens are held: the build script makes at most eight
/// unity files, the first of which runs on its own slot.
const MAX_TOKENS: usize = 8;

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
    held: [u8; MAX_TOKENS],
    count: usize,
    wanted: usize,
}

impl Jobs {
    /// Reads `NUM_JOBS` and opens the jobserver of `CARGO_MAKEFLAGS`. Call
    /// it before opening any file, so that the jobserver's descriptors are
    /// still the ones cargo passed.
    pub fn from_env() -> Jobs {
        let mut limit = 1;
        if let Ok(n) = env::var("NUM_JOBS") {
            if let Some(n) = number(&n) {
                if n > 1 {
                    limit = n;
                }
            }
        }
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

    /// Tokens for up to `wanted` compiles beside the first.
    pub fn tokens(&self, wanted: usize) -> Tokens<'_> {
        Tokens {
            server: self.server.as_ref(),
            held: [0; MAX_TOKENS],
            count: 0,
            wanted: wanted.min(MAX_TOKENS),
        }
    }
}

impl Tokens<'_> {
    /// How many compiles may run now: the build script's own slot and one
    /// per token held, or `NUM_JOBS` without a jobserver.
    pub fn slots(&self, limit: usize) -> usize {
        match self.server {
            Some(_) => 1 + self.count,
            None => limit,
        }
    }

    /// Takes a token if the jobserver has one free, without waiting.
    pub fn take(&mut self) {
        if let Some(client) = self.server {
            if self.count < self.wanted {
                if let Some(byte) = client.take() {
                    self.held[self.count] = byte;
                    self.count += 1;
                }
            }
        }
    }

    /// Gives back the tokens beyond `needed` (compiles running beside the
    /// first, plus those still to start).
    pub fn keep(&mut self, needed: usize) {
        if let Some(client) = self.server {
            while self.count > needed {
                self.count -= 1;
                client.release(self.held[self.count]);
            }
        }
    }
}

impl Drop for Tokens<'_> {
    fn drop(&mut self) {
        self.keep(0);
    }
}

/// A decimal number of one to nine digits, as `NUM_JOBS` and the
/// jobserver's descriptors are.
pub fn number(text: &str) -> Option<usize> {
    let bytes = text.as_bytes();
    if bytes.is_empty() || bytes.len() > 9 {
        return None;
    }
    let mut value = 0;
    for &byte in bytes {
        if !byte.is_ascii_digit() {
            return None;
        }
        value = value * 10 + (byte - b'0') as usize;
    }
    Some(value)
}

/// The value of the last `--jobserver-auth=` (or older `--jobserver-fds=`).
fn auth(makeflags: &str) -> Option<&str> {
    let bytes = makeflags.as_bytes();
    let mut found = None;
    let mut start = 0;
    while start < bytes.len() {
        let mut end = start;
        while end < bytes.len() && bytes[end] != b' ' {
            end += 1;
        }
        let word = &makeflags[start..end];
        for prefix in &["--jobserver-auth=", "--jobserver-fds="] {
            if word.len() > prefix.len() && word.as_bytes().starts_with(prefix.as_bytes()) {
                found = Some(&word[prefix.len()..word.len()]);
            }
        }
        start = end + 1;
    }
    found
}

/// A jobserver client on Unix: one byte read is one token. Tokens are read
/// without blocking, so that no thread has to wait for them: a fifo is
/// opened with `O_NONBLOCK`, and so, on Linux, is the read end of a pipe
/// (through `/proc/self/fd`, which gives this process a file description of
/// its own). Elsewhere the pipe's shared description is made nonblocking
/// for the moment of each read, as GNU make keeps it anyway (jobserver
/// clients wait with poll and retry a read that finds nothing).
#[cfg(unix)]
mod sys {
    use std::fs::OpenOptions;
    use std::mem::ManuallyDrop;
    use std::os::raw::{c_int, c_void};
    use std::os::unix::fs::{FileTypeExt, OpenOptionsExt};
    use std::os::unix::io::IntoRawFd;
    use std::time::Duration;

    use crate::util::forget;

    /// The same on every Unix.
    const F_GETFD: c_int = 1;
    const F_GETFL: c_int = 3;
    const F_SETFL: c_int = 4;
    /// `O_NONBLOCK` differs between the platforms.
    #[cfg(any(
        target_os = "macos",
        target_os = "ios",
        target_os = "freebsd",
        target_os = "netbsd",
        target_os = "openbsd",
        target_os = "dragonfly"
    ))]
    const O_NONBLOCK: c_int = 0x4;
    #[cfg(any(
        target_os = "illumos",
        target_os = "solaris",
        all(target_os = "linux", any(target_arch = "mips", target_arch = "mips64"))
    ))]
    const O_NONBLOCK: c_int = 0x80;
    #[cfg(all(
        target_os = "linux",
        any(target_arch = "sparc", target_arch = "sparc64")
    ))]
    const O_NONBLOCK: c_int = 0x4000;
    #[cfg(all(
        any(target_os = "linux", target_os = "android"),
        not(any(
            target_arch = "mips",
            target_arch = "mips64",
            target_arch = "sparc",
            target_arch = "sparc64"
        ))
    ))]
    const O_NONBLOCK: c_int = 0o4000;
    /// Elsewhere no jobserver is opened.
    #[cfg(not(any(
        target_os = "macos",
        target_os = "ios",
        target_os = "freebsd",
        target_os = "netbsd",
        target_os = "openbsd",
        target_os = "dragonfly",
        target_os = "illumos",
        target_os = "solaris",
        target_os = "linux",
        target_os = "android"
    )))]
    const O_NONBLOCK: c_int = 0;

    extern "C" {
        fn fcntl(fd: c_int, cmd: c_int, ...) -> c_int;
        fn read(fd: c_int, buf: *mut c_void, count: usize) -> isize;
        fn write(fd: c_int, buf: *const c_void, count: usize) -> isize;
    }

    pub struct Client {
        read: c_int,
        write: c_int,
        /// Whether `read` is the pipe's shared description, made
        /// nonblocking only while it is read.
        shared: bool,
    }

    impl Client {
        /// `fifo:PATH` (GNU make 4.4), or `R,W`: two open descriptors of a pipe.
        pub fn open(auth: &str) -> Option<Client> {
            if O_NONBLOCK == 0 {
                return None;
            }
            if auth.as_bytes().starts_with(b"fifo:") {
                let fd = open_nonblocking(&auth[5..auth.len()], true)?;
                return Some(Client {
                    read: fd,
                    write: fd,
                    shared: false,
                });
            }
            let (read, write) = pipe(auth)?;
            if cfg!(any(target_os = "linux", target_os = "android")) {
                // Linux's /proc/self/fd/R opens the pipe anew.
                let mut path = String::from("/proc/self/fd/");
                path.push_str(&auth[0..comma(auth)]);
                if let Some(own) = open_nonblocking(&path, false) {
                    return Some(Client {
                        read: own,
                        write,
                        shared: false,
                    });
                }
            }
            Some(Client {
                read,
                write,
                shared: true,
            })
        }

        /// A token if the jobserver has one free now.
        pub fn take(&self) -> Option<u8> {
            let mut byte = 0u8;
            let buf = &mut byte as *mut u8 as *mut c_void;
            // SAFETY: `buf` is one writable byte; the descriptors are open
            // (checked in `open`) and this process's own (or cargo's, passed
            // to it); the flags are only read and set back.
            let n = unsafe {
                if self.shared {
                    let flags = fcntl(self.read, F_GETFL);
                    if flags == -1 {
                        return None;
                    }
                    fcntl(self.read, F_SETFL, flags | O_NONBLOCK);
                    let n = read(self.read, buf, 1);
                    fcntl(self.read, F_SETFL, flags);
                    n
                } else {
                    read(self.read, buf, 1)
                }
            };
            if n == 1 {
                Some(byte)
            } else {
                None
            }
        }

        /// Writes the token back; again if the write was interrupted or
        /// found the pipe full (neither happens with a jobserver's few tokens).
        pub fn release(&self, byte: u8) {
            for _ in 0..1000 {
                // SAFETY: one readable byte, to a descriptor checked in `open`.
                if unsafe { write(self.write, &byte as *const u8 as *const c_void, 1) } == 1 {
                    return;
                }
                std::thread::sleep(Duration::from_millis(1));
            }
        }
    }

    /// Where `auth`'s comma is (its length without one).
    fn comma(auth: &str) -> usize {
        let bytes = auth.as_bytes();
        let mut at = 0;
        while at < bytes.len() && bytes[at] != b',' {
            at += 1;
        }
        at
    }

    /// A nonblocking descriptor of `path`, if it is a fifo (std opens it
    /// close-on-exec, so the compilers do not get it).
    fn open_nonblocking(path: &str, write: bool) -> Option<c_int> {
        let mut options = OpenOptions::new();
        options.read(true).write(write).custom_flags(O_NONBLOCK);
        // Never dropped, as in start_compile: a descriptor that is not a
        // fifo stays open.
        let file = match options.open(path) {
            Ok(file) => ManuallyDrop::new(file),
            Err(e) => {
                forget(e);
                return None;
            }
        };
        let fifo = match file.metadata() {
            Ok(meta) => meta.file_type().is_fifo(),
            Err(e) => {
                forget(e);
                false
            }
        };
        if fifo {
            Some(ManuallyDrop::into_inner(file).into_raw_fd())
        } else {
            None
        }
    }

    /// The two descriptors of `R,W`, if both are open pipes.
    fn pipe(auth: &str) -> Option<(c_int, c_int)> {
        let at = comma(auth);
        if at == auth.len() {
            return None;
        }
        // `number` takes at most nine digits, which a c_int holds.
        let r = super::number(&auth[0..at])? as c_int;
        let w = super::number(&auth[at + 1..auth.len()])? as c_int;
        // SAFETY: fcntl(F_GETFD) only asks whether the descriptor is open.
        if r == w || unsafe { fcntl(r, F_GETFD) == -1 || fcntl(w, F_GETFD) == -1 } {
            return None;
        }
        if !is_fifo(&auth[0..at]) || !is_fifo(&auth[at + 1..auth.len()]) {
            return None;
        }
        Some((r, w))
    }

    /// Whether an open descriptor is a pipe or fifo, by the file that
    /// /proc/self/fd/N links to (no File is made of it, whose code would
    /// check the descriptor at run time).
    #[cfg(any(target_os = "linux", target_os = "android"))]
    fn is_fifo(fd: &str) -> bool {
        let mut path = String::from("/proc/self/fd/");
        path.push_str(fd);
        match std::fs::metadata(path.as_str()) {
            Ok(meta) => meta.file_type().is_fifo(),
            Err(e) => {
                forget(e);
                false
            }
        }
    }

    /// Whether an open descriptor is a pipe or fifo; it stays open.
    #[cfg(not(any(target_os = "linux", target_os = "android")))]
    fn is_fifo(fd: &str) -> bool {
        use std::fs::File;
        use std::os::unix::io::FromRawFd;
        let Some(fd) = super::number(fd) else {
            return false;
        };
        // SAFETY: `fd` is open (checked by the caller) and nothing else in
        // this process uses it: it is what cargo passed, checked before the
        // build script opened any file. ManuallyDrop leaves it open.
        let file = ManuallyDrop::new(unsafe { File::from_raw_fd(fd as c_int) });
        match file.metadata() {
            Ok(meta) => meta.file_type().is_fifo(),
            Err(e) => {
                forget(e);
                false
            }
        }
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
            if semaphore.is_null() {
                return None;
            }
            Some(Client { semaphore })
        }

        pub fn take(&self) -> Option<u8> {
            // SAFETY: the handle came from OpenSemaphoreA and stays open for
            // the whole build script; a wait of 0 ms only asks for a token.
            let result = unsafe { WaitForSingleObject(self.semaphore, 0) };
            if result == WAIT_OBJECT_0 {
                Some(0)
            } else {
                None
            }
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
#[cfg(not(any(unix, windows)))]
mod sys {
    pub enum Client {}

    impl Client {
        pub fn open(_: &str) -> Option<Client> {
            None
        }

        pub fn take(&self) -> Option<u8> {
            match *self {}
        }

        pub fn release(&self, _: u8) {
            match *self {}
        }
    }
}
