// vek blur: vekBlur with a box, an anchor and the source's border modes.
#include <memory>

#include "command.h"
#include "report.h"

namespace {

struct Side {
  const char *name;
  int bits;
};
constexpr Side kSides[] = {{"top", VEK_SIDE_TOP},
                           {"bottom", VEK_SIDE_BOTTOM},
                           {"left", VEK_SIDE_LEFT},
                           {"right", VEK_SIDE_RIGHT},
                           {"all", 15}};

struct BorderSetting {
  int sides;
  int mode;
  int constant;
};

// One "SIDE=MODE" item, MODE being const[:V], replicate, reflect or wrap.
BorderSetting parseBorderItem(const std::string &item) {
  const size_t equals = item.find('=');
  const std::string side = item.substr(0, equals);
  BorderSetting setting{0, 0, 0};
  for (const Side &s : kSides)
    if (side == s.name) setting.sides = s.bits;
  if (equals == std::string::npos || setting.sides == 0)
    throw ToolError(
        "--border: expected SIDE=MODE with SIDE one of top, "
        "bottom, left, right, all, got '" +
        item + "'");
  const std::string mode = item.substr(equals + 1);
  if (mode == "replicate") {
    setting.mode = VEK_BORDER_REPLICATE;
  } else if (mode == "reflect") {
    setting.mode = VEK_BORDER_REFLECT;
  } else if (mode == "wrap") {
    setting.mode = VEK_BORDER_WRAP;
  } else if (mode == "const" || mode.compare(0, 6, "const:") == 0) {
    setting.mode = VEK_BORDER_CONSTANT;
    if (mode.size() > 6) setting.constant = parseInt("border", mode.substr(6));
  } else {
    throw ToolError("--border: unknown mode '" + mode +
                    "' (use const[:V], replicate, reflect or wrap)");
  }
  return setting;
}

std::vector<BorderSetting> parseBorder(const std::string &text) {
  std::vector<BorderSetting> settings;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    settings.push_back(parseBorderItem(text.substr(start, comma - start)));
    if (comma == std::string::npos) return settings;
    start = comma + 1;
  }
}

Operation prepareBlur(const Options &options) {
  Size box{3, 3};
  if (options.has("box")) box = parseSize("box", options.value("box"));
  // The anchor defaults to the box's centre.
  Point anchor{box.width / 2, box.height / 2};
  if (options.has("anchor"))
    anchor = parsePoint("anchor", options.value("anchor"));
  std::vector<BorderSetting> border;
  if (options.has("border")) border = parseBorder(options.value("border"));
  Operation operation;
  operation.run = [box, anchor, border](VekImage *src, VekImage *dst) {
    for (const BorderSetting &setting : border)
      vekSetBorderMode(src, setting.mode, setting.sides, setting.constant);
    vekBlur(src, dst, box.width, box.height, anchor.x, anchor.y);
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
