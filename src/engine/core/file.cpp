/*
 * Reads whole files in binary mode and stamps them by size and modification time; either call
 * returns false and leaves out untouched when the file cannot be opened or examined.
 */
#include "engine/core/file.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace gz {

bool readFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

bool fileStamp(const std::string& path, FileStamp& out) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  out =
      FileStamp{(long long)st.st_size, (long long)st.st_mtim.tv_sec, (long long)st.st_mtim.tv_nsec};
  return true;
}

}  // namespace gz
