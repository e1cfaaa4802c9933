// Interrupts: SIGINT, SIGTERM, SIGHUP and SIGPIPE remove the temporary
// outputs of the run and end the process with status 128 + the signal.
#ifndef VEK_TOOL_INTERRUPT_H
#define VEK_TOOL_INTERRUPT_H

#include <signal.h>

#include <string>

void installInterruptHandlers();

// Temporary files that an interrupt removes: rememberTemporary gives the
// file's slot (-1 when none is free), forgetTemporary hands it back.
int rememberTemporary(const std::string &path);
void forgetTemporary(int slot);

// Keeps interrupts waiting while it lives, for a rename that must not be cut
// short between the file's two names.
class InterruptsHeld {
 public:
  InterruptsHeld();
  ~InterruptsHeld();
  InterruptsHeld(const InterruptsHeld &) = delete;
  InterruptsHeld &operator=(const InterruptsHeld &) = delete;

 private:
  sigset_t saved_;
};

#endif
