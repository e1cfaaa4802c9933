// The per-thread error context, the reporting call, the default handler and
// the texts of the status codes.
#include <cstdio>
#include <cstdlib>

#include "frame/ownframe.h"

namespace {

// Size of the zero-filled block that holds a thread's context.
constexpr size_t kContextBlockBytes = 1868;
// The block is allocated by its fixed size, not by the record's, so a record that outgrew it would
// be written past its end.
static_assert(sizeof(VekErrorContext) <= kContextBlockBytes);

// Owns the calling thread's context and frees it when the thread ends.
struct ContextSlot {
  VekErrorContext *context = nullptr;
  // Matches the calloc in ownCreateContext; a thread that never asked for a context frees null,
  // which does nothing.
  ~ContextSlot() { std::free(context); }
};

thread_local ContextSlot tlsSlot;

// The zeroed block already gives status 0 and error mode 0, so only the fields with other starting
// values are set.
VekErrorContext *ownCreateContext() {
  auto *context =
      static_cast<VekErrorContext *>(std::calloc(1, kContextBlockBytes));
  if (context == nullptr) return nullptr;
  context->handler = ownDefaultErrorHandler;
  context->traceMark = -1;
  return context;
}

// Indexed by the negated status, so the order is part of the interface: -5 gives "Bad argument". A
// null entry marks a code without a text; inserting a line would shift every later code.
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

// Plain codes whose mask variant (code - 100) has a text of its own.
constexpr bool hasMaskText(int plain) {
  return (plain >= 10 && plain <= 15) || (plain >= 17 && plain <= 21) ||
         plain == 24 || plain == 25;
}

// The longest text used here has 54 characters; with the prefix of 6 and the final zero it needs
// 61. A text that did not fit would stop the build, because the table is computed in a constant
// expression.
struct MaskText {
  char text[72];
};

// "Mask. " followed by the plain text, built at compile time.
constexpr MaskText maskText(const char *plain) {
  // Zeroing the whole array supplies the terminator, which the loops never write.
  MaskText result{};
  constexpr char kPrefix[] = "Mask. ";
  int n = 0;
  for (int i = 0; kPrefix[i] != '\0'; ++i) result.text[n++] = kPrefix[i];
  for (int i = 0; plain != nullptr && plain[i] != '\0'; ++i)
    result.text[n++] = plain[i];
  return result;
}

struct MaskTexts {
  MaskText entries[kPlainCount];
};

constexpr MaskTexts buildMaskTexts() {
  MaskTexts texts{};
  for (int i = 0; i < kPlainCount; ++i)
    if (hasMaskText(i)) texts.entries[i] = maskText(kPlainTexts[i]);
  return texts;
}

// Lives as long as the program, so ownStatusText can return pointers into it.
constexpr MaskTexts kMaskTexts = buildMaskTexts();

}  // namespace

// Creates the context on a thread's first use and never returns null. Running out of memory ends
// the process directly, since ownReportError would itself need a context.
VekErrorContext *ownGetContext() {
  if (tlsSlot.context == nullptr) {
    tlsSlot.context = ownCreateContext();
    if (tlsSlot.context == nullptr)
      ownFatalExit("Problem to allocate memory for TLS VEK context.");
  }
  return tlsSlot.context;
}

int ownGetStatus() { return ownGetContext()->status; }

void ownSetStatus(int status) { ownGetContext()->status = status; }

int ownGetErrMode() { return ownGetContext()->errMode; }

// The two trace codes reach the handler without replacing the stored status, so the real fault
// stays readable. VEK_STS_OK clears the status and skips the handler; for other codes the
// handler's result is passed back.
int ownReportError(int status, const char *funcName, const char *context,
                   const char *file, int line) {
  VekErrorContext *errorContext = ownGetContext();
  if (status != VEK_STS_BACKTRACE && status != VEK_STS_AUTOTRACE) {
    errorContext->status = status;
    if (status == VEK_STS_OK) return 0;
  }
  return errorContext->handler(status, funcName, context, file, line);
}

// In mode 0 a report does not return to its caller; in other modes the caller goes on and must
// handle the failure itself.
int ownDefaultErrorHandler(int, const char *, const char *, const char *, int) {
  if (ownGetErrMode() == 0) std::exit(1);
  return 0;
}

// Plain codes run from 0 to -31 and mask codes lie 100 lower. For -110, plain becomes 10 and the
// result is "Mask. Incorrect image size". Positive codes, the gap between the ranges and codes
// without a text give the unknown text.
const char *ownStatusText(int status) {
  constexpr const char *kUnknown = "Unknown error or status code";
  if (status <= 0 && status > -kPlainCount && kPlainTexts[-status] != nullptr)
    return kPlainTexts[-status];
  if (status > -VEK_MASK_STATUS_SHIFT ||
      status <= -VEK_MASK_STATUS_SHIFT - kPlainCount)
    return kUnknown;
  const int plain = -(status + VEK_MASK_STATUS_SHIFT);
  if (hasMaskText(plain)) return kMaskTexts.entries[plain].text;
  return kUnknown;
}

void ownFatalExit(const char *message) {
  std::fputs(message, stderr);
  std::fputc('\n', stderr);
  std::abort();
}

// Affects the calling thread only. Null restores the default handler, so the report never calls a
// null pointer; the returned handler lets the caller put the old one back.
VekErrorCallBack vekRedirectError(VekErrorCallBack handler) {
  VekErrorContext *context = ownGetContext();
  const VekErrorCallBack previous = context->handler;
  context->handler = handler != nullptr ? handler : ownDefaultErrorHandler;
  return previous;
}
