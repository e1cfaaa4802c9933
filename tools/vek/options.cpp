/*
 * Turns a command's arguments into an Options value in one pass from left to right, and converts
 * single values afterwards. parseOptions checks names and whether a value is present but stores
 * the value as raw text, so a malformed number only shows when one of the value parsers is called
 * on it. Those parsers rest on two strict readers that accept a text only if it is used up to its
 * end, and they report a bad one through a single function that throws ToolError.
 */
#include "options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "report.h"

namespace {

const OptionRule *findOption(const std::vector<const OptionRule *> &allowed,
                             const std::string &name) {
  for (const OptionRule *rule : allowed)
    if (name == rule->name) return rule;
  return nullptr;
}

[[noreturn]] void badValue(const std::string &option, const std::string &text,
                           const char *syntax) {
  throw ToolError("--" + option + ": expected " + syntax + ", got '" + text +
                  "'");
}

// Leading blanks and a sign pass, as strtol takes them, but "7x" and "7 " stop before the end and
// fail. The value is left unset on failure.
bool readInt(const std::string &text, int &value) {
  if (text.empty()) return false;
  char *end = nullptr;
  // strtol reports overflow through errno and does not clear it on success, so an older error
  // would otherwise be taken for a new one.
  errno = 0;
  const long parsed = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0' || errno != 0 || parsed < INT_MIN || parsed > INT_MAX)
    return false;
  value = int(parsed);
  return true;
}

// A number beyond the range of double is not refused: "1e999" gives infinity, which is accepted
// just like "inf".
bool readDouble(const std::string &text, double &value) {
  if (text.empty()) return false;
  char *end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return *end == '\0';
}

// Empty parts are kept, so "1,,2" gives "1", "" and "2", and an empty text gives one empty part;
// the readers then refuse them.
std::vector<std::string> split(const std::string &text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

}  // namespace

Options parseOptions(const std::string &command,
                     const std::vector<std::string> &args,
                     const std::vector<const OptionRule *> &allowed) {
  Options options;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string &arg = args[i];
    // A lone "-" is an operand. "-5" is not, and is refused below unless it follows "--".
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      options.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // Stored without asking the allowed list, whereas "--help" is accepted only if a rule names
    // it.
    if (arg == "-h") {
      options.values["help"] = "";
      continue;
    }
    if (arg.compare(0, 2, "--") != 0)
      throw ToolError(command + ": unknown option '" + arg + "' (see vek " +
                      command + " --help)");
    // For "--size=4x3" equals is 6 and the name is the 4 characters from 2 on. Without a "=" the
    // length stays huge and substr stops at the end of the text.
    const size_t equals = arg.find('=');
    const std::string name = arg.substr(2, equals - 2);
    const OptionRule *rule = findOption(allowed, name);
    if (rule == nullptr)
      throw ToolError(command + ": unknown option '--" + name + "' (see vek " +
                      command + " --help)");
    if (rule->valueName == nullptr) {
      if (equals != std::string::npos)
        throw ToolError(command + ": option '--" + name + "' takes no value");
      options.values[name] = "";
    } else if (equals != std::string::npos) {
      options.values[name] = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      // The next argument is taken whatever it looks like, so a value may begin with "-". A
      // repeated option overwrites the earlier value.
      options.values[name] = args[++i];
    } else {
      throw ToolError(command + ": option '--" + name + "' needs a value (" +
                      rule->valueName + ")");
    }
  }
  return options;
}

int parseInt(const std::string &option, const std::string &text) {
  int value;
  if (!readInt(text, value)) badValue(option, text, "a number");
  return value;
}

std::vector<int> parseInts(const std::string &option, const std::string &text,
                           size_t count, const char *syntax) {
  const std::vector<std::string> parts = split(text, ',');
  std::vector<int> values(parts.size());
  // Checked before the loop, which indexes both vectors up to count.
  if (parts.size() != count) badValue(option, text, syntax);
  for (size_t i = 0; i < count; ++i)
    if (!readInt(parts[i], values[i])) badValue(option, text, syntax);
  return values;
}

std::vector<double> parseDoubles(const std::string &option,
                                 const std::string &text, size_t count,
                                 const char *syntax) {
  const std::vector<std::string> parts = split(text, ',');
  std::vector<double> values(parts.size());
  if (parts.size() != count) badValue(option, text, syntax);
  for (size_t i = 0; i < count; ++i)
    if (!readDouble(parts[i], values[i])) badValue(option, text, syntax);
  return values;
}

Size parseSize(const std::string &option, const std::string &text) {
  const std::vector<std::string> parts = split(text, 'x');
  Size size;
  if (parts.size() != 2 || !readInt(parts[0], size.width) ||
      !readInt(parts[1], size.height))
    badValue(option, text, "WxH");
  return size;
}

Point parsePoint(const std::string &option, const std::string &text) {
  const std::vector<int> values = parseInts(option, text, 2, "X,Y");
  return {values[0], values[1]};
}

size_t parseBytes(const std::string &option, const std::string &text) {
  std::string digits = text;
  size_t unit = 1;
  if (!digits.empty() && (digits.back() == 'k' || digits.back() == 'K')) {
    unit = size_t(1) << 10;
    digits.pop_back();
  } else if (!digits.empty() &&
             (digits.back() == 'M' || digits.back() == 'm')) {
    unit = size_t(1) << 20;
    digits.pop_back();
  } else if (!digits.empty() &&
             (digits.back() == 'G' || digits.back() == 'g')) {
    unit = size_t(1) << 30;
    digits.pop_back();
  }
  int value;
  if (!readInt(digits, value) || value <= 0)
    badValue(option, text, "a positive size such as 65536, 256k, 64M or 2G");
  // Widened before multiplying: "2G" is 2 times 1073741824, which no longer fits an int.
  return size_t(value) * unit;
}
