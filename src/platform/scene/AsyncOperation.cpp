/*
 * Waits for the loader thread on destruction; Error copies under the mutex.
 */
#include "AsyncOperation.h"

AsyncOperation::~AsyncOperation() {
  if (worker_.joinable()) worker_.join();
}

std::string AsyncOperation::Error() const {
  std::lock_guard lock(mutex_);
  return error_;
}
