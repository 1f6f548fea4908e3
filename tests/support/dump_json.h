// One object of what `gazehub run --dump` writes, found by its path.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "support/read_json.h"

namespace gz::test {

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
