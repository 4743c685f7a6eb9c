#pragma once
// The sessions' own threads: started detached under a name, never joined.

#include "common/result.hpp"

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace tarnwick::pty {

/// The work of one thread: any callable, owned by this move-only handle and run once.
class ThreadWork {
  public:
    template <class Body>
    explicit ThreadWork(Body body) : body_(std::make_unique<Holder<Body>>(std::move(body))) {}

    void operator()() { body_->run(); }

  private:
    struct Runnable {
        virtual ~Runnable() = default;
        virtual void run() = 0;
    };
    template <class Body>
    struct Holder final : Runnable {
        explicit Holder(Body held) : body(std::move(held)) {}
        void run() override { body(); }
        Body body;
    };

    std::unique_ptr<Runnable> body_;
};

/// Starts `work` on a new thread of its own named `name`, never joined. When no thread can be
/// started, gives the system's reason, and `work` is released unrun.
Result<void> start_named_thread(std::string name, ThreadWork work);

/// How a session's threads are started: start_named_thread, or a stand-in that a test gives.
using ThreadStart = std::function<Result<void>(std::string name, ThreadWork work)>;

} // namespace tarnwick::pty
