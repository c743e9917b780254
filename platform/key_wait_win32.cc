// Implementation details: on a console the key comes from _getch, as the DOS
// runtime's did: unechoed, without Enter, and Ctrl-C among the keys, since
// _getch reads the console raw whatever its mode (so InterruptKey makes no
// difference here). A key without a character (an arrow, a function key)
// comes as 0 or 224 and a second code, which is dropped. Anywhere else (a
// pipe, a file) the key is the next byte.
#include "platform/key_wait.h"

#include <conio.h>
#include <windows.h>

namespace platform {
namespace {

int takeKey() {
  int code = ::_getch();
  if (code == 0 || code == 0xE0) ::_getch();
  return code;
}

}  // namespace

int waitForKey(const KeyWait& wait) {
  if (wait.pause.count() > 0) ::Sleep(static_cast<DWORD>(wait.pause.count()));
  HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode;
  if (!::GetConsoleMode(input, &mode)) {
    unsigned char key = 0;
    DWORD got = 0;
    bool read = ::ReadFile(input, &key, 1, &got, nullptr) && got == 1;
    return read ? key : -1;
  }
  if (wait.discardTypedAhead) {
    while (::_kbhit()) takeKey();
  }
  int key = takeKey();
  if (wait.settle.count() > 0) ::Sleep(static_cast<DWORD>(wait.settle.count()));
  // The rest of a pasted or repeated key must not reach the next program.
  while (::_kbhit()) takeKey();
  return key;
}

}  // namespace platform
