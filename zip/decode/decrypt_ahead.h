// A second thread that decrypts the next block of an encrypted entry while
// the method routine decodes the current one. The traditional cipher works
// byte after byte, each byte depending on the one before, and costs about
// as much per byte as inflating: run one after the other the two nearly
// double an entry's time, side by side they take little more than the
// slower of them.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>

#include "zip/decode/decompress_host.h"

namespace zip {

class TDecryptAhead {
 public:
  explicit TDecryptAhead(TDecompressHost& host);
  // Waits for the block in hand, then ends the thread.
  ~TDecryptAhead();
  TDecryptAhead(const TDecryptAhead&) = delete;
  TDecryptAhead& operator=(const TDecryptAhead&) = delete;

  // Has the thread decrypt block through the host. The cipher's state runs
  // on from block to block, so a block is started only once the one before
  // it was waited for.
  void Start(uint8_t* block, int32_t length);
  // Returns once the block started last is decrypted (at once when none
  // is); an exception the decryption raised comes out here.
  void Wait();

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;  // a block to decrypt, or the end
  std::condition_variable done_;  // the block is decrypted
  TDecompressHost& host_;
  uint8_t* block_ = nullptr;
  int32_t length_ = 0;
  bool busy_ = false;
  bool quit_ = false;
  std::exception_ptr failure_;
  std::thread thread_;  // declared last: it starts once the rest exists
};

}  // namespace zip
