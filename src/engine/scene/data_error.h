// DataError: what is wrong with a piece of game data (a scene or template file, a field value)
// and where: the file, the line and column when known, the object path and the field.
#pragma once

#include <string>

namespace gz {

struct DataError {
  std::string file;    ///< the file the data came from ("" while not yet known)
  int line = 0;        ///< 1-based; 0 when the place is an object and field instead
  int column = 0;      ///< 1-based, with line
  std::string object;  ///< object path from the file's root, "" when none
  std::string field;   ///< "Class.field", an object key, or "" when none
  std::string what;    ///< the fault itself

  bool empty() const { return what.empty(); }
  /// "file, line L, column C: object "path", field "name": what" (the known parts).
  std::string message() const {
    std::string s = file;
    if (line > 0) s += ", line " + std::to_string(line) + ", column " + std::to_string(column);
    if (!object.empty()) s += (s.empty() ? "object \"" : ": object \"") + object + "\"";
    if (!field.empty())
      s += (object.empty() ? (s.empty() ? "" : ": ") : ", ") + std::string("field \"") + field +
           "\"";
    return s + (s.empty() ? "" : ": ") + what;
  }
};

}  // namespace gz
