/*
 * Joins the status pieces: for example, 2 and 5 give the before-text, then "2/5", then the
 * after-text.
 */
#include "app/update/texts.h"

namespace app::texts {

std::string TransferStatus(int number, int total) {
  return kStatusTransferBefore + std::to_string(number) + "/" + std::to_string(total) + kStatusTransferAfter;
}

}  // namespace app::texts
