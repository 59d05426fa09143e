#include "host/text.h"

#include <limits>
#include <new>
#include <ostream>

#include "host/diagnostics.h"

namespace tessera {

Text::Text(std::string_view text) {
  clear_rep();
  if (text.size() <= kInlineCapacity) {
    std::memcpy(bytes_, text.data(), text.size());
    bytes_[kTag] = static_cast<unsigned char>(text.size());
    return;
  }
  if (text.size() > std::numeric_limits<std::uint32_t>::max()) internal_abort("token text longer than 4 GiB");
  void* memory = ::operator new(sizeof(Heap) + text.size());
  Heap* h = new (memory) Heap{{1}, static_cast<std::uint32_t>(text.size())};
  std::memcpy(h->data(), text.data(), text.size());
  const std::uint32_t size = h->size;
  std::memcpy(bytes_, &h, sizeof h);
  std::memcpy(bytes_ + 8, &size, sizeof size);
  bytes_[kTag] = kShared;
}

void Text::make_permanent() {
  if (tag() != kShared) return;
  // The reference taken here is never given back, so counted copies made
  // earlier can never free the block.
  heap()->refs.fetch_add(1, std::memory_order_relaxed);
  bytes_[kTag] = kPermanent;
}

void Text::release_heap() noexcept {
  Heap* h = heap();
  // A sole owner needs no atomic read-modify-write: nobody can copy it meanwhile.
  if (h->refs.load(std::memory_order_acquire) != 1 && h->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  h->~Heap();
  ::operator delete(h);
}

std::string operator+(const Text& a, std::string_view b) {
  std::string out;
  out.reserve(a.size() + b.size());
  out.append(a.view());
  out.append(b);
  return out;
}

std::string operator+(std::string_view a, const Text& b) {
  std::string out;
  out.reserve(a.size() + b.size());
  out.append(a);
  out.append(b.view());
  return out;
}

std::ostream& operator<<(std::ostream& os, const Text& text) { return os << text.view(); }

}  // namespace tessera
