// Reading what `gazehub run --dump` writes: the file as JSON and one object of it by path.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace gz::test {

/// The file's JSON; a discarded value when it is missing or not JSON.
inline nlohmann::json readJsonFile(const std::string& path) {
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  return nlohmann::json::parse(ss.str(), nullptr, false);
}

/// The dumped object at path; an empty object, and a test failure, when there is none.
inline const nlohmann::json& dumpedObject(const nlohmann::json& dump, const std::string& path) {
  if (dump.contains("objects"))
    for (const nlohmann::json& o : dump["objects"])
      if (o["path"] == path) return o;
  static const nlohmann::json kNone = nlohmann::json::object();
  ADD_FAILURE() << "no " << path << " in the dump";
  return kNone;
}

}  // namespace gz::test
