#pragma once
// A first-come, first-served asynchronous lock with one permit. Unit requests
// queue behind it in the order they arrived, across tasks and threads.
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include <boost/asio/awaitable.hpp>

namespace helix::client {

class Gate {
  struct State;

 public:
  // Held while it lives; moving passes the hold on, destruction releases it.
  class Permit {
   public:
    Permit(Permit&& other) noexcept;
    Permit& operator=(Permit&& other) noexcept;
    Permit(const Permit&) = delete;
    Permit& operator=(const Permit&) = delete;
    ~Permit();

   private:
    friend class Gate;
    explicit Permit(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
  };

  Gate();
  Gate(const Gate&) = delete;
  Gate& operator=(const Gate&) = delete;

  // Waits for the permit. Empty when the waiting coroutine was cancelled while
  // queued; the queue and the permit stay sound in that case.
  boost::asio::awaitable<std::optional<Permit>> acquire();

  // The permit at once, or empty when it is held.
  std::optional<Permit> try_acquire();

  // For tests and diagnostics: whether the permit is out, and how many wait.
  bool held() const;
  std::size_t waiting() const;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace helix::client
