//! How many compiles run at once.
//!
//! Cargo's jobserver holds a token for each free job slot of the build and
//! is shared by all its jobs: a pipe or fifo on Unix, a semaphore on
//! Windows, named in `CARGO_MAKEFLAGS`. The build script runs on a token
//! cargo took for it, and so does its first compile. Meanwhile the main
//! thread reads more tokens, starting a compile thread for each while some
//! compile has not started, and each such thread gives its token back when
//! no compile is left to start. The thread that starts the last compile
//! interrupts that read. So nothing waits for a token that is not needed,
//! and a jobserver that gives nothing (`-j1`, a broken one) makes the build
//! sequential but never stops it. Without a usable jobserver (none, a
//! closed one, or a platform not handled here), `NUM_JOBS` compiles run at
//! once.

use std::env;
use std::sync::atomic::{AtomicBool, AtomicUsize, Ordering::SeqCst};
use std::thread;
use std::time::Duration;

/// The build script's share of the build's parallelism.
pub struct Jobs {
    /// `NUM_JOBS`: at most this many compiles at once.
    limit: usize,
    server: Option<sys::Client>,
}

impl Jobs {
    /// Reads `NUM_JOBS` and opens the jobserver of `CARGO_MAKEFLAGS`. Call
    /// it before opening any file, so that the jobserver's descriptors are
    /// still the ones cargo passed.
    pub fn from_env() -> Jobs {
        let limit = env::var("NUM_JOBS")
            .ok()
            .and_then(|n| n.parse::<usize>().ok())
            .unwrap_or_else(|| thread::available_parallelism().map_or(1, |n| n.get()))
            .max(1);
        let server = if limit > 1 {
            env::var("CARGO_MAKEFLAGS")
                .ok()
                .as_deref()
                .and_then(auth)
                .and_then(sys::Client::open)
        } else {
            None
        };
        Jobs { limit, server }
    }

    pub fn limit(&self) -> usize {
        self.limit
    }

    /// Runs `task(0)` to `task(count - 1)`, each while holding a token, and
    /// returns their results in order.
    pub fn run(
        &self,
        count: usize,
        task: &(dyn Fn(usize) -> Result<(), String> + Sync),
    ) -> Vec<Result<(), String>> {
        let server = self.server.as_ref().filter(|_| count > 1 && sys::prepare());
        let main = server.map(|_| sys::Thread::current());
        let next = AtomicUsize::new(0);
        let reading = AtomicBool::new(server.is_some());
        // A compile thread: runs tasks while some are left, then gives its
        // token back (None: the build script's own, or one of NUM_JOBS).
        let worker = |token: Option<u8>| {
            let mut done = Vec::new();
            loop {
                let index = next.fetch_add(1, SeqCst);
                if index >= count {
                    break;
                }
                if index + 1 == count {
                    if let Some(main) = &main {
                        // Repeated, since a signal sent just before the
                        // main thread's read started would not end it.
                        while reading.load(SeqCst) {
                            main.interrupt();
                            thread::sleep(Duration::from_millis(1));
                        }
                    }
                }
                done.push((index, task(index)));
            }
            if let (Some(byte), Some(client)) = (token, server) {
                client.release(byte);
            }
            done
        };
        let mut results = Vec::new();
        thread::scope(|scope| {
            let worker = &worker;
            let start = |token| scope.spawn(move || worker(token));
            let mut workers = vec![start(None)];
            match server {
                Some(client) => {
                    while next.load(SeqCst) < count {
                        match client.acquire() {
                            Ok(Some(byte)) if next.load(SeqCst) < count => {
                                workers.push(start(Some(byte)))
                            }
                            Ok(Some(byte)) => client.release(byte),
                            // Interrupted, or nothing yet: look again.
                            Ok(None) => {}
                            // A broken jobserver: the threads running finish the work.
                            Err(_) => break,
                        }
                    }
                    reading.store(false, SeqCst);
                }
                None => {
                    for _ in 1..self.limit.min(count) {
                        workers.push(start(None));
                    }
                }
            }
            for worker in workers {
                results.append(&mut worker.join().expect("a compile thread panicked"));
            }
        });
        // Back in task order.
        let mut ordered = Vec::new();
        for index in 0..count {
            let at = results.iter().position(|(i, _)| *i == index);
            ordered.push(results.swap_remove(at.expect("every task ran")).1);
        }
        ordered
    }
}

