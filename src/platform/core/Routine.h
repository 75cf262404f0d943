#pragma once

#include <exception>
#include <utility>

// libc++ before 14 (the browser's toolchain) has the coroutine types only under experimental;
// the compiler's C++20 coroutines take them from there.
#if __has_include(<coroutine>)
#include <coroutine>
namespace routine_std = std;
#else
#include <experimental/coroutine>
namespace routine_std = std::experimental;
#endif

/// A script routine that waits and resumes on the frame loop (a C++20 coroutine). Write it as a
/// member function returning Routine that co_awaits NextFrame(), WaitRealSeconds(s) or
/// WaitGameSeconds(s), and start it with SceneScript::StartRoutine; it runs at once up to its
/// first wait. It ends with its object: a routine whose object is destroyed or hidden is dropped.
class Routine {
 public:
  struct promise_type {
    enum class WaitKind { None, NextFrame, RealSeconds, GameSeconds };
    WaitKind Kind = WaitKind::None;
    double Seconds = 0.0;

    Routine get_return_object() {
      return Routine(routine_std::coroutine_handle<promise_type>::from_promise(*this));
    }
    routine_std::suspend_always initial_suspend() noexcept { return {}; }
    routine_std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    // Game code does not throw; a throw inside a routine is a bug worth stopping for.
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = routine_std::coroutine_handle<promise_type>;

  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }
  Handle Release() { return std::exchange(handle_, {}); }

 private:
  Handle handle_;
};

namespace routine_detail {
template <Routine::promise_type::WaitKind K>
struct Wait {
  double Seconds = 0.0;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().Kind = K;
    h.promise().Seconds = Seconds;
  }
  void await_resume() const noexcept {}
};
}  // namespace routine_detail

/// Resume on the next frame.
inline auto NextFrame() {
  return routine_detail::Wait<Routine::promise_type::WaitKind::NextFrame>{0.0};
}
/// Resume once `seconds` of real (unscaled) time have passed.
inline auto WaitRealSeconds(double seconds) {
  return routine_detail::Wait<Routine::promise_type::WaitKind::RealSeconds>{seconds};
}
/// Resume once `seconds` of game time have passed; never while the time scale is 0.
inline auto WaitGameSeconds(double seconds) {
  return routine_detail::Wait<Routine::promise_type::WaitKind::GameSeconds>{seconds};
}
