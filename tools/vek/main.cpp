// vek: runs the library's operations on picture files.
#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "command.h"
#include "interrupt.h"
#include "report.h"

namespace {

// Names of up to 8 characters share a line with their summary.
void printUsage() {
  std::printf(
      "Usage: vek COMMAND [options] INPUT OUTPUT\n"
      "       vek COMMAND --help\n"
      "       vek --version\n\nCommands:\n");
  for (const Command &command : commandTable()) {
    // A name wider than the column puts its summary on the next line.
    const char *gap = std::strlen(command.name) > 8 ? "\n           " : " ";
    std::printf("  %-8s%s%s\n", command.name, gap, command.summary);
  }
  std::printf("\nExample:\n  vek blur --box 5x5 in.png out.png\n");
}

int runCommand(const Command &command, const std::vector<std::string> &args) {
  if (command.main) return command.main(args);
  setCommandName(command.name);
  const Options options = parseCommandOptions(command, args);
  if (options.has("help")) {
    printCommandHelp(command);
    return kExitOk;
  }
  if (options.operands.size() != 2)
    throw ToolError(std::string(command.name) +
                    ": expected INPUT and OUTPUT files (see vek " +
                    command.name + " --help)");
  const Settings settings = readSettings(options);
  const Operation operation = prepareOperation(command, options);
  const RunStats stats =
      runOnFiles(operation, settings, options.operands[0], options.operands[1]);
  if (options.has("stats"))
    std::fprintf(stderr, "vek: %s\n", statsLine(operation, stats).c_str());
  return kExitOk;
}

}  // namespace

int main(int argc, char **argv) {
  // The library's scratch buffers of a piece or a tile come and go by the
  // thousand: kept in the heap for the next ones rather than mapped and
  // unmapped, which costs a page fault for each page every time.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  installErrorHandler();
  installInterruptHandlers();
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::fprintf(stderr, "vek: no command (see vek --help)\n");
    return kExitBadInput;
  }
  if (args[0] == "--help" || args[0] == "-h") {
    printUsage();
    return kExitOk;
  }
  if (args[0] == "--version") {
    std::printf("vek %s\n", VEK_TOOL_VERSION);
    return kExitOk;
  }
  const Command *command = findCommand(args[0]);
  try {
    if (command == nullptr)
      throw ToolError("unknown command '" + args[0] + "' (see vek --help)");
    return runCommand(*command,
                      std::vector<std::string>(args.begin() + 1, args.end()));
  } catch (const LibraryRefusal &refusal) {
    std::fprintf(stderr, "vek: %s\n", refusal.what());
    return kExitRefused;
  } catch (const ToolError &error) {
    std::fprintf(stderr, "vek: %s\n", error.what());
    return kExitBadInput;
  } catch (const std::bad_alloc &) {
    std::fprintf(stderr, "vek: out of memory\n");
    return kExitBadInput;
  }
}