/// The value of the last `--jobserver-auth=` (or older `--jobserver-fds=`).
fn auth(makeflags: &str) -> Option<&str> {
    let mut found = None;
    for word in makeflags.split_whitespace() {
        if let Some(value) = word.strip_prefix("--jobserver-auth=") {
            found = Some(value);
        } else if let Some(value) = word.strip_prefix("--jobserver-fds=") {
            found = Some(value);
        }
    }
    found
}

/// A jobserver client on Unix: one byte read is one token. The main
/// thread's blocking read is ended by SIGUSR1, whose handler does nothing
/// but is installed without SA_RESTART. The signal numbers are the platforms'.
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
    use std::fs::{File, OpenOptions};
    use std::io::{self, Read, Write};
    use std::os::raw::c_int;
    use std::os::unix::fs::FileTypeExt;
    use std::os::unix::io::FromRawFd;
    use std::os::unix::thread::RawPthread;
    use std::thread;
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
        fn pthread_self() -> RawPthread;
        fn pthread_kill(thread: RawPthread, signum: c_int) -> c_int;
        fn fcntl(fd: c_int, cmd: c_int, ...) -> c_int;
    }

    extern "C" fn wake(_: c_int) {}

    pub struct Client {
        read: File,
        write: File,
    }

    impl Client {
        /// `fifo:PATH` (GNU make 4.4), or `R,W`: two open descriptors of a pipe.
        pub fn open(auth: &str) -> Option<Client> {
            if let Some(path) = auth.strip_prefix("fifo:") {
                let read = OpenOptions::new().read(true).write(true).open(path).ok()?;
                let write = read.try_clone().ok()?;
                return Some(Client { read, write });
            }
            let (r, w) = auth.split_once(',')?;
            let fd = |n: &str| {
                n.parse::<usize>()
                    .ok()
                    .and_then(|n| c_int::try_from(n).ok())
            };
            let (r, w) = (fd(r)?, fd(w)?);
            // SAFETY: fcntl(F_GETFD) only asks whether the descriptor is open.
            let open = |fd: c_int| unsafe { fcntl(fd, F_GETFD) } != -1;
            if r == w || !open(r) || !open(w) {
                return None;
            }
            // SAFETY: both are open, and nothing else in this process uses
            // them: they are what cargo passed, checked before the build
            // script opened any file.
            let (read, write) = unsafe { (File::from_raw_fd(r), File::from_raw_fd(w)) };
            let fifo = |f: &File| f.metadata().is_ok_and(|m| m.file_type().is_fifo());
            if !fifo(&read) || !fifo(&write) {
                // Not a jobserver: leave whatever it is open.
                std::mem::forget((read, write));
                return None;
            }
            Some(Client { read, write })
        }

        /// Blocks until a token comes (`Some`) or the read is interrupted (`None`).
        pub fn acquire(&self) -> io::Result<Option<u8>> {
            let mut byte = [0u8];
            match (&self.read).read(&mut byte) {
                Ok(1) => Ok(Some(byte[0])),
                Ok(_) => Err(io::ErrorKind::UnexpectedEof.into()),
                Err(e) if e.kind() == io::ErrorKind::Interrupted => Ok(None),
                // A jobserver someone made non-blocking: poll it.
                Err(e) if e.kind() == io::ErrorKind::WouldBlock => {
                    thread::sleep(Duration::from_millis(5));
                    Ok(None)
                }
                Err(e) => Err(e),
            }
        }

        pub fn release(&self, byte: u8) {
            // Again if a signal interrupted it, as it may in the main thread.
            while let Err(e) = (&self.write).write(&[byte]) {
                if e.kind() != io::ErrorKind::Interrupted {
                    break;
                }
            }
        }
    }

    /// Makes SIGUSR1 interrupt a read instead of restarting it.
    pub fn prepare() -> bool {
        // SAFETY: the handler does nothing, and no other code of the build
        // script uses SIGUSR1.
        unsafe { signal(SIGUSR1, wake) != SIG_ERR && siginterrupt(SIGUSR1, 1) == 0 }
    }

    /// A thread that reads tokens, to be interrupted from another one.
    pub struct Thread(RawPthread);

    // SAFETY: a thread's id may be used from any thread.
    unsafe impl Send for Thread {}
    unsafe impl Sync for Thread {}

    impl Thread {
        pub fn current() -> Thread {
            // SAFETY: pthread_self has no preconditions.
            Thread(unsafe { pthread_self() })
        }

        pub fn interrupt(&self) {
            // SAFETY: the thread is the build script's main thread, alive
            // until the build script ends.
            unsafe {
                pthread_kill(self.0, SIGUSR1);
            }
        }
    }
}

