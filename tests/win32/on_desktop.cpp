// Runs a command on a desktop of its own, and returns its exit status:
//
//   on_desktop.exe NAME COMMAND [ARGS...]
//
// The Windows tests share one Wine server per prefix (scripts/wine-run.sh),
// which saves starting Wine's services for each test; what they must not
// share is the desktop, whose windows, foreground window and hooks every
// program on it sees. A desktop is chosen when a process starts, so this is
// how a test gets one: Wine starts the desktop's own explorer on the first
// window, on the X display of the program that opened it.
//
// The command is in a job that ends with this process: if the test is
// stopped, so is everything it started.
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fwprintf(stderr, L"usage: on_desktop.exe NAME COMMAND [ARGS...]\n");
    return 2;
  }
  // The command line as given, after this program's name and the desktop's
  // (which has no spaces or quotes), so that the command's own quoting
  // reaches it unchanged.
  wchar_t* command = GetCommandLineW();
  if (*command == L'"') {
    command = std::wcschr(command + 1, L'"');
    command = command ? command + 1 : command;
  }
  for (int word = 0; word < 2 && command; ++word) {
    while (*command && *command != L' ' && *command != L'\t') ++command;
    while (*command == L' ' || *command == L'\t') ++command;
  }
  if (!command || !*command) return 2;

  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!job ||
      !SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    std::fwprintf(stderr, L"on_desktop: no job for the command (error %lu)\n", GetLastError());
    return 1;
  }
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.lpDesktop = argv[1];
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, command, nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr,
                      &startup, &process)) {
    std::fwprintf(stderr, L"on_desktop: cannot start %ls (error %lu)\n", command, GetLastError());
    return 1;
  }
  if (!AssignProcessToJobObject(job, process.hProcess)) {
    std::fwprintf(stderr, L"on_desktop: cannot hold %ls in a job (error %lu)\n", command,
                  GetLastError());
    TerminateProcess(process.hProcess, 1);
    return 1;
  }
  ResumeThread(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  return static_cast<int>(status);
}
