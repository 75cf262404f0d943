#pragma once

#include <memory>
#include <vector>

/// What a game keeps for one whole run of one engine, across scenes: at most one object of each
/// type, made (value-initialised) the first time it is asked for and destroyed with the engine,
/// the last made first. The engine knows none of the types; a fresh engine has none of them.
class RunObjects {
 public:
  RunObjects() = default;
  RunObjects(const RunObjects&) = delete;
  RunObjects& operator=(const RunObjects&) = delete;
  ~RunObjects() {
    while (!entries_.empty()) entries_.pop_back();
  }

  template <class T>
  T& Get() {
    const void* key = &kKey<T>;
    for (const Entry& e : entries_)
      if (e.Key == key) return *static_cast<T*>(e.Object.get());
    auto object = std::make_unique<T>();
    T& result = *object;
    entries_.push_back(
        Entry{key, Owned(object.release(), [](void* p) { delete static_cast<T*>(p); })});
    return result;
  }

  /// Whether an object of that type has been made.
  template <class T>
  bool Has() const {
    for (const Entry& e : entries_)
      if (e.Key == &kKey<T>) return true;
    return false;
  }

 private:
  // One address per type, so that the store needs no type information at run time.
  template <class T>
  static constexpr char kKey = 0;

  using Owned = std::unique_ptr<void, void (*)(void*)>;
  struct Entry {
    const void* Key;
    Owned Object;
  };
  std::vector<Entry> entries_;
};
