// CoverFade: an overlay that, once shown, stays opaque for HoldSeconds, fades out over
// FadeSeconds and hides itself. The countdown's black cover uses it, so the cover hides the
// re-centring jump and then gives the view back at play.
#pragma once

#include "engine/core/component.h"
#include "engine/ui/ui.h"

namespace gz {

class CoverFade : public Component {
 public:
  Ref<Image> Cover;  ///< the image to fade; the one on this object when empty
  float HoldSeconds = 1.1f;
  float FadeSeconds = 0.4f;
  float elapsed = 0;

  void OnEnable() override;
  void Update() override;
  GZ_REFLECT(CoverFade, Component, Cover, HoldSeconds, FadeSeconds, elapsed)

 private:
  float alpha_ = 1;  // the image's alpha as the scene set it
};

}  // namespace gz
