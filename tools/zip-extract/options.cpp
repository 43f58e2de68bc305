#include "tools/zip-extract/options.h"

namespace zip_extract {

Options ParseOptions(const std::vector<std::string>& words) {
  Options options;
  std::vector<std::string> operands;
  for (const std::string& word : words) {
    if (word == "-l")
      options.list = true;
    else if (word.size() > 1 && word[0] == '-')
      throw UsageError("unknown option " + word);
    else
      operands.push_back(word);
  }
  if (!options.list) throw UsageError("nothing to do: give -l");
  if (operands.size() != 1) throw UsageError("give exactly one archive");
  options.archive = operands[0];
  return options;
}

}  // namespace zip_extract
