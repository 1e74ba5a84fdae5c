// A task of a SerialQueue: a callable kept inside the queue's entry, never on the heap, so
// that posting a transfer's work allocates nothing. The stack's tasks capture the stack and
// a shared record or two; a callable that does not fit fails to compile.
#pragma once
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace ce::usb {

class InlineTask {
 public:
  static constexpr size_t kCapacity = 6 * sizeof(void*);

  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, InlineTask>>>
  InlineTask(F&& f) {  // NOLINT: implicit, as a lambda converts to std::function
    using Callable = std::decay_t<F>;
    static_assert(sizeof(Callable) <= kCapacity, "the task captures too much to be kept inline");
    static_assert(alignof(Callable) <= alignof(std::max_align_t));
    static_assert(std::is_nothrow_move_constructible_v<Callable>);
    new (storage_) Callable(std::forward<F>(f));
    ops_ = &kOps<Callable>;
  }
  InlineTask(InlineTask&& other) noexcept { take(other); }
  InlineTask& operator=(InlineTask&& other) noexcept {
    if (this != &other) {
      reset();
      take(other);
    }
    return *this;
  }
  InlineTask(const InlineTask&) = delete;
  InlineTask& operator=(const InlineTask&) = delete;
  ~InlineTask() { reset(); }

  void operator()() { ops_->run(storage_); }

 private:
  struct Ops {
    void (*run)(void*);
    void (*moveTo)(void* from, void* to);  // and destroys the one moved from
    void (*destroy)(void*);
  };
  template <class Callable>
  static constexpr Ops kOps{[](void* self) { (*static_cast<Callable*>(self))(); },
                            [](void* from, void* to) {
                              new (to) Callable(std::move(*static_cast<Callable*>(from)));
                              static_cast<Callable*>(from)->~Callable();
                            },
                            [](void* self) { static_cast<Callable*>(self)->~Callable(); }};

  void take(InlineTask& other) noexcept {
    ops_ = other.ops_;
    if (ops_) ops_->moveTo(other.storage_, storage_);
    other.ops_ = nullptr;
  }
  void reset() noexcept {
    if (ops_) ops_->destroy(storage_);
    ops_ = nullptr;
  }

  alignas(std::max_align_t) unsigned char storage_[kCapacity];
  const Ops* ops_ = nullptr;  // none once moved from
};

}  // namespace ce::usb
