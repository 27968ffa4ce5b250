/*
 * Carries the program from its arguments to an exit status. An answer other than Run returns
 * before the application is initialized or a form exists. Otherwise the form is created and the
 * message loop runs, and the forms are destroyed both after a normal end and after a caught
 * failure.
 */
#include "app/entry.h"

#include <cstdio>
#include <exception>

#include "app/TumbrixUnit.h"
#include "app/command_line.h"

int TumbrixMain(framework::TApplication& application) {
  const tumbrix::CommandLineAnswer answer = tumbrix::AnswerCommandLine(application.Arguments());
  switch (answer.action) {
    case tumbrix::CommandLineAnswer::Action::Run:
      break;
    case tumbrix::CommandLineAnswer::Action::Help:
    case tumbrix::CommandLineAnswer::Action::Version:
      std::fputs(answer.text.c_str(), stdout);
      // fputs may do no more than fill the buffer, so a full disk can first show at the flush; a
      // failure there turns status 0 into 1.
      if (std::fflush(stdout) == 0) return answer.status;
      std::perror("tumbrix: write error");
      return 1;
    case tumbrix::CommandLineAnswer::Action::Refuse:
      std::fputs(answer.text.c_str(), stderr);
      return answer.status;
  }
  application.Title = "Tumbrix";
  // The icon the program carries: app/tumbrix.rc, or the tumbrix target's resources.
  application.Icon = "tumbrix";
  try {
    application.Initialize();
    application.CreateForm(Form1);
    application.Run();
    application.DestroyForms();
    return 0;
  } catch (const framework::EDisplayUnavailable& e) {
    // Nowhere to show a message box: one line on the terminal.
    std::fprintf(stderr,
                 "tumbrix: %s. Run Tumbrix on a desktop session, or under a virtual X server: "
                 "xvfb-run -a tumbrix\n",
                 e.what());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tumbrix: %s\n", e.what());
    application.HandleException(nullptr, e);
  }
  // Reached only from the two handlers, since the try block returns 0 itself.
  application.DestroyForms();
  return 1;
}
