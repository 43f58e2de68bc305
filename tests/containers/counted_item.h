// A list item that counts how many of its kind are alive, so that tests see
// exactly which items a list freed.
#pragma once

#include <string>

#include "platform/persistent.h"

namespace containers_test {

class TCountedItem : public platform::TPersistent {
 public:
  explicit TCountedItem(int key = 0, std::string label = {}) : Key(key), Label(std::move(label)) { ++alive; }
  ~TCountedItem() override { --alive; }
  TCountedItem(const TCountedItem&) = delete;
  TCountedItem& operator=(const TCountedItem&) = delete;

  int Key;
  std::string Label;
  static inline int alive = 0;
};

}  // namespace containers_test
