/*
 * Runs blocking jobs one after another on a single thread and hands their outcomes back without
 * stalling whoever posted them. Post and RunAndWait append to one queue; Loop takes from its front
 * and puts each outcome either in done_, for TakeDone, or in the waiter. One mutex guards the
 * queue, the outcomes and the flags, and is free while a job runs.
 */
#include "GamesWorker.h"

#include <chrono>

// thread_ is declared last, so the mutex, queue and flags that Loop uses exist before it starts.
GamesWorker::GamesWorker() : thread_([this] { Loop(); }) {}

GamesWorker::~GamesWorker() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  thread_.join();
}

void GamesWorker::Post(std::string of, Job job, std::function<void(GamesStatus)> deliver) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back({std::move(of), std::move(job), std::move(deliver), nullptr});
  }
  wake_.notify_one();
}

std::optional<GamesStatus> GamesWorker::RunAndWait(Job job, double seconds, std::string& error) {
  auto waiter = std::make_shared<Waited>();
  std::unique_lock lock(mutex_);
  queue_.push_back({"", std::move(job), nullptr, waiter});
  wake_.notify_one();
  // The waiter is shared: after a timeout Loop can still write to it, though this call has
  // returned.
  finished_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return waiter->Done; });
  if (!waiter->Done) return std::nullopt;
  error = waiter->Error;
  return waiter->Result;
}

std::vector<GamesWorker::Done> GamesWorker::TakeDone() {
  std::lock_guard lock(mutex_);
  std::vector<Done> out;
  out.swap(done_);
  return out;
}

size_t GamesWorker::Outstanding() const {
  std::lock_guard lock(mutex_);
  return queue_.size() + busy_ + done_.size();
}

void GamesWorker::Loop() {
  for (;;) {
    Item item;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
      if (stop_) return;
      item = std::move(queue_.front());
      queue_.pop_front();
      ++busy_;
    }
    std::string error;
    GamesStatus result;
    try {
      result = item.Work(error);
    } catch (const std::exception& e) {
      // An exception that left Loop would end the program.
      error = e.what();
      result = GamesStatus::Failed;
    }
    std::lock_guard lock(mutex_);
    --busy_;
    if (item.Waiter) {
      *item.Waiter = {true, result, std::move(error)};
      finished_.notify_all();
      continue;
    }
    done_.push_back({std::move(item.Of), result, std::move(error), std::move(item.Deliver)});
  }
}
