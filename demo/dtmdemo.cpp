// A short tour of what the system runs so far.
#include <iostream>

#include "platform/com/bstr.h"

int main() {
  com::Bstr text(L"DTM platform layer");
  std::wcout << text.c_str() << L": " << text.length() << L" characters\n";
  return 0;
}
