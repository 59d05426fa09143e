#include "syntax/base.h"

#include <cstdlib>

namespace tessera {
namespace {

constexpr std::size_t kBlockSize = 64 * 1024;

thread_local Arena* current_arena = nullptr;
thread_local AbortHandler* abort_handler = nullptr;

// Standard blocks an ended expansion gave back, kept for the thread's next
// one: rustc expands many items in a row between its own allocations, and a
// block that is reused costs neither a malloc nor the page faults of memory
// the allocator handed back to the system in between.
constexpr int kCachedBlocks = 16;
thread_local void* cached_blocks[kCachedBlocks];
thread_local int cached_count = 0;

void* take_block(std::size_t size) {
  if (size == kBlockSize && cached_count > 0) return cached_blocks[--cached_count];
  return std::malloc(size);
}

void give_back_block(void* block, std::size_t size) {
  if (size == kBlockSize && cached_count < kCachedBlocks) {
    cached_blocks[cached_count++] = block;
    return;
  }
  std::free(block);
}

// Never freed: what is allocated outside an expansion (and compiled
// templates) lives as long as the process.
Arena& permanent_arena() {
  thread_local Arena* permanent = nullptr;
  if (permanent == nullptr) {
    static_assert(alignof(Arena) <= 16);
    void* memory = std::calloc(1, sizeof(Arena));
    if (memory == nullptr) std::abort();
    permanent = new (memory) Arena();
  }
  return *permanent;
}

}  // namespace

void* Arena::alloc_slow(std::size_t bytes, std::size_t align) {
  const std::size_t header = (sizeof(Block) + 15) & ~std::size_t{15};
  std::size_t size = header + bytes + align;
  if (size < kBlockSize) size = kBlockSize;
  // Not zeroed: what is allocated is constructed (make) or filled (make_raw)
  // before it is read, and clearing whole blocks cost most of an expansion.
  auto* block = static_cast<Block*>(take_block(size));
  if (block == nullptr) internal_abort("tessera-derive: out of memory while expanding the macro");
  block->prev = head_;
  block->size = size;
  head_ = block;
  reserved_ += size;
  char* start = reinterpret_cast<char*>(block) + header;
  // A large allocation gets a block of its own; the current block stays in use.
  if (bytes + align > kBlockSize / 4 && cur_ != nullptr) {
    auto at = (reinterpret_cast<std::uintptr_t>(start) + align - 1) & ~(std::uintptr_t{align} - 1);
    return reinterpret_cast<char*>(at);
  }
  cur_ = start;
  end_ = reinterpret_cast<char*>(block) + size;
  return alloc(bytes, align);
}

void Arena::release() {
  while (head_ != nullptr) {
    Block* prev = head_->prev;
    give_back_block(head_, head_->size);
    head_ = prev;
  }
  cur_ = end_ = nullptr;
  reserved_ = 0;
}

Arena& arena() { return current_arena != nullptr ? *current_arena : permanent_arena(); }

ArenaScope::ArenaScope() : saved_(current_arena) { current_arena = &own_; }
ArenaScope::~ArenaScope() {
  current_arena = saved_;
  own_.release();
}

PermanentScope::PermanentScope() : saved_(current_arena) { current_arena = &permanent_arena(); }
PermanentScope::~PermanentScope() { current_arena = saved_; }

Str copy_str(Str text) {
  if (text.empty()) return {};
  char* p = make_raw<char>(text.len);
  std::memcpy(p, text.ptr, text.len);
  return Str(p, text.len);
}

StrBuf& StrBuf::add(Str text) {
  if (text.empty()) return *this;
  // Grow only when the text does not fit, to at least twice the capacity.
  const std::size_t needed = std::size_t{chars_.len} + text.len;
  if (needed > chars_.cap) chars_.reserve(needed > 2 * std::size_t{chars_.cap} ? needed : 2 * std::size_t{chars_.cap});
  std::memcpy(chars_.ptr + chars_.len, text.ptr, text.len);
  chars_.len += text.len;
  return *this;
}

StrBuf& StrBuf::add(char c) {
  chars_.push(c);
  return *this;
}

StrBuf& StrBuf::add_uint(std::uint64_t value) {
  char digits[20];
  std::size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  char reversed[20];
  for (std::size_t i = 0; i < n; ++i) reversed[i] = digits[n - 1 - i];
  return add(Str(reversed, n));
}

Str cat(std::initializer_list<Str> pieces) {
  std::size_t total = 0;
  for (Str piece : pieces) total += piece.len;
  if (total == 0) return {};
  char* p = make_raw<char>(total);
  char* at = p;
  for (Str piece : pieces) {
    if (piece.len != 0) std::memcpy(at, piece.ptr, piece.len);
    at += piece.len;
  }
  return Str(p, total);
}

void push_abort_handler(AbortHandler* handler) {
  handler->outer = abort_handler;
  abort_handler = handler;
}

void pop_abort_handler(AbortHandler* handler) { abort_handler = handler->outer; }

void internal_abort(Str message) {
  AbortHandler* handler = abort_handler;
  if (handler == nullptr) std::abort();  // no guard: a bug in a caller of the core
  handler->message = message;
  abort_handler = handler->outer;
  handler->jump(handler);
  std::abort();
}

void unreachable_abort(Str message) { internal_abort(cat({"internal error: entered unreachable code: ", message})); }

}  // namespace tessera
