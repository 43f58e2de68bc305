// A program that runs until it is ended (ten minutes at most), for the
// tests that replace a running program.
#include <windows.h>

int main() {
  ::Sleep(10 * 60 * 1000);
  return 0;
}
