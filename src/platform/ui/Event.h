#pragma once

#include <functional>
#include <vector>

/// Listeners bound in the scene file (or by code), called in the order they were added.
template <class... Args>
class Event {
 public:
  void AddListener(std::function<void(Args...)> f) { listeners_.push_back(std::move(f)); }
  void RemoveAllListeners() { listeners_.clear(); }
  size_t ListenerCount() const { return listeners_.size(); }
  void Invoke(Args... args) const {
    // A copy: a listener may rebind the event (or destroy its object) while it runs.
    auto copy = listeners_;
    for (auto& f : copy) f(args...);
  }

 private:
  std::vector<std::function<void(Args...)>> listeners_;
};
