// Runs the gazehub binary and captures what it prints.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace gz::test {

struct RunResult {
  int code = -1;
  std::string output;  ///< stdout and stderr together
};

/// Runs `gazehub <args>` through the shell; args must be quoted by the caller where needed.
/// A prefix (such as a command that changes the user) goes before the binary.
inline RunResult runGazehub(const std::string& args, const std::string& prefix = "") {
  RunResult r;
  const std::string cmd = prefix + " '" + GAZEHUB_BINARY + "' " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.output.append(buf.data(), n);
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

}  // namespace gz::test
