/*
 * Builds an App and registers the gameplay component classes before the caller gets it.
 */
#include "app/boot.h"

#include "gameplay/register.h"

namespace gz {

std::unique_ptr<App> makeApp(AppOptions options) {
  auto app = std::make_unique<App>(std::move(options));
  registerGameComponents(app->registry());
  return app;
}

}  // namespace gz
