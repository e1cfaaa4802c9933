// Command-line options in the GNU style: --name VALUE, --name=VALUE, flags
// without a value, "--" ending the options; and the value syntaxes.
#ifndef VEK_TOOL_OPTIONS_H
#define VEK_TOOL_OPTIONS_H

#include <map>
#include <string>
#include <vector>

struct OptionRule {
  const char *name;       // without the leading "--"
  const char *valueName;  // null for a flag
  const char *help;
};

struct Options {
  std::map<std::string, std::string> values;  // flags map to ""
  std::vector<std::string> operands;

  bool has(const std::string &name) const { return values.count(name) > 0; }
  const std::string &value(const std::string &name) const {
    return values.at(name);
  }
};

// Parses args against the allowed options; throws ToolError naming the
// command for an unknown option or a missing value.
Options parseOptions(const std::string &command,
                     const std::vector<std::string> &args,
                     const std::vector<const OptionRule *> &allowed);

struct Size {
  int width;
  int height;
};
struct Point {
  int x;
  int y;
};

// Value parsers; each throws ToolError naming the option and the syntax.
int parseInt(const std::string &option, const std::string &text);
Size parseSize(const std::string &option, const std::string &text);    // WxH
Point parsePoint(const std::string &option, const std::string &text);  // X,Y
// x,y,w,h
std::vector<int> parseInts(const std::string &option, const std::string &text,
                           size_t count, const char *syntax);
// count numbers (decimal, with an exponent, or nan/inf) separated by commas.
std::vector<double> parseDoubles(const std::string &option,
                                 const std::string &text, size_t count,
                                 const char *syntax);
// A byte count with an optional k, M or G suffix.
size_t parseBytes(const std::string &option, const std::string &text);

#endif
