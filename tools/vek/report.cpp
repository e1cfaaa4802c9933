#include "report.h"

#include <cstring>
#include <mutex>

#include "vek.h"

namespace {

// The first fault of the run, from whichever thread reported it.
std::mutex faultLock;
std::string firstFault;  // empty until the library reports a fault
std::string commandName = "vek";

// The library's exported functions; other names are its internal ones.
constexpr const char *kExportedNames[] = {
    "vekCreateImageHeader",
    "vekAllocateImage",
    "vekDeallocate",
    "vekSetBorderMode",
    "vekCopy",
    "vekBlur",
    "vekDecimateBlur",
    "vekDecimate",
    "vekResize",
    "vekWarpPerspective",
    "vekWarpPerspectiveQ",
    "vekYUV2RGB",
};

// An internal name ("Decimate", "vekZoom") means nothing to the user: the
// command stands for it.
std::string shownName(const char *funcName) {
  for (const char *name : kExportedNames)
    if (std::strcmp(funcName, name) == 0) return funcName;
  return commandName;
}

// Indexed by the negated status, so the order of entries must not change: -5 gives entry 5, "Bad
// argument". The null entry holds the place of a code without a text.
constexpr const char *kPlainTexts[] = {
    "No Error",
    "Backtrace",
    nullptr,
    "Internal error (bad state)",
    "Insufficient memory",
    "Bad argument",
    "Unsupported function",
    "Iteration convergence failed",
    "Autotrace call",
    "Null pointer to an image header",
    "Incorrect image size",
    "Incorrect offset of ROI of the image",
    "Image must be tiled or must have nonzero data pointer",
    "Incorrect widthStep of the image",
    "Incorrect Color model or channel sequence of the image",
    "Incorrect number of channels in the image",
    "Number of channels for 1U depth image must be one",
    "Incorrect depth value in the image header",
    "Incorrect alpha channel number in the image header",
    "Incorrect data order value in the image header",
    "Incorrect data origin value in the image header",
    "Incorrect data alignment value in the image header",
    "Null pointer to callback function",
    "Incorrect size of the tile",
    "Incorrect COI of the image",
    "Incorrect size of ROI in the image header",
    "Mask image is taled",
    "Null pointer",
    "Incorrect vector length",
    "Incorrect filter structure content",
    "Incorrect transform kernel content",
    "Incorrect filter ofset value",
};
constexpr int kPlainCount = sizeof(kPlainTexts) / sizeof(kPlainTexts[0]);
constexpr const char *kUnknown = "Unknown error or status code";

// Mask faults carry the plain code minus 100; these have a text of their own.
bool hasMaskText(int plain) {
  return (plain >= 10 && plain <= 15) || (plain >= 17 && plain <= 21) ||
         plain == 24 || plain == 25;
}

// Codes without a text of their own are shown by name, which says more than
// "unknown" for the one the library does report (tiles that did not come).
std::string statusLabel(int status) {
  if (status == VEK_STS_ERROR) return "VEK_STS_ERROR";
  return ::statusText(status);
}

int keepFirstFault(int status, const char *funcName, const char *context,
                   const char *, int) {
  if (status == VEK_STS_BACKTRACE || status == VEK_STS_AUTOTRACE) return 0;
  const std::lock_guard<std::mutex> hold(faultLock);
  if (firstFault.empty())
    firstFault =
        shownName(funcName) + ": " + statusLabel(status) + ": " + context;
  return 0;
}

}  // namespace

std::string statusText(int status) {
  if (status <= 0 && -status < kPlainCount && kPlainTexts[-status] != nullptr)
    return kPlainTexts[-status];
  // With a shift of 100, status -110 gives plain 10 and the text "Mask. Incorrect image size",
  // while -2, whose entry is null, gives -98 and ends at kUnknown.
  const int plain = -status - VEK_MASK_STATUS_SHIFT;
  if (plain >= 0 && plain < kPlainCount && hasMaskText(plain))
    return std::string("Mask. ") + kPlainTexts[plain];
  return kUnknown;
}

void installErrorHandler() { vekRedirectError(keepFirstFault); }

void setCommandName(const std::string &name) { commandName = name; }

bool libraryRefused() {
  const std::lock_guard<std::mutex> hold(faultLock);
  return !firstFault.empty();
}

void checkLibrary() {
  const std::lock_guard<std::mutex> hold(faultLock);
  if (!firstFault.empty()) throw LibraryRefusal(firstFault);
}
