/*
 * Keeps the first fault the library reports through its error callback and throws it later as a
 * LibraryRefusal, outside the callback. installErrorHandler must run before the library calls
 * whose faults matter, and checkLibrary after them. The two are linked by firstFault, which is not
 * cleared here, so once a fault is kept each later check throws it again.
 */
#include "report.h"

#include "vek.h"

namespace {

std::string firstFault;  // empty until the library reports a fault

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
  // Backtrace and autotrace codes are passed over so that they do not take the place of a real
  // fault, and a later fault does not replace the first.
  if (status == VEK_STS_BACKTRACE || status == VEK_STS_AUTOTRACE ||
      !firstFault.empty())
    return 0;
  firstFault =
      std::string(funcName) + ": " + statusLabel(status) + ": " + context;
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

void checkLibrary() {
  if (!firstFault.empty()) throw LibraryRefusal(firstFault);
}