/// A jobserver client on Windows: cargo's jobserver is a named semaphore.
/// The main thread waits for it 10 ms at a time, so it needs no interrupting.
#[cfg(windows)]
mod sys {
    use std::ffi::{c_void, CString};
    use std::io;
    use std::os::raw::c_char;

    type Handle = *mut c_void;
    const SYNCHRONIZE: u32 = 0x0010_0000;
    const SEMAPHORE_MODIFY_STATE: u32 = 0x0002;
    const WAIT_OBJECT_0: u32 = 0;
    const WAIT_TIMEOUT: u32 = 0x102;

    #[link(name = "kernel32")]
    extern "system" {
        fn OpenSemaphoreA(access: u32, inherit: i32, name: *const c_char) -> Handle;
        fn ReleaseSemaphore(semaphore: Handle, count: i32, previous: *mut i32) -> i32;
        fn WaitForSingleObject(handle: Handle, milliseconds: u32) -> u32;
    }

    pub struct Client {
        semaphore: Handle,
    }

    // SAFETY: a semaphore's handle may be used from any thread.
    unsafe impl Send for Client {}
    unsafe impl Sync for Client {}

    impl Client {
        pub fn open(auth: &str) -> Option<Client> {
            let name = CString::new(auth).ok()?;
            // SAFETY: `name` is a NUL-terminated string that outlives the call.
            let semaphore =
                unsafe { OpenSemaphoreA(SYNCHRONIZE | SEMAPHORE_MODIFY_STATE, 0, name.as_ptr()) };
            (!semaphore.is_null()).then_some(Client { semaphore })
        }

        pub fn acquire(&self) -> io::Result<Option<u8>> {
            // SAFETY: the handle stays open for the whole build script.
            match unsafe { WaitForSingleObject(self.semaphore, 10) } {
                WAIT_OBJECT_0 => Ok(Some(0)),
                WAIT_TIMEOUT => Ok(None),
                _ => Err(io::Error::last_os_error()),
            }
        }

        pub fn release(&self, _: u8) {
            // SAFETY: as above; the count goes back up by the one token taken.
            unsafe {
                ReleaseSemaphore(self.semaphore, 1, std::ptr::null_mut());
            }
        }
    }

    pub fn prepare() -> bool {
        true
    }

    pub struct Thread;

    impl Thread {
        pub fn current() -> Thread {
            Thread
        }

        pub fn interrupt(&self) {}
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
    use std::io;

    pub enum Client {}

    impl Client {
        pub fn open(_: &str) -> Option<Client> {
            None
        }

        pub fn acquire(&self) -> io::Result<Option<u8>> {
            match *self {}
        }

        pub fn release(&self, _: u8) {
            match *self {}
        }
    }

    pub fn prepare() -> bool {
        false
    }

    pub struct Thread;

    impl Thread {
        pub fn current() -> Thread {
            Thread
        }

        pub fn interrupt(&self) {}
    }
}
