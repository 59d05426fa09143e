// Storage of TokenStream: one reference-counted block per stream, copied
// only when a shared stream is changed.
#include <bit>
#include <cstdint>
#include <limits>
#include <utility>

#include "host/diagnostics.h"
#include "host/tokens.h"

namespace tessera {
namespace {

// Expansions create and drop thousands of small streams, and each call
// builds and drops a few large ones (its output), so blocks are recycled
// through per-thread free lists instead of going back to the allocator each
// time, which for large blocks would also hand memory back to the system and
// fault it in again. Capacities up to kLargestClass are rounded up to a power
// of two (at least kSmallestClass), one list each.
constexpr std::size_t kSmallestClass = 4;
constexpr std::size_t kLargestClass = 8192;
constexpr std::size_t kClasses = 12;  // 4, 8, ..., 8192

// Blocks kept per list at most: many small ones, a couple of large ones.
constexpr std::uint32_t kept_per_class(std::size_t cls) { return (kSmallestClass << cls) <= 128 ? 32 : 2; }

std::size_t class_of(std::size_t capacity) {
  return capacity <= kSmallestClass ? 0 : static_cast<std::size_t>(std::bit_width(capacity - 1)) - 2;
}

// The lists are plain data, so that reaching them costs no initialisation
// check; FreeListsCleanup frees what a thread kept when the thread ends.
struct FreeBlock {
  FreeBlock* next;
};
struct FreeLists {
  FreeBlock* heads[kClasses];
  std::uint32_t counts[kClasses];
  bool cleanup_armed;
};
constinit thread_local FreeLists free_lists{};

struct FreeListsCleanup {
  bool armed = false;
  ~FreeListsCleanup() {
    for (std::size_t c = 0; c < kClasses; ++c) {
      while (FreeBlock* head = free_lists.heads[c]) {
        free_lists.heads[c] = head->next;
        ::operator delete(head);
      }
      free_lists.counts[c] = kept_per_class(c);  // blocks freed later in this thread go straight back
    }
  }
};
thread_local FreeListsCleanup free_lists_cleanup;

void* take_block(std::size_t cls) {
  FreeLists& lists = free_lists;
  FreeBlock* head = lists.heads[cls];
  if (!head) return nullptr;
  lists.heads[cls] = head->next;
  --lists.counts[cls];
  return head;
}

// False when the list is full; the caller frees the block itself.
bool keep_block(void* block, std::size_t cls) {
  FreeLists& lists = free_lists;
  if (lists.counts[cls] >= kept_per_class(cls)) return false;
  if (!lists.cleanup_armed) {
    lists.cleanup_armed = true;
    free_lists_cleanup.armed = true;  // registers the cleanup for this thread
  }
  lists.heads[cls] = new (block) FreeBlock{lists.heads[cls]};
  ++lists.counts[cls];
  return true;
}

}  // namespace

TokenStream::TokenStream(std::initializer_list<TokenTree> trees) { assign(trees.begin(), trees.end()); }

TokenStream& TokenStream::operator=(std::initializer_list<TokenTree> trees) {
  assign(trees.begin(), trees.end());
  return *this;
}

void TokenStream::release_block() noexcept {
  Block* b = block();
  // A sole owner needs no atomic read-modify-write: nobody can copy it meanwhile.
  if (b->refs.load(std::memory_order_acquire) != 1 && b->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  TokenTree* items = b->items();
  for (std::uint32_t i = 0; i < b->size; ++i) items[i].~TokenTree();
  const std::size_t capacity = b->capacity;
  b->~Block();
  if (capacity > kLargestClass || !keep_block(b, class_of(capacity))) ::operator delete(b);
  bits_ = 0;
}

void TokenStream::reallocate(size_type capacity) {
  const size_type n = size();
  if (capacity < n) capacity = n;
  if (capacity == 0) {
    release();
    bits_ = 0;
    return;
  }
  if (capacity > std::numeric_limits<std::uint32_t>::max()) internal_abort("token stream longer than 2^32 tokens");
  void* memory = nullptr;
  if (capacity <= kLargestClass) {
    const std::size_t cls = class_of(capacity);
    capacity = kSmallestClass << cls;
    memory = take_block(cls);
  }
  if (!memory) memory = ::operator new(sizeof(Block) + capacity * sizeof(TokenTree));
  Block* fresh = new (memory) Block{{1}, static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(capacity), 0};
  TokenTree* to = fresh->items();
  if (bits_ != 0) {
    TokenTree* from = block()->items();
    if (own()) {
      for (size_type i = 0; i < n; ++i) {
        new (to + i) TokenTree(std::move(from[i]));
        from[i].~TokenTree();
      }
      block()->size = 0;
    } else {
      for (size_type i = 0; i < n; ++i) new (to + i) TokenTree(from[i]);
    }
    release();
  }
  bits_ = reinterpret_cast<std::uintptr_t>(fresh);
}

void TokenStream::grow_for(size_type extra) {
  const size_type needed = size() + extra;
  size_type capacity = this->capacity();
  if (own() && needed <= capacity) return;
  if (capacity < 4) capacity = 4;
  while (capacity < needed) capacity *= 2;
  reallocate(capacity);
}

void TokenStream::reserve(size_type n) { make_own(n); }

void TokenStream::clear() noexcept {
  release();
  bits_ = 0;
}

void TokenStream::pop_back() {
  make_own();
  Block* b = block();
  b->items()[b->size - 1].~TokenTree();
  --b->size;
}

TokenTree* TokenStream::open_gap(size_type index, size_type count) {
  grow_for(count);
  Block* b = block();
  TokenTree* items = b->items();
  for (size_type i = b->size; i > index; --i) {
    new (items + i - 1 + count) TokenTree(std::move(items[i - 1]));
    items[i - 1].~TokenTree();
  }
  b->size += static_cast<std::uint32_t>(count);
  return items + index;
}

bool TokenStream::overlaps_storage(const TokenTree* p) const noexcept {
  if (bits_ == 0) return false;
  // Compared as integers, as std::less would (<functional> costs compile time).
  const auto at = reinterpret_cast<std::uintptr_t>(p);
  const auto first = reinterpret_cast<std::uintptr_t>(block()->items());
  return at >= first && at < first + block()->capacity * sizeof(TokenTree);
}

TokenStream::iterator TokenStream::insert(const_iterator pos, const TokenTree& tree) {
  TokenTree copy(tree);  // `tree` may live in this stream's storage
  return insert(pos, std::move(copy));
}

TokenStream::iterator TokenStream::insert(const_iterator pos, TokenTree&& tree) {
  const auto index = static_cast<size_type>(pos - std::as_const(*this).begin());
  TokenTree* slot = open_gap(index, 1);
  new (slot) TokenTree(std::move(tree));
  return slot;
}

TokenStream::iterator TokenStream::erase(const_iterator first, const_iterator last) {
  const auto from = static_cast<size_type>(first - std::as_const(*this).begin());
  const auto to = static_cast<size_type>(last - std::as_const(*this).begin());
  if (from == to) return data() + from;
  make_own();
  Block* b = block();
  TokenTree* items = b->items();
  for (size_type i = from; i < to; ++i) items[i].~TokenTree();
  const size_type count = to - from;
  for (size_type i = to; i < b->size; ++i) {
    new (items + i - count) TokenTree(std::move(items[i]));
    items[i].~TokenTree();
  }
  b->size -= static_cast<std::uint32_t>(count);
  return items + from;
}

void TokenStream::make_permanent() {
  if (bits_ == 0 || permanent()) return;
  make_own();
  for (TokenTree& t : *this) {
    t.text.make_permanent();
    t.stream.make_permanent();
  }
  // The reference taken here is never given back.
  block()->refs.fetch_add(1, std::memory_order_relaxed);
  bits_ |= kPermanent;
}

}  // namespace tessera
