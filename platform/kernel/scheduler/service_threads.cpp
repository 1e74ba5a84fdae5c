// The platform's and the device models' own threads: device threads without a handle.
#include "kernel/threads.h"

namespace ce::sched {

struct ServiceThread::Impl {
  std::shared_ptr<ce::kernel::Thread> thread;
  bool joined = false;
};

ServiceThread::ServiceThread(std::string name, int priority, std::function<void()> body)
    : ServiceThread(std::move(name), priority, std::move(body), Resume{}) {}

ServiceThread::ServiceThread(std::string name, int priority, std::function<void()> body,
                             Resume resume)
    : impl_(std::make_unique<Impl>()) {
  impl_->thread = ce::kernel::startThread({[body = std::move(body)] {
                                             body();
                                             return DWORD{0};
                                           },
                                           nullptr, std::move(name), priority, false, true},
                                          std::move(resume));
}

ServiceThread::~ServiceThread() {
  join();
}

bool ServiceThread::join(uint32_t deviceMs) {
  if (!impl_->thread || impl_->joined) return true;
  ce::kernel::Waitable* const self = impl_->thread.get();
  if (ce::kernel::waitFor(std::span(&self, 1), false, deviceMs,
                          {"the end of a thread", impl_->thread->id}) != WAIT_OBJECT_0)
    return false;
  impl_->joined = true;
  return true;
}

bool ServiceThread::isCurrent() const {
  return impl_->thread && impl_->thread.get() == &ce::kernel::currentThread();
}

}  // namespace ce::sched
