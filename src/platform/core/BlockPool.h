#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

/// Small fixed-size blocks carved from large slabs, one free list a size class.
///
/// Scene objects and components are many small blocks that the frame's passes visit in turn.
/// From the general heap they scatter over many pages among unrelated blocks, and with ten
/// thousand objects the passes wait on the address translation more than on the data. Here each
/// size class fills runs of its own inside slabs that the system may back with large pages, so
/// a pass over one kind of block walks few pages, and freed blocks are reused by their kind.
/// Memory is kept for reuse until the pool goes: a battle reaches its high-water mark and stays.
/// Thread-safe (scene files are parsed, and their prototypes made, on a loader thread).
class BlockPool {
 public:
  /// Blocks above this size come from the general heap.
  static constexpr size_t kLargestBlock = 1024;
  /// Size classes: 16, 32, then every multiple of 64 up to the largest block.
  static constexpr size_t kClasses = 2 + kLargestBlock / 64;
  static constexpr size_t kSlabBytes = size_t{2} << 20;
  /// Each size class takes slab space in runs of this many bytes.
  static constexpr size_t kRunBytes = size_t{64} << 10;

  BlockPool() = default;
  BlockPool(const BlockPool&) = delete;
  BlockPool& operator=(const BlockPool&) = delete;
  ~BlockPool();

  /// A block of at least `size` bytes, aligned to 16 (to 64 above 32 bytes); throws
  /// std::bad_alloc when memory is out.
  void* Allocate(size_t size);
  /// Gives back a block from Allocate with the same `size`.
  void Free(void* block, size_t size) noexcept;

  /// Blocks handed out and not given back (large ones included).
  size_t BlocksInUse() const;
  /// Bytes of slab taken from the system.
  size_t SlabBytes() const;

  /// The pool of the scene's objects and components. Under AddressSanitizer it hands every
  /// block to the general heap instead, so that use after free is still caught.
  static void* SceneAllocate(size_t size);
  static void SceneFree(void* block, size_t size) noexcept;

 private:
  struct FreeBlock {
    FreeBlock* Next;
  };
  struct SizeClass {
    FreeBlock* Free = nullptr;
    std::byte* RunNext = nullptr;
    std::byte* RunEnd = nullptr;
  };
  struct SlabDeleter {
    void operator()(std::byte* slab) const noexcept;
  };

  std::byte* TakeRun();

  mutable std::mutex mutex_;
  SizeClass classes_[kClasses];
  std::vector<std::unique_ptr<std::byte, SlabDeleter>> slabs_;
  size_t slabUsed_ = kSlabBytes;  // of the newest slab
  size_t inUse_ = 0;
};

/// A standard allocator over the scene pool, for the small arrays that objects own and make
/// and free with them (a general-heap block each would be a heap call for every object).
template <class T>
struct SceneAllocator {
  static_assert(alignof(T) <= 16, "the pool aligns its blocks to 16 bytes");
  using value_type = T;
  SceneAllocator() = default;
  template <class U>
  SceneAllocator(const SceneAllocator<U>&) noexcept {}
  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(BlockPool::SceneAllocate(n * sizeof(T)));
  }
  void deallocate(T* block, size_t n) noexcept { BlockPool::SceneFree(block, n * sizeof(T)); }
  template <class U>
  bool operator==(const SceneAllocator<U>&) const noexcept {
    return true;
  }
};
