// The engine's composition: every module meets here, and only here.
#include "engine/compose.h"

#include <memory>

#include "engine/anim/anim.h"
#include "engine/app.h"
#include "engine/audio/audio.h"
#include "engine/nav/nav.h"
#include "engine/physics/physics.h"
#include "engine/render/font.h"
#include "engine/render/render.h"
#include "engine/render/text_layout.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/gui.h"
#include "engine/ui/ui.h"
#include "engine/xr/xr.h"

namespace gz {

void registerEngineComponents(Registry& r) {
  registerUiComponents(r);
  registerPhysicsComponents(r);
  registerNavComponents(r);
  registerRenderComponents(r);
  registerXrComponents(r);
  registerAnimComponents(r);
  registerAudioComponents(r);
}

void composeEngine(App& app) {
  registerEngineComponents(app.registry());
  app.scenes_ = &app.installModule<SceneManager>(std::make_unique<SceneManager>(app));
  // The physics world costs a few ms to make: a background load makes it before its switch.
  for (const char* physical : {"Collider", "Rigidbody"})
    app.scenes_->addModuleMaker(physical, [](App& a) { PhysicsWorld::of(a); });
  app.scenes_->addModuleMaker("AudioSource", [](App& a) { AudioSystem::of(a); });
  // Labels measure with the renderer's fonts (which need no GL).
  Gui::of(app).setTextService(
      Gui::TextService{[&app](const std::string& name) { return Fonts::of(app).resolve(name); },
                       [&app](std::string_view text, int font, float size) {
                         TextLayout& layout = app.shared<TextLayout>();
                         TextParams p;
                         p.font = font;
                         p.size = size;
                         p.wrap = false;
                         layout.run(Fonts::of(app), text, p);
                         return Vec2(layout.contentWidth(), layout.contentHeight());
                       }});
  // The headset kit exists from the start, so a stereo scene's loader starting mid-game
  // (when its countdown ends) reads no files and allocates nothing.
  StereoKit::of(app);
  app.world().setEndOfFrameHook([&app] { app.scenes_->endOfFrame(); });
  app.world().setInstantiator([&app](const std::string& name, Object* parent) {
    return app.scenes_->instantiate(name, parent);
  });
}

}  // namespace gz
