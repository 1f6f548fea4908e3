// Navigation: a navigation mesh over the scene's walkable ground and agents that walk on it.
//
// The mesh is built from the static colliders of the running scene (colliders on objects
// without a Rigidbody, triggers and character controllers left out): colliders marked
// walkable give the ground, every other one is an obstacle the mesh is cut around (by the
// agent radius). It is built on first use by an agent or a query, and again after walkable
// colliders were created or destroyed (a new scene). A NavMeshSettings component anywhere in
// the scene sets the agent size the mesh is built for.
//
// Agents move in their Update: they follow the path to their destination at speed, turn at
// angularSpeed, speed up and brake by acceleration, and stay on the mesh. Paths are found at
// once, so remainingDistance is right as soon as SetDestination returns.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/math/math.h"

namespace gz {

class App;
class Registry;

/// What the navigation mesh is built for. Lengths in metres, slope in degrees.
struct NavMeshBuildSettings {
  float agentRadius = 0.5f;  ///< the mesh keeps this far from obstacles
  float agentHeight = 2;     ///< lowest clearance an agent passes under
  float agentClimb = 0.4f;   ///< highest step an agent walks up
  float agentSlope = 45;     ///< steepest walkable ground
  /// Horizontal sampling; coarser builds faster and follows edges less closely. Areas wider
  /// than 400 cells are sampled coarser, so a 200 m island builds at 0.5 m.
  float cellSize = 0.3f;
  float cellHeight = 0.2f;  ///< vertical sampling
};

/// Where a navigation mesh came from: built from the geometry, copied from one this process made
/// for the same geometry, or read from the baked file of that geometry (`gazehub bake`).
enum class NavMeshOrigin { Built, Kept, Baked };

/// Scene-set build settings for the navigation mesh (the first active one is used).
class NavMeshSettings : public Component {
 public:
  float agentRadius = 0.5f;
  float agentHeight = 2;
  float agentClimb = 0.4f;
  float agentSlope = 45;
  float cellSize = 0.3f;
  float cellHeight = 0.2f;
  NavMeshBuildSettings settings() const;
  static void reflect(ClassBuilder<NavMeshSettings>& c);
};

class NavMeshAgent : public Component {
 public:
  enum class PathStatus { Complete, Partial, Invalid };

  float speed = 3.5f;          ///< top speed, m/s
  float angularSpeed = 120;    ///< turning, degrees per second (about the vertical)
  float acceleration = 8;      ///< m/s²: speeding up, and braking before the end when autoBraking
  float stoppingDistance = 0;  ///< stops this far before the destination, m
  bool autoBraking = true;
  bool isStopped = false;      ///< holds still, keeping the path, until cleared
  float baseOffset = 0;        ///< the object's height above the mesh, m
  bool updateRotation = true;  ///< turn the object to face where it goes

  /// Sets the nearest point of the mesh to target as the destination and finds the path at
  /// once (partial when target cannot be reached). False when the agent is off or not on the
  /// mesh, or nothing of the mesh is near target.
  bool setDestination(const Vec3& target);
  /// Drops the path; the agent stands.
  void resetPath();
  /// Puts the agent at the nearest point of the mesh to p, dropping its path.
  bool warp(const Vec3& p);
  /// Length of the path still to walk, m; 0 once at the destination (or without a path).
  float remainingDistance() const { return remaining_; }
  bool hasPath() const { return hasPath_; }
  /// Always false: paths are found within SetDestination.
  bool pathPending() const { return false; }
  PathStatus pathStatus() const { return status_; }
  Vec3 destination() const { return destination_; }
  Vec3 velocity() const { return velocity_; }
  /// The next corner of the path the agent heads for.
  Vec3 steeringTarget() const { return steering_; }
  bool isOnNavMesh() const;

  void Update() override;
  /// Takes its slot (and the app its navigation world) while the scene loads, shown, hidden or
  /// switched off, so switching it on in play allocates nothing.
  void Preload() override;
  void Awake() override { Preload(); }
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  static void reflect(ClassBuilder<NavMeshAgent>& c);

 private:
  friend class NavMeshWorld;
  int handle_ = -1;  // slot in the navigation world
  bool hasPath_ = false;
  PathStatus status_ = PathStatus::Invalid;
  float remaining_ = 0;
  Vec3 destination_{0};
  Vec3 velocity_{0};
  Vec3 steering_{0};
  bool warnedOff_ = false;
};

/// The per-app navigation backend: the mesh, path queries and the agents' path state.
class NavMeshWorld : public Subsystem {
 public:
  /// The app's navigation world, installed when missing.
  static NavMeshWorld& of(App& app);
  explicit NavMeshWorld(App& app);
  ~NavMeshWorld();
  NavMeshWorld(const NavMeshWorld&) = delete;
  NavMeshWorld& operator=(const NavMeshWorld&) = delete;

  /// Settings used when the scene has no NavMeshSettings.
  NavMeshBuildSettings settings;

  /// Builds the mesh now from the scene's colliders. False, with the reason logged, when
  /// there is no walkable ground.
  bool build();
  /// Builds when there is no mesh yet or the walkable colliders changed; true with a mesh.
  bool ensureBuilt();
  bool built() const;
  /// Duration of the last build, milliseconds.
  double lastBuildMs() const;
  /// Where the mesh came from (meaningful while built()).
  NavMeshOrigin origin() const;
  int polygonCount() const;
  /// After a load: a scene with agents (hidden ones too) has its mesh built now, not on the
  /// first walk in play.
  void reserveForPlay(size_t objects) override;
  /// The nearest point of the mesh to p within maxDistance (each axis); false when none.
  bool samplePosition(const Vec3& p, float maxDistance, Vec3& onMesh);
  /// Corners of the shortest path from one point of the mesh to another (both snapped to the
  /// mesh); false when either is off the mesh. A partial path ends where it got closest.
  bool calculatePath(const Vec3& from, const Vec3& to, std::vector<Vec3>& corners);

  // --- Engine use: NavMeshAgent forwards here. ---
  void agentEnabled(NavMeshAgent& a);
  void agentDisabled(NavMeshAgent& a);
  void agentDestroyed(NavMeshAgent& a);
  bool agentSetDestination(NavMeshAgent& a, const Vec3& target);
  bool agentWarp(NavMeshAgent& a, const Vec3& p);
  void agentResetPath(NavMeshAgent& a);
  void agentUpdate(NavMeshAgent& a, float dt);
  bool agentOnMesh(const NavMeshAgent& a) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

/// Registers NavMeshAgent and NavMeshSettings.
void registerNavComponents(Registry& r);

}  // namespace gz
