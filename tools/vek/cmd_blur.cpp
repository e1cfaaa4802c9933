// vek blur: vekBlur with a box, an anchor and the source's border modes.
#include <memory>

#include "border.h"
#include "checks.h"
#include "command.h"
#include "report.h"

namespace {

Operation prepareBlur(const Options &options) {
  Size box{3, 3};
  if (options.has("box")) box = parseSize("box", options.value("box"));
  // This must precede the anchor: with extents of at least 1, half the box is always a valid
  // position in it. A width of 3 gives column 1, a width of 4 gives column 2.
  checkExtents("box", box, 1);
  // The anchor defaults to the box's centre.
  Point anchor{box.width / 2, box.height / 2};
  if (options.has("anchor")) {
    anchor = parsePoint("anchor", options.value("anchor"));
    // Valid columns run from 0 to width - 1 and rows from 0 to height - 1, so a 3x3 box accepts
    // 2,2 and refuses 3,0.
    if (anchor.x < 0 || anchor.y < 0 || anchor.x >= box.width ||
        anchor.y >= box.height)
      throw ToolError("--anchor " + options.value("anchor") +
                      " lies outside the " + sizeText(box.width, box.height) +
                      " box (columns and rows count from 0)");
  }
  std::vector<BorderSetting> border;
  if (options.has("border")) border = parseBorder(options.value("border"));
  Operation operation;
  // The closures hold the settings by value because they are called after this function has
  // returned.
  operation.check = [border](const Shape &, SampleType type) {
    checkBorderConstants(border, type);
  };
  operation.split = Split::Regions;
  operation.floatInOneCall = true;
  operation.run = [box, anchor, border](VekImage *src, VekImage *dst,
                                        const Piece *piece) {
    applyBorder(src, border);
    // A piece of the destination from the same place of the source.
    VekROI region{};
    // Without a piece no region is set and the call covers the whole images.
    if (piece != nullptr) {
      // Channel 0 selects all channels. One region serves both headers because blurring keeps the
      // picture's size, so source and destination coordinates agree.
      vekSetROI(&region, 0, piece->x, piece->y, piece->width, piece->height);
      src->roi = &region;
      dst->roi = &region;
    }
    vekBlur(src, dst, box.width, box.height, anchor.x, anchor.y);
    // The region is a local variable, so both headers must drop their pointers to it before this
    // call returns.
    src->roi = nullptr;
    dst->roi = nullptr;
  };
  return operation;
}

}  // namespace

Command blurCommand() {
  Command command;
  command.name = "blur";
  command.summary =
      "Replace each pixel by the mean of a box around it (vekBlur); pixels "
      "beyond the edge come from the border modes.";
  command.example = "vek blur --box 5x5 --border all=reflect in.png out.png";
  command.options = {
      {"box", "WxH", "box of W columns and H rows (default 3x3)"},
      {"anchor", "X,Y",
       "the box's column and row on the pixel computed (default the "
       "centre)"},
      {"border", "SIDE=MODE[,...]",
       "per side (top, bottom, left, right, all): const[:V], replicate, "
       "reflect or wrap (default const:0)"},
  };
  command.prepare = prepareBlur;
  command.demoArgs = {"--box", "9x9", "--border", "all=reflect"};
  command.benchArgs = {"--box", "5x5", "--border", "all=replicate"};
  return command;
}
