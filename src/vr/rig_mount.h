// RigMount: joins a camera rig template to the game body of a scene. A game is written once
// as a body template; its two scene files add either the flat rig or the stereo rig, and the
// scene file points the rig's RigMount at the body's head object and player. On Awake the rig
// moves under Mount (keeping its local pose) and, unless the player already has cameras, hands
// the player its cameras, BackBlack and per-view object lists.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/render/render.h"
#include "vr/plc.h"

namespace gz {

class RigMount : public Component {
 public:
  Ref<Object> Mount;  ///< the object the rig rides on (the player's head); empty: stays a root
  Ref<PLC> Player;    ///< the player controller that drives the view
  std::vector<Ref<Camera>> Cameras;  ///< left, right
  Ref<Object> BackBlack;
  std::vector<Ref<Object>> TurnOnbjects;
  std::vector<Ref<Object>> TurnOffObjects;

  void Awake() override;
  /// Hands the rig's pieces to its player once; safe to call again.
  void bind();
  /// Finds the rig that serves player and binds it (for players that wake first).
  static void bindPlayer(PLC& player);

  GZ_REFLECT(RigMount, Component, Mount, Player, Cameras, BackBlack, TurnOnbjects, TurnOffObjects)

 private:
  bool bound_ = false;
};

}  // namespace gz
