// Wildcard matching of entry names: "*", "?", and sets "<a-c>", "<!x>".
#pragma once

#include <string_view>

namespace zip {

bool WildcardMatch(std::string_view pattern, std::string_view name);

}  // namespace zip
