// Process entry: the application object and the program run on it.
#include "app/entry.h"

#ifdef _WIN32
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  framework::TApplication application;
  return TumbrixMain(application);
}
#else
int main() {
  framework::TApplication application;
  return TumbrixMain(application);
}
#endif
