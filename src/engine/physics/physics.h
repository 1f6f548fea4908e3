// The physics module for gameplay code: colliders, rigid bodies, the character controller,
// ray casts. Include this one header.
#pragma once

#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace gz {

class Registry;

/// Registers Collider (abstract), BoxCollider, SphereCollider, CapsuleCollider, MeshCollider,
/// CharacterController and Rigidbody.
void registerPhysicsComponents(Registry& r);

}  // namespace gz
