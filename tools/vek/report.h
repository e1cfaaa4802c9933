// How the tool reports: faults of the library through its own error handler,
// faults of files and options as exceptions caught in main.
#ifndef VEK_TOOL_REPORT_H
#define VEK_TOOL_REPORT_H

#include <stdexcept>
#include <string>

// A bad option, an unreadable or malformed file: the message is printed after
// "vek: " and the tool exits with status 1.
struct ToolError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Exit statuses of the tool.
constexpr int kExitOk = 0;
constexpr int kExitBadInput = 1;
constexpr int kExitRefused = 2;

// A call the library refused: the message is the library's first report in
// the form "FUNC: TEXT: CONTEXT"; the tool exits with status 2.
struct LibraryRefusal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Installs, for the calling thread, the handler that keeps the first fault
// the library reports in any thread and returns to the library, which then
// gives up the call.
void installErrorHandler();
// The command the user typed, shown for the library's internal names.
void setCommandName(const std::string &name);
// Whether the library has reported a fault in any thread.
bool libraryRefused();
// Throws LibraryRefusal once the library has reported a fault.
void checkLibrary();
// The library's wording of a status code.
std::string statusText(int status);

#endif
