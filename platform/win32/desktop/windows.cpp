// Top-level windows on Windows: the windows EnumWindows lists, compared by
// their title.
#include "platform/desktop/windows.h"

#include "platform/win32/wide.h"

namespace platform {

namespace {

struct Search {
  std::wstring title;
  bool found = false;
};

// EnumWindows calls this for each top-level window; returning FALSE on an exact, case-sensitive
// match stops the enumeration.
BOOL CALLBACK CompareTitle(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<Search*>(context);
  int length = ::GetWindowTextLengthW(window);
  // A different length rules the window out without reading its text.
  if (length != static_cast<int>(search->title.size())) return TRUE;
  std::wstring title(static_cast<size_t>(length) + 1, L'\0');
  // Resizing to the count actually copied drops the terminator and any shortfall if the title
  // changed meanwhile.
  title.resize(static_cast<size_t>(::GetWindowTextW(window, title.data(), length + 1)));
  search->found = title == search->title;
  return !search->found;
}

}  // namespace

bool TopLevelWindowExists(const std::string& title) {
  Search search{win32::Widen(title)};
  ::EnumWindows(CompareTitle, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace platform
