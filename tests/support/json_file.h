// Reads the JSON files the gazehub binary writes (dumps) and the shipped demo scripts.
#pragma once

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace gz::test {

/// The file's JSON; a discarded value when the file is missing or malformed.
inline nlohmann::json readJson(const std::string& path) {
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  return nlohmann::json::parse(ss.str(), nullptr, false);
}

}  // namespace gz::test
