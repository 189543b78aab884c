// method_mutex_probe NAME: another process that looks for the named mutex in
// the registry store DTM_REGISTRY names. Exit code 0 when it exists, 1 when
// not, 2 for a wrong call.
#include <string>

#include "platform/log.h"
#include "platform/win/sync.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::wstring name = platform::Widen(argv[1]);
  HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
  if (!mutex) return 1;
  CloseHandle(mutex);
  return 0;
}
