#pragma once
// Many probes side by side, but never more than a given number at once.
#include <cstddef>
#include <functional>

#include <boost/asio/awaitable.hpp>

namespace helix::discovery {

using Job = std::function<boost::asio::awaitable<void>(std::size_t index)>;

// Runs job(0) … job(count - 1) on the caller's executor, at most `limit` at a
// time, each started as soon as a place is free and in index order; returns
// when all have ended. A job that throws cancels the others and its exception
// comes out here. Cancelling the caller cancels every job under way and
// starts no more; those under way have ended (their sockets closed) before
// operation_aborted comes out.
boost::asio::awaitable<void> run_bounded(std::size_t count, std::size_t limit, Job job);

// Throws operation_aborted once the awaiting task has been cancelled. A unit
// call turns its cancellation into an ordinary failure and a cancelled wait
// may end like any other, so what follows must take neither for a result: a
// probe cut short looks like no answer and must be neither counted nor
// reported, and an abandoned search must go on to nothing more.
boost::asio::awaitable<void> stop_if_abandoned();

}  // namespace helix::discovery
