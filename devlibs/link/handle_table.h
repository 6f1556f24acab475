// Handles of a device library's open sessions: positive 32-bit numbers,
// never reused within a process, each naming a shared session object. Every
// call takes the table's own lock only for the lookup, so no session code
// runs under it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace tessaly::devlink {

template <typename Session>
class HandleTable {
 public:
  std::int32_t Add(std::shared_ptr<Session> session) {
    std::lock_guard<std::mutex> guard(lock_);
    // Wraps to 1 after 2^31 - 1 handles, far beyond any process's life.
    last_ = last_ == 0x7FFFFFFF ? 1 : last_ + 1;
    sessions_[last_] = std::move(session);
    return last_;
  }
  std::shared_ptr<Session> Find(std::int32_t handle) {
    std::lock_guard<std::mutex> guard(lock_);
    const auto found = sessions_.find(handle);
    return found == sessions_.end() ? nullptr : found->second;
  }
  // Removes the session and returns it (null when unknown).
  std::shared_ptr<Session> Take(std::int32_t handle) {
    std::lock_guard<std::mutex> guard(lock_);
    const auto found = sessions_.find(handle);
    if (found == sessions_.end()) return nullptr;
    std::shared_ptr<Session> session = std::move(found->second);
    sessions_.erase(found);
    return session;
  }
  std::vector<std::shared_ptr<Session>> TakeAll() {
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<std::shared_ptr<Session>> all;
    for (auto& entry : sessions_) all.push_back(std::move(entry.second));
    sessions_.clear();
    return all;
  }

 private:
  std::mutex lock_;
  std::int32_t last_ = 0;
  std::map<std::int32_t, std::shared_ptr<Session>> sessions_;
};

}  // namespace tessaly::devlink
