// Reads a JSON file the gazehub binary wrote (a dump, an input script); a missing or broken
// file reads as a discarded value, which the caller's is_object()/is_array() check catches.
#pragma once

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace gz::test {

inline nlohmann::json readJson(const std::string& path) {
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  return nlohmann::json::parse(ss.str(), nullptr, false);
}

}  // namespace gz::test
