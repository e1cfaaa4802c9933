/*
 * Turns the text of a border option into settings and puts them on an image. parseBorder cuts the
 * text at commas and has each piece decoded on its own, and the first bad piece ends the work with
 * a ToolError. applyBorder then makes one library call per setting, in the order of the text.
 */
#include "border.h"

#include "options.h"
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

// One "SIDE=MODE" item, MODE being const[:V], replicate, reflect or wrap.
BorderSetting parseBorderItem(const std::string &item) {
  const size_t equals = item.find('=');
  // Without an equals sign this takes the whole item, and the test below throws before equals + 1
  // is used. Sides still 0 means that no name matched.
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
    // "const:" is six characters long, so "const" and "const:" both keep the constant 0, while
    // "const:7" parses "7".
    if (mode.size() > 6) setting.constant = parseInt("border", mode.substr(6));
  } else {
    throw ToolError("--border: unknown mode '" + mode +
                    "' (use const[:V], replicate, reflect or wrap)");
  }
  return setting;
}

}  // namespace

std::vector<BorderSetting> parseBorder(const std::string &text) {
  std::vector<BorderSetting> settings;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    // At the last item comma is npos and the count is huge, which substr cuts to the end of the
    // text. Empty text or a trailing comma yields an empty item, which is refused.
    settings.push_back(parseBorderItem(text.substr(start, comma - start)));
    if (comma == std::string::npos) return settings;
    start = comma + 1;
  }
}

void applyBorder(VekImage *image, const std::vector<BorderSetting> &settings) {
  for (const BorderSetting &setting : settings)
    vekSetBorderMode(image, setting.mode, setting.sides, setting.constant);
}
