// The component's one message routine: every prompt and message of the
// engine goes through it.
#include "platform/ui_hooks.h"
#include "zip/zip_extractor.h"

namespace zip {

int32_t TZipExtractor::ShowEngineMessage(int32_t messageId, const std::string& msg1, const std::string& msg2,
                                         uint32_t flags) {
  if (!OnHandleMessage) return DefaultMessageBox(messageId, msg1, msg2, flags);
  // A handler that sets no answer gives the answer nobody-to-ask would give.
  int32_t answer = platform::DefaultAnswer(msg1, flags);
  OnHandleMessage(this, messageId, msg1, msg2, flags, answer);
  return answer;
}

int32_t TZipExtractor::DefaultMessageBox(int32_t /*messageId*/, const std::string& msg1, const std::string& msg2,
                                         uint32_t flags) {
  // The number is not shown; without a GUI the platform writes the text to
  // standard error and gives the default answer.
  return platform::ShowMessageBox(msg1, msg2, flags);
}

}  // namespace zip
