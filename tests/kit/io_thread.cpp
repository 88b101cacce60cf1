#include "kit/io_thread.hpp"

namespace kit {

IoThread::IoThread(std::size_t threads) : work_(boost::asio::make_work_guard(io_)) {
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { io_.run(); });
}

IoThread::~IoThread() {
  work_.reset();
  // Whatever still waits (kept connections' idle timers) ends with the runtime.
  io_.stop();
  for (auto& t : threads_) t.join();
}

}  // namespace kit
