// Makes an App with every engine and gameplay component class registered.
#pragma once

#include <memory>

#include "engine/app.h"

namespace gz {

std::unique_ptr<App> makeApp(AppOptions options);

}  // namespace gz
