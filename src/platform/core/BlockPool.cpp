#include "BlockPool.h"

#include <cstdlib>
#include <new>

#include "Prefetch.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define ROADGUNNER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ROADGUNNER_ASAN 1
#endif
#endif

namespace {
// 16 and 32 bytes, then whole cache lines: a block larger than half a line never straddles one
// more line than it must, since a pass pays for every line a block touches.
constexpr size_t kLine = kCacheLine;
// Runs start on whole lines in a slab, and each block of a class on a multiple of its size.
static_assert(BlockPool::kSlabBytes % BlockPool::kRunBytes == 0 &&
              BlockPool::kRunBytes % kLine == 0);
constexpr size_t ClassOf(size_t size) {
  return size <= 32 ? (size <= 16 ? 0 : 1) : 1 + (size + kLine - 1) / kLine;
}
constexpr size_t BlockBytes(size_t size) {
  return size <= 32 ? (size <= 16 ? 16 : 32) : (size + kLine - 1) / kLine * kLine;
}
static_assert(ClassOf(BlockPool::kLargestBlock) < BlockPool::kClasses);
// The general heap's own alignment is 8 on wasm32; large blocks ask for a line, as slab blocks
// of their size get.
constexpr std::align_val_t kLargeAlign{kLine};
}  // namespace

void BlockPool::SlabDeleter::operator()(std::byte* slab) const noexcept { std::free(slab); }

BlockPool::~BlockPool() = default;

std::byte* BlockPool::TakeRun() {
  if (slabUsed_ + kRunBytes > kSlabBytes) {
    void* slab = std::aligned_alloc(kSlabBytes, kSlabBytes);
    if (!slab) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Where the system has large pages, a slab is one page; elsewhere this is only a hint.
    madvise(slab, kSlabBytes, MADV_HUGEPAGE);
#endif
    slabs_.emplace_back(static_cast<std::byte*>(slab));
    slabUsed_ = 0;
  }
  std::byte* run = slabs_.back().get() + slabUsed_;
  slabUsed_ += kRunBytes;
  return run;
}

void* BlockPool::Allocate(size_t size) {
  if (size > kLargestBlock) {
    void* block = ::operator new(size, kLargeAlign);
    std::lock_guard lock(mutex_);
    ++inUse_;
    return block;
  }
  std::lock_guard lock(mutex_);
  SizeClass& c = classes_[ClassOf(size)];
  const size_t blockBytes = BlockBytes(size);
  void* block;
  if (c.Free) {
    block = c.Free;
    c.Free = c.Free->Next;
    // The next one of the class is likely wanted soon (objects come in batches).
    if (c.Free) PrefetchForWrite(c.Free);
  } else {
    if (c.RunNext == nullptr || c.RunNext + blockBytes > c.RunEnd) {
      c.RunNext = TakeRun();
      c.RunEnd = c.RunNext + kRunBytes;
    }
    block = c.RunNext;
    c.RunNext += blockBytes;
  }
  ++inUse_;
  return block;
}

void BlockPool::Free(void* block, size_t size) noexcept {
  if (!block) return;
  if (size > kLargestBlock) {
    ::operator delete(block, kLargeAlign);
    std::lock_guard lock(mutex_);
    --inUse_;
    return;
  }
  std::lock_guard lock(mutex_);
  SizeClass& c = classes_[ClassOf(size)];
  auto* freed = static_cast<FreeBlock*>(block);
  freed->Next = c.Free;
  c.Free = freed;
  --inUse_;
}

size_t BlockPool::BlocksInUse() const {
  std::lock_guard lock(mutex_);
  return inUse_;
}

size_t BlockPool::SlabBytes() const {
  std::lock_guard lock(mutex_);
  return slabs_.size() * kSlabBytes;
}

#ifndef ROADGUNNER_ASAN
namespace {
// Never destroyed: blocks of static objects may be given back after every destructor of this
// file has run.
BlockPool& ScenePool() {
  alignas(BlockPool) static std::byte storage[sizeof(BlockPool)];
  static BlockPool* pool = ::new (storage) BlockPool();
  return *pool;
}
}  // namespace
#endif

void* BlockPool::SceneAllocate(size_t size) {
#ifdef ROADGUNNER_ASAN
  return ::operator new(size, kLargeAlign);
#else
  return ScenePool().Allocate(size);
#endif
}

void BlockPool::SceneFree(void* block, size_t size) noexcept {
#ifdef ROADGUNNER_ASAN
  (void)size;
  ::operator delete(block, kLargeAlign);
#else
  ScenePool().Free(block, size);
#endif
}
