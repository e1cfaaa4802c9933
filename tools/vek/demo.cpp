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

// The demo arguments of warp and resize contain pixel positions meant for this size, so changing
// it means changing them too.
constexpr int kPictureWidth = 384;
constexpr int kPictureHeight = 256;
constexpr int kMargin = 12;
// Leaves 8 pixels between the bottom of the caption's glyphs and the picture below.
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

// Measures the panels first and then places them all in cells of one size. Labels count towards
// the width, so that a long one does not run into its neighbour. The list must not be empty,
// because the column count is a divisor.
Raster contactSheet(const std::vector<Panel> &panels) {
  int cellWidth = 0, cellHeight = 0;
  for (const Panel &panel : panels) {
    cellWidth =
        std::max({cellWidth, panel.picture.width, textWidth(panel.label)});
    cellHeight = std::max(cellHeight, panel.picture.height);
  }
  const int columns = std::min<int>(kSheetColumns, int(panels.size()));
  // Rounds up, so that a last row that is not full still gets its space: 5 panels in 2 columns
  // make (5 + 1) / 2 = 3 rows.
  const int rows = (int(panels.size()) + columns - 1) / columns;
  const int stepX = cellWidth + kMargin;
  const int stepY = cellHeight + kLabelHeight + kMargin;
  Raster sheet;
  // Each step already holds the margin after its cell, and the extra kMargin is the one before the
  // first. Two cells 384 wide give 12 + 2 * 396 = 804 pixels.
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

// The options that every run of a panel begins with.
std::vector<std::string> sharedArgs(const DemoPanel &panel) {
  // Starts from the whole first run and cuts it down against each run in turn, so the panel needs
  // at least one run.
  std::vector<std::string> shared = panel.runs.front();
  for (const std::vector<std::string> &run : panel.runs) {
    // Counts the leading arguments that agree. For resize-down, nn against linear leaves
    // "--factor", "1/2" and "--inter".
    size_t n = 0;
    while (n < shared.size() && n < run.size() && shared[n] == run[n]) ++n;
    shared.resize(n);
  }
  return shared;
}

// Pictures two to a row, each under its caption.
Raster captionedGrid(const std::vector<Panel> &cells) {
  int cellWidth = 0, cellHeight = 0;
  for (const Panel &cell : cells) {
    cellWidth =
        std::max({cellWidth, cell.picture.width, textWidth(cell.label)});
    cellHeight = std::max(cellHeight, cell.picture.height);
  }
  const int columns = std::min<int>(2, int(cells.size()));
  const int rows = (int(cells.size()) + columns - 1) / columns;
  const int stepX = cellWidth + kMargin;
  // Rows stand closer than on the contact sheet, so that the grid reads as one panel.
  const int stepY = cellHeight + kLabelHeight + kMargin / 2;
  Raster grid;
  // The last column's and row's margins are taken off again, as the contact sheet puts its own
  // margin around the grid. Two cells 192 wide give 2 * 204 - 12 = 396 pixels.
  shapeRaster(grid, columns * stepX - kMargin, rows * stepY - kMargin / 2, 3,
              SampleType::U8);
  std::fill(grid.data.begin(), grid.data.end(), 48);
  for (size_t i = 0; i < cells.size(); ++i) {
    const int x = int(i % columns) * stepX, y = int(i / columns) * stepY;
    drawText(grid, x, y, cells[i].label, {200, 200, 200});
    placePicture(grid, cells[i].picture, x, y + kLabelHeight);
  }
  return grid;
}

// Runs the panel's runs on the picture and writes their grid, labelled with
// the options they share and captioned with the rest.
Panel runDemoPanel(const Command &command, const DemoPanel &panel,
                   const Raster &picture, const std::string &folder) {
  const std::vector<std::string> shared = sharedArgs(panel);
  std::vector<Panel> results;
  std::string captions;
  for (const std::vector<std::string> &run : panel.runs) {
    const Options options = parseCommandOptions(command, run);
    const Operation operation = prepareOperation(command, options);
    std::string caption;
    // Skips the shared arguments, which the label already shows. A run with nothing beyond them
    // gets an empty caption.
    for (size_t i = shared.size(); i < run.size(); ++i)
      caption += (caption.empty() ? "" : " ") + run[i];
    // The first caption follows the label after a space and the others after a bar, so that the
    // line printed below ends in "--inter nn | linear | cubic | super" for resize-down.
    captions += (captions.empty() ? " " : " | ") + caption;
    results.push_back(
        {caption, runInMemory(operation, readSettings(options), picture)});
  }
  const Raster grid = captionedGrid(results);
  const std::string path = folder + "/" + panel.file + ".png";
  writeImage(path, grid);
  const std::string label = joined(command.name, shared);
  std::printf("wrote %s (%s)\n", path.c_str(), (label + captions).c_str());
  return {label, grid};
}

// Runs the command with the panel's options and writes its result to path.
Panel operationPanel(const Command &command,
                     const std::vector<std::string> &args,
                     const Raster &picture, const std::string &path) {
  const Options panelOptions = parseCommandOptions(command, args);
  const Operation operation = prepareOperation(command, panelOptions);
  // Some commands need another kind of input: yuv2rgb turns the picture into YUV first, so that
  // its result should look like the test picture again.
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
  // A folder that already exists is fine, so the demo can be repeated into it. Only the last part
  // of the path is made, and a missing parent ends in the error.
  if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
    throw ToolError("cannot make " + path + ": " + std::strerror(errno));
}

}  // namespace

int demoMain(const std::vector<std::string> &args) {
  const Command &self = *findCommand("demo");
  // The pointers refer to rules inside the command table, which is static and so outlives them.
  std::vector<const OptionRule *> allowed;
  for (const OptionRule &rule : self.options) allowed.push_back(&rule);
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
  // The untouched picture comes first for comparison, and it also ensures that contactSheet never
  // gets an empty list.
  std::vector<Panel> panels = {{"picture", picture}};
  writeImage(folder + "/picture.png", picture);
  std::printf("wrote %s/picture.png (the test picture)\n", folder.c_str());
  for (const Command &command : commandTable()) {
    // Commands with their own main, this one among them, have no prepare function to run.
    if (command.main) continue;
    for (const DemoPanel &panel : command.demoPanels)
      panels.push_back(runDemoPanel(command, panel, picture, folder));
    // Panels of several runs replace the single ones, so demoArgs and moreDemoArgs are not used
    // for such a command.
    if (!command.demoPanels.empty()) continue;
    const std::string stem = folder + "/" + command.name;
    panels.push_back(
        operationPanel(command, command.demoArgs, picture, stem + ".png"));
    // The first panel's file has no number, so the further ones count from 2: warp.png is followed
    // by warp-2.png.
    for (size_t i = 0; i < command.moreDemoArgs.size(); ++i)
      panels.push_back(
          operationPanel(command, command.moreDemoArgs[i], picture,
                         stem + "-" + std::to_string(i + 2) + ".png"));
  }
  writeImage(folder + "/demo.png", contactSheet(panels));
  std::printf("wrote %s/demo.png (all of them, labelled)\n", folder.c_str());
  return kExitOk;
}
