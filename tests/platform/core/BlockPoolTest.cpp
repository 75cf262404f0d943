// The pool that scene objects and components live in: blocks never overlap, freed ones are
// reused by their size class only, and the counts stay true across slabs, large blocks and
// threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "BlockPool.h"
#include "SceneObject.h"
#include "TestEngine.h"

namespace {

struct Block {
  std::byte* At;
  size_t Size;
};

// Fills each block with its own byte, then checks none was written over by another.
void ExpectDisjoint(const std::vector<Block>& blocks) {
  for (size_t i = 0; i < blocks.size(); ++i)
    std::memset(blocks[i].At, static_cast<int>(i % 251), blocks[i].Size);
  for (size_t i = 0; i < blocks.size(); ++i)
    for (size_t k = 0; k < blocks[i].Size; ++k)
      ASSERT_EQ(blocks[i].At[k], static_cast<std::byte>(i % 251)) << "block " << i;
}

TEST(BlockPoolTest, BlocksAreAlignedDisjointAndCounted) {
  BlockPool pool;
  std::vector<Block> blocks;
  // Every size class, a large size, and enough of one class to need more than one slab.
  for (size_t size :
       {size_t{1}, size_t{16}, size_t{17}, size_t{100}, size_t{1024}, size_t{1025}, size_t{5000}})
    blocks.push_back({static_cast<std::byte*>(pool.Allocate(size)), size});
  const size_t manyPerSlab = BlockPool::kSlabBytes / 512 + 10;
  for (size_t i = 0; i < manyPerSlab; ++i)
    blocks.push_back({static_cast<std::byte*>(pool.Allocate(512)), 512});
  // Blocks over half a cache line start on one, so none touches a line more than it must.
  for (const Block& b : blocks)
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b.At) % (b.Size > 32 && b.Size <= 1024 ? 64 : 16), 0u)
        << b.Size;
  ExpectDisjoint(blocks);
  EXPECT_EQ(pool.BlocksInUse(), blocks.size());
  EXPECT_GE(pool.SlabBytes(), 2 * BlockPool::kSlabBytes);

  for (const Block& b : blocks) pool.Free(b.At, b.Size);
  EXPECT_EQ(pool.BlocksInUse(), 0u);
}

TEST(BlockPoolTest, FreedBlocksGoBackToTheirOwnSizeClass) {
  BlockPool pool;
  void* small = pool.Allocate(40);
  void* other = pool.Allocate(200);
  pool.Free(small, 40);
  // Another class never takes it; the same class (any size that rounds alike) does.
  void* big = pool.Allocate(200);
  EXPECT_NE(big, small);
  void* again = pool.Allocate(33);
  EXPECT_EQ(again, small);
  // And memory taken stays with the pool: freeing everything keeps the slab for reuse.
  const size_t slabs = pool.SlabBytes();
  for (void* p : {other, big}) pool.Free(p, 200);
  pool.Free(again, 33);
  EXPECT_EQ(pool.SlabBytes(), slabs);
  pool.Free(nullptr, 8);
  EXPECT_EQ(pool.BlocksInUse(), 0u);
}

TEST(BlockPoolTest, TwoThreadsShareOnePool) {
  BlockPool pool;
  auto churn = [&pool](int seed) {
    std::vector<std::pair<void*, size_t>> held;
    for (int i = 0; i < 20000; ++i) {
      const size_t size = static_cast<size_t>((i * 37 + seed) % 300 + 1);
      held.emplace_back(pool.Allocate(size), size);
      std::memset(held.back().first, seed, size);
      if (i % 3 == 2) {
        auto [p, s] = held[held.size() / 2];
        held.erase(held.begin() + static_cast<ptrdiff_t>(held.size() / 2));
        pool.Free(p, s);
      }
    }
    for (auto [p, s] : held) pool.Free(p, s);
  };
  std::thread a(churn, 1), b(churn, 2);
  a.join();
  b.join();
  EXPECT_EQ(pool.BlocksInUse(), 0u);
}

// Scene objects and components come from the scene's pool: made and freed by the thousand in
// a frame, they must read back their own values.
TEST(BlockPoolTest, SceneObjectsAndComponentsLiveThroughThePool) {
  TestEngine t([](ScriptRegistry&) {});
  World& world = t.Game->GetWorld();
  std::vector<ObjectRef> refs;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 500; ++i) {
      SceneObject& o = world.CreateObject("Shot" + std::to_string(i), 0);
      o.Layer = i % 7;
      o.GetTransform().LocalPosition = {static_cast<float>(i), static_cast<float>(round), 0.0f};
      refs.push_back(o.Ref());
    }
    // Every other one goes, so the next round's objects take freed blocks.
    for (size_t i = 0; i < refs.size(); i += 2)
      if (SceneObject* o = refs[i].Get()) world.Destroy(*o);
    world.FreeDestroyed();
    std::erase_if(refs, [](const ObjectRef& r) { return !r.Get(); });
  }
  for (const ObjectRef& r : refs) {
    const SceneObject* o = r.Get();
    ASSERT_NE(o, nullptr);
    const int i = std::stoi(o->Name().substr(4));
    EXPECT_EQ(o->Layer, i % 7);
    EXPECT_EQ(o->GetTransform().LocalPosition.x, static_cast<float>(i));
  }
}

}  // namespace
