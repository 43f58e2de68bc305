/*
 * Runs the host's decryption one block at a time on a worker thread: Start hands over a block and
 * sets busy_, Run decrypts it outside the lock and clears busy_, and Wait blocks until then and
 * rethrows any exception.
 */
#include "zip/decode/decrypt_ahead.h"

#include <utility>

namespace zip {

TDecryptAhead::TDecryptAhead(TDecompressHost& host) : host_(host), thread_([this] { Run(); }) {}

TDecryptAhead::~TDecryptAhead() {
  {
    std::unique_lock lock(mutex_);
    // Run checks quit_ before busy_, so quitting while a block is pending would skip it; waiting
    // first avoids that.
    done_.wait(lock, [this] { return !busy_; });
    quit_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void TDecryptAhead::Start(uint8_t* block, int32_t length) {
  {
    std::lock_guard lock(mutex_);
    block_ = block;
    length_ = length;
    busy_ = true;
  }
  wake_.notify_one();
}

void TDecryptAhead::Wait() {
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return !busy_; });
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

// The host's decryption runs without the lock: nobody touches the block or
// the cipher until Wait has seen it finished.
void TDecryptAhead::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return busy_ || quit_; });
    if (quit_) return;
    lock.unlock();
    std::exception_ptr failure;
    try {
      host_.DecryptCompressedBlock(block_, length_);
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    // Replaces any earlier failure, so Wait reports only the last block's.
    failure_ = failure;
    busy_ = false;
    done_.notify_one();
  }
}

}  // namespace zip
