// Runs every case of a cases file through the core's C ABI and writes the
// answers (cases.h). It is built once per core (run_cases_old against
// tessera_core, run_cases_new against tessera_core_new), so it knows nothing
// but the two C functions, declared here as in the ABI header.
//
//   run_cases CASES ANSWERS [--only N]
//
// A crash names the case that was running, so that a run which dies still
// points at its input.
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/core-diff/cases.h"

extern "C" {
int tessera_expand(uint32_t macro_index, const uint8_t* attr, size_t attr_len, const uint8_t* item, size_t item_len,
                   uint8_t** out, size_t* out_len);
void tessera_free(uint8_t* ptr, size_t len);
}

namespace {

volatile std::sig_atomic_t current_case = -1;

// Writes "run_cases: signal S on case N" with async-signal-safe calls only, then dies of the signal.
void on_crash(int sig) {
  char line[96];
  std::size_t n = 0;
  auto text = [&](const char* s) {
    while (*s != '\0' && n < sizeof line) line[n++] = *s++;
  };
  auto number = [&](long v) {
    char digits[24];
    int d = 0;
    if (v < 0) {
      text("-");
      v = -v;
    }
    do {
      digits[d++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    while (d > 0 && n < sizeof line) line[n++] = digits[--d];
  };
  text("run_cases: signal ");
  number(sig);
  text(" on case ");
  number(current_case);
  text("\n");
  ssize_t ignored = write(2, line, n);
  (void)ignored;
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

const std::uint8_t* buffer_of(const std::vector<std::uint8_t>& bytes, bool null) {
  if (null) return nullptr;
  return bytes.empty() ? reinterpret_cast<const std::uint8_t*>("") : bytes.data();
}

int usage() {
  std::fprintf(stderr, "usage: run_cases CASES ANSWERS [--only N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 5) return usage();
  long only = -1;
  if (argc == 5) {
    if (std::strcmp(argv[3], "--only") != 0) return usage();
    only = std::strtol(argv[4], nullptr, 10);
  }

  std::vector<core_diff::Case> cases;
  std::string error;
  if (!core_diff::read_cases(argv[1], cases, error)) {
    std::fprintf(stderr, "run_cases: %s\n", error.c_str());
    return 2;
  }
  if (only >= static_cast<long>(cases.size())) {
    std::fprintf(stderr, "run_cases: no case %ld (%zu cases)\n", only, cases.size());
    return 2;
  }
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(sig, on_crash);

  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) {
    std::fprintf(stderr, "run_cases: cannot write %s\n", argv[2]);
    return 2;
  }
  const std::size_t first = only < 0 ? 0 : static_cast<std::size_t>(only);
  const std::size_t end = only < 0 ? cases.size() : first + 1;

  std::string chunk(core_diff::kAnswersMagic, 8);
  core_diff::put_u32(chunk, static_cast<std::uint32_t>(end - first));
  const auto start = std::chrono::steady_clock::now();
  bool written = true;
  for (std::size_t i = first; i < end; ++i) {
    const core_diff::Case& c = cases[i];
    current_case = static_cast<std::sig_atomic_t>(i);
    std::uint8_t* answer = nullptr;
    std::size_t answer_len = 0;
    const int status =
        tessera_expand(c.macro, buffer_of(c.attr, c.flags & core_diff::kNullAttr), c.attr.size(),
                       buffer_of(c.item, c.flags & core_diff::kNullItem), c.item.size(), &answer, &answer_len);
    core_diff::put_u32(chunk, static_cast<std::uint32_t>(status));
    core_diff::put_bytes(chunk, answer, answer_len);
    tessera_free(answer, answer_len);
    if (chunk.size() >= (1u << 20)) {
      written = written && std::fwrite(chunk.data(), 1, chunk.size(), out) == chunk.size();
      chunk.clear();
    }
  }
  current_case = -1;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  written = written && std::fwrite(chunk.data(), 1, chunk.size(), out) == chunk.size();
  if (std::fclose(out) != 0 || !written) {
    std::fprintf(stderr, "run_cases: cannot write %s\n", argv[2]);
    return 2;
  }
  std::fprintf(stderr, "run_cases: %zu cases in %.2f s\n", end - first, seconds);
  return 0;
}
