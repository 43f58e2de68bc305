// Keys and signatures made by the minisign tool (Debian's `minisign`), the
// vendor's own tool, for the tests of signed updates.
#pragma once

#include <optional>
#include <string>

namespace testing_support {

struct MinisignKey {
  std::string secretPath;  // the secret key (OS path), without a password
  std::string publicLine;  // the key line of minisign.pub; empty when minisign failed
  std::string failure;     // what minisign said when it failed
};

// `minisign -G -W` into folder (OS path), the files named name.key and
// name.pub.
MinisignKey MakeMinisignKey(const std::string& folder, const std::string& name);

// `minisign -S` over file (OS path) with key, writing the signature to
// signature (file + ".minisig" when empty); options are more shell words
// (such as "-l" or "-t ..."). What minisign said when it failed, else
// nothing.
std::optional<std::string> MinisignSign(const MinisignKey& key, const std::string& file,
                                        const std::string& options = "", const std::string& signature = "");

}  // namespace testing_support
