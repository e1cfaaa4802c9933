// vek demo: every operation on a picture drawn in code, one PNG each and a
// labelled contact sheet.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "command.h"
#include "draw.h"
#include "imagefile.h"
#include "report.h"

namespace {

constexpr int kPictureWidth = 384;
constexpr int kPictureHeight = 256;
constexpr int kMargin = 12;
constexpr int kLabelHeight = kGlyphHeight + 8;
constexpr int kSheetColumns = 2;

struct Panel {
  std::string label;
  Raster picture;
};

std::string joined(const char *name, const std::vector<std::string> &args) {
  std::string text = name;
  for (const std::string &arg : args) text += " " + arg;
  return text;
}

Raster contactSheet(const std::vector<Panel> &panels) {
  int cellWidth = 0, cellHeight = 0;
  for (const Panel &panel : panels) {
    cellWidth =
        std::max({cellWidth, panel.picture.width, textWidth(panel.label)});
    cellHeight = std::max(cellHeight, panel.picture.height);
  }
  const int columns = std::min<int>(kSheetColumns, int(panels.size()));
  const int rows = (int(panels.size()) + columns - 1) / columns;
  const int stepX = cellWidth + kMargin;
  const int stepY = cellHeight + kLabelHeight + kMargin;
  Raster sheet;
  shapeRaster(sheet, kMargin + columns * stepX, kMargin + rows * stepY, 3,
              SampleType::U8);
  std::fill(sheet.data.begin(), sheet.data.end(), 48);
  for (size_t i = 0; i < panels.size(); ++i) {
    const int x = kMargin + int(i % columns) * stepX;
    const int y = kMargin + int(i / columns) * stepY;
    drawText(sheet, x, y, panels[i].label, {255, 255, 255});
    placePicture(sheet, panels[i].picture, x, y + kLabelHeight);
  }
  return sheet;
}

// Runs the command with the panel's options and writes its result to path.
Panel operationPanel(const Command &command,
                     const std::vector<std::string> &args,
                     const Raster &picture, const std::string &path) {
  const Options panelOptions = parseCommandOptions(command, args);
  const Operation operation = prepareOperation(command, panelOptions);
  const Raster input = command.demoInput ? command.demoInput(picture) : picture;
  const Raster result =
      runInMemory(operation, readSettings(panelOptions), input);
  writeImage(path, result);
  std::string label = joined(command.name, args);
  if (command.demoNote != nullptr) label += std::string(" ") + command.demoNote;
  std::printf("wrote %s (%s)\n", path.c_str(), label.c_str());
  return {label, result};
}

void makeFolder(const std::string &path) {
  if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
    throw ToolError("cannot make " + path + ": " + std::strerror(errno));
}

}  // namespace

int demoMain(const std::vector<std::string> &args) {
  const Command &self = *findCommand("demo");
  std::vector<const OptionSpec *> allowed;
  for (const OptionSpec &spec : self.options) allowed.push_back(&spec);
  const Options options = parseOptions("demo", args, allowed);
  if (options.has("help")) {
    printCommandHelp(self);
    return kExitOk;
  }
  if (options.operands.size() > 1)
    throw ToolError("demo: expected at most one folder");
  const std::string folder =
      options.operands.empty() ? "demo" : options.operands[0];
  makeFolder(folder);

  const Raster picture = testPicture(kPictureWidth, kPictureHeight);
  std::vector<Panel> panels = {{"picture", picture}};
  writeImage(folder + "/picture.png", picture);
  std::printf("wrote %s/picture.png (the test picture)\n", folder.c_str());
  for (const Command &command : commandTable()) {
    if (command.main) continue;
    const std::string stem = folder + "/" + command.name;
    panels.push_back(
        operationPanel(command, command.demoArgs, picture, stem + ".png"));
    for (size_t i = 0; i < command.moreDemoArgs.size(); ++i)
      panels.push_back(
          operationPanel(command, command.moreDemoArgs[i], picture,
                         stem + "-" + std::to_string(i + 2) + ".png"));
  }
  writeImage(folder + "/demo.png", contactSheet(panels));
  std::printf("wrote %s/demo.png (all of them, labelled)\n", folder.c_str());
  return kExitOk;
}
