// zip-extract -l: one line per entry in the directory's sorted order.
#pragma once

#include <cstdio>
#include <string>

namespace zip_extract {

// Reads the archive's directory and writes the listing to out. Engine and
// platform errors propagate.
void ListArchive(const std::string& archive, std::FILE* out);

}  // namespace zip_extract
