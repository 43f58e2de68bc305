// zip-extract -l: one line per entry in the directory's sorted order; with
// -v the archive's comment first and each entry's comment as a last field.
#pragma once

#include <cstdio>
#include <string>

namespace zip_extract {

// Reads the archive's directory and writes the listing to out. Engine and
// platform errors propagate.
void ListArchive(const std::string& archive, bool withComments, std::FILE* out);

}  // namespace zip_extract
