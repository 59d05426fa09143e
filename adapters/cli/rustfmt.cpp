/*
 * Pipes a source text through a rustfmt child process and returns what it prints. run_rustfmt
 * makes three pipes, spawns the child on them, and lets exchange write the input and read both
 * outputs in one poll loop under a deadline. The child is then reaped, and the output counts only
 * if the exchange was complete and the exit status was zero. Closing pipe ends at the right moment
 * is what signals end of input in both directions.
 */
#include "adapters/cli/rustfmt.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>

extern char** environ;

namespace tessera::cli {

namespace {

// Limits the whole exchange, not each wait within it.
constexpr auto kTimeout = std::chrono::seconds(20);

class Pipe {
 public:
  Pipe() {
    // Close-on-exec keeps the child from inheriting the parent's ends. If it held the write end of
    // its own stdin, it would never see end of input. The copies made by dup2 in spawn_rustfmt do
    // not carry the flag.
    if (pipe2(fds_.data(), O_CLOEXEC) != 0) fds_ = {-1, -1};
  }
  ~Pipe() {
    close_read();
    close_write();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  bool ok() const { return fds_[0] >= 0; }
  int read_end() const { return fds_[0]; }
  int write_end() const { return fds_[1]; }
  void close_read() { close_fd(fds_[0]); }
  void close_write() { close_fd(fds_[1]); }

 private:
  static void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    // Resetting to -1 makes closing repeatable, so the destructor can follow explicit closes
    // without hitting a descriptor number that has been reused.
    fd = -1;
  }
  std::array<int, 2> fds_{-1, -1};
};

// Writing into a pipe whose reader has exited must fail with EPIPE rather
// than kill the tool; the previous disposition is restored afterwards.
class IgnoreSigpipe {
 public:
  IgnoreSigpipe() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &saved_);
  }
  ~IgnoreSigpipe() { sigaction(SIGPIPE, &saved_, nullptr); }

 private:
  struct sigaction saved_ {};
};

void set_nonblocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Spawns rustfmt with the pipes as its standard streams; -1 on failure.
pid_t spawn_rustfmt(const Pipe& in, const Pipe& out, const Pipe& err) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.read_end(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out.write_end(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.write_end(), STDERR_FILENO);
  posix_spawnattr_t attrs;
  posix_spawnattr_init(&attrs);
  // An ignored signal stays ignored across exec, so SIGPIPE is set back to its default for the
  // child while IgnoreSigpipe is active here.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attrs, &defaults);
  posix_spawnattr_setflags(&attrs, POSIX_SPAWN_SETSIGDEF);

  // Layout only: derives stay in their attributes, items in their order, and
  // no `;` is added after a final `return`.
  char arg0[] = "rustfmt", arg1[] = "--edition", arg2[] = "2021", arg3[] = "--config",
       arg4[] = "merge_derives=false,reorder_imports=false,reorder_modules=false,trailing_semicolon=false";
  char* argv[] = {arg0, arg1, arg2, arg3, arg4, nullptr};
  pid_t pid = -1;
  // posix_spawnp returns the error number itself instead of setting errno.
  int rc = posix_spawnp(&pid, "rustfmt", &actions, &attrs, argv, environ);
  posix_spawnattr_destroy(&attrs);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// Feeds `source` to the child and collects its stdout; drains its stderr so
// it cannot block. False when the exchange broke down or took too long.
bool exchange(std::string_view source, Pipe& in, Pipe& out, Pipe& err, std::string& output) {
  // A blocking write of a large source could stall while the child is itself stuck on a full
  // stdout pipe, and neither side would move again.
  set_nonblocking(in.write_end());
  std::size_t written = 0;
  if (source.empty()) in.close_write();
  const auto deadline = std::chrono::steady_clock::now() + kTimeout;
  std::array<char, 65536> buffer;
  bool out_open = true, err_open = true;
  while (out_open || err_open) {
    std::array<pollfd, 3> fds{};
    nfds_t n = 0;
    if (out_open) fds[n++] = {out.read_end(), POLLIN, 0};
    if (err_open) fds[n++] = {err.read_end(), POLLIN, 0};
    if (in.write_end() >= 0) fds[n++] = {in.write_end(), POLLOUT, 0};
    // Recomputed each round, so a child that trickles output gains no time: after 5 seconds, 15000
    // ms are left.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    int ready = poll(fds.data(), n, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    for (nfds_t i = 0; i < n; ++i) {
      // Hang-ups and errors also set `revents`; the read or write below then reports them as end
      // of file or failure.
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == in.write_end()) {
        ssize_t w = ::write(fds[i].fd, source.data() + written, source.size() - written);
        if (w < 0 && errno != EAGAIN && errno != EINTR) return false;
        if (w > 0) written += static_cast<std::size_t>(w);
        // Closing is what tells rustfmt that the source is complete. The write end becomes -1 and
        // drops out of the next poll.
        if (written == source.size()) in.close_write();
        continue;
      }
      ssize_t r = ::read(fds[i].fd, buffer.data(), buffer.size());
      if (r < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      const bool is_out = fds[i].fd == out.read_end();
      if (r <= 0) {
        (is_out ? out_open : err_open) = false;
      } else if (is_out) {
        output.append(buffer.data(), static_cast<std::size_t>(r));
      }
    }
  }
  // A child that closed its outputs before taking the whole source has not formatted all of it.
  return written == source.size();
}

}  // namespace

std::optional<std::string> run_rustfmt(std::string_view source) {
  IgnoreSigpipe ignore_sigpipe;
  Pipe in, out, err;
  if (!in.ok() || !out.ok() || !err.ok()) return std::nullopt;
  pid_t pid = spawn_rustfmt(in, out, err);
  if (pid < 0) return std::nullopt;
  // The parent must drop its copies of the child's ends, or the reads in exchange would never
  // reach end of file.
  in.close_read();
  out.close_write();
  err.close_write();

  std::string output;
  bool exchanged = exchange(source, in, out, err, output);
  in.close_write();
  out.close_read();
  err.close_read();
  // Killing comes before waiting, since a stuck child would otherwise hold up waitpid.
  if (!exchanged) kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!exchanged || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return output;
}

}  // namespace tessera::cli
