// Agents: a path corridor each, steered along it every frame.
#include <cmath>

#include "engine/nav/nav_world_impl.h"

namespace gz {

/// Puts the agent at the nearest point of the mesh to p (and its object there too).
bool NavMeshWorld::Impl::place(AgentSlot& s, const Vec3& p) {
  NavMeshAgent& a = *s.agent;
  dtPolyRef ref;
  Vec3 at;
  // Cleared before the search, so a failed one leaves the agent off the mesh and the next settle()
  // tries again.
  s.onMesh = false;
  if (!nearest(p, kAgentExtents, ref, at)) {
    // Logged once per spell off the mesh: the flag is cleared only when a placement succeeds, so
    // an agent that retries each frame doesn't flood the log.
    if (!a.warnedOff_)
      app.log().error("NavMeshAgent on " + a.object().path() + ": not near the navigation mesh");
    a.warnedOff_ = true;
    return false;
  }
  a.warnedOff_ = false;
  // The corridor shrinks to the one polygon under the agent, with its target at the same point.
  // hasPath_ is left alone, so callers must drop the path or plan it again.
  s.corridor.reset(ref, ptr(at));
  s.onMesh = true;
  s.meshGeneration = generation;
  // The mesh point without baseOffset, the same form as the feet position settle() compares it
  // with.
  s.lastWritten = at;
  a.object().setPosition(at + kUp * a.baseOffset);
  return true;
}

// Derives remaining_ and steering_ from the corridor. Needed after each change to the corridor's
// position or target, since update() brakes and stops by remaining_.
void NavMeshWorld::Impl::refreshRemaining(AgentSlot& s) {
  NavMeshAgent& a = *s.agent;
  const Vec3 pos = vec(s.corridor.getPos()), target = vec(s.corridor.getTarget());
  // Heights on the mesh come from two samplings (position and target) that can differ by a
  // hair: arrival is judged across the ground.
  if (length(flat(target - pos)) < kArrived && std::fabs(target.y - pos.y) < 0.5f) {
    a.remaining_ = 0;
    a.steering_ = target;
    return;
  }
  int n = 0;
  query->findStraightPath(ptr(pos), ptr(target), s.corridor.getPath(), s.corridor.getPathCount(),
                          straight, nullptr, nullptr, &n, kMaxStraight);
  float total = 0;
  // Sums the legs between corners: (0,0,0), (3,0,0), (3,0,4) gives 3 + 4 = 7 m.
  for (int i = 1; i < n; ++i) total += distance(vec(&straight[3 * (i - 1)]), vec(&straight[3 * i]));
  a.remaining_ = total;
  // Corner 0 is the agent's own position, so the one to head for starts at index 3 of the flat
  // float array.
  a.steering_ = n > 1 ? vec(&straight[3]) : target;
}

/// A path from the agent to end (on the mesh, in polygon endRef): a cheap nudge of the
/// current one when the destination only moved a little (a chased target), else a search.
bool NavMeshWorld::Impl::plan(AgentSlot& s, dtPolyRef endRef, const Vec3& end, bool allowNudge) {
  NavMeshAgent& a = *s.agent;
  // The distance is taken from the target of the last full search, which a nudge doesn't update,
  // so small moves add up: steps of 0.4 m in one direction nudge at 0.4 and 0.8, then search again
  // at 1.2.
  if (allowNudge && a.hasPath_ && s.corridor.getPathCount() > 0 &&
      distance(end, s.plannedTarget) < 1.0f) {
    s.corridor.moveTargetPosition(ptr(end), query, &filter);
    // Moving the target slides it along the mesh and it can stop at an edge short of end; the full
    // search below then takes over.
    if (distance(vec(s.corridor.getTarget()), end) < kArrived) {
      a.destination_ = end;
      refreshRemaining(s);
      return true;
    }
  }
  int n = 0;
  const dtStatus st = query->findPath(s.corridor.getFirstPoly(), endRef, s.corridor.getPos(),
                                      ptr(end), &filter, path, &n, kMaxPath);
  if (dtStatusFailed(st) || n == 0) {
    a.hasPath_ = false;
    a.status_ = NavMeshAgent::PathStatus::Invalid;
    a.remaining_ = 0;
    return false;
  }
  Vec3 reach = end;
  // When endRef can't be reached, the search returns the polygons leading closest to it, so a
  // different last polygon marks a partial path. The target is then pulled back to the nearest
  // point on that polygon.
  const bool partial = path[n - 1] != endRef;
  if (partial) {
    float at[3];
    if (dtStatusSucceed(query->closestPointOnPoly(path[n - 1], ptr(end), at, nullptr)))
      reach = vec(at);
  }
  s.corridor.setCorridor(ptr(reach), path, n);
  s.plannedTarget = end;
  a.hasPath_ = true;
  a.status_ = partial ? NavMeshAgent::PathStatus::Partial : NavMeshAgent::PathStatus::Complete;
  a.destination_ = reach;
  refreshRemaining(s);
  return true;
}

/// Makes sure the agent stands on the current mesh where its object is; false when it cannot.
bool NavMeshWorld::Impl::settle(AgentSlot& s) {
  NavMeshAgent& a = *s.agent;
  const Vec3 feet = a.object().position() - kUp * a.baseOffset;
  // lastWritten is refreshed by place() and update(), so a larger gap means that something else
  // moved the object.
  const bool moved = s.onMesh && distance(feet, s.lastWritten) > kArrived;  // placed by gameplay
  if (s.onMesh && s.meshGeneration == generation && !moved) return true;
  const bool hadPath = a.hasPath_;
  const Vec3 dest = a.destination_;
  if (!place(s, feet)) {
    a.hasPath_ = false;
    return false;
  }
  // place() has cut the corridor down to one polygon, so a walk in progress needs a full search to
  // its old destination; nudging is turned off because there is no longer a corridor to adjust.
  if (hadPath) {
    dtPolyRef ref;
    Vec3 end;
    if (nearest(dest, kAgentExtents, ref, end))
      plan(s, ref, end, false);
    else
      a.hasPath_ = false;
  }
  return true;
}

void NavMeshWorld::Impl::update(AgentSlot& s, float dt) {
  NavMeshAgent& a = *s.agent;
  if (!settle(s)) return;
  // With dt at zero the velocity is kept, so a paused agent resumes at the speed it had.
  if (!a.hasPath_ || a.isStopped || dt <= 0) {
    if (a.isStopped || !a.hasPath_) a.velocity_ = Vec3(0);
    return;
  }
  if (a.remaining_ <= std::max(a.stoppingDistance, kArrived)) {
    a.velocity_ = Vec3(0);
    return;
  }
  const Vec3 pos = vec(s.corridor.getPos());
  int nc = s.corridor.findCorners(corners, cornerFlags, cornerPolys, kMaxCorners, query, &filter);
  if (nc == 0) {
    // The corridor leaves out corners within a centimetre: that is the destination itself.
    const Vec3 target = vec(s.corridor.getTarget());
    corners[0] = target.x;
    corners[1] = target.y;
    corners[2] = target.z;
    cornerFlags[0] = DT_STRAIGHTPATH_END;
    nc = 1;
  }
  const Vec3 steer = vec(corners);
  a.steering_ = steer;
  float want = a.speed;
  // The highest speed that can still brake to zero over the distance left, v = sqrt(2 * a * d).
  // With acceleration 8, 1 m left allows 4 m/s, so a speed of 3.5 stays the limit; 0.25 m left
  // allows 2 m/s.
  if (a.autoBraking)
    want = std::min(want, std::sqrt(2 * std::max(a.acceleration, 0.01f) *
                                    std::max(a.remaining_ - a.stoppingDistance, 0.0f)));
  const Vec3 dir = normalizeSafe(flat(steer - pos));
  // Speed and direction both change by at most acceleration * dt, so a turn also takes time: 8
  // m/s² over 0.02 s gives 0.16 m/s.
  a.velocity_ = moveTowards(a.velocity_, dir * want, std::max(a.acceleration, 0.0f) * dt);
  Vec3 step = a.velocity_ * dt;
  // The last corner is the destination: never step past it.
  const bool last = nc == 1 && (cornerFlags[0] & DT_STRAIGHTPATH_END);
  const float toSteer = length(flat(steer - pos));
  if (last && length(flat(step)) >= toSteer) step = steer - pos;
  // The corridor keeps the move on the mesh and may shorten it at an edge, so the position is read
  // back rather than assumed.
  s.corridor.movePosition(ptr(pos + step), query, &filter);
  const Vec3 now = vec(s.corridor.getPos());
  // Must match the position written to the object, or the next settle() would take this step for a
  // move by gameplay and place the agent again.
  s.lastWritten = now;
  Object& o = a.object();
  o.setPosition(now + kUp * a.baseOffset);
  const Vec3 heading = flat(a.velocity_);
  // Below 0.01 m/s the heading is too weak to turn towards.
  if (a.updateRotation && sqrLength(heading) > 1e-4f)
    o.setRotation(rotateTowards(o.rotation(), lookRotation(heading), a.angularSpeed * dt));
  refreshRemaining(s);
  // refreshRemaining() sets exactly 0 on arrival, so the comparison is reliable.
  if (a.remaining_ == 0) a.velocity_ = Vec3(0);
}

// --- NavMeshAgent ---

namespace {
// Looks the module up without installing it, unlike NavMeshWorld::of(), which Preload and OnEnable
// use.
NavMeshWorld* installedNav(const Component& c) {
  return c.world().hasApp() ? c.app().module<NavMeshWorld>() : nullptr;
}
}  // namespace

bool NavMeshAgent::setDestination(const Vec3& target) {
  if (!isActiveAndEnabled()) {
    if (world().hasApp())
      app().log().error("NavMeshAgent on " + object().path() + ": SetDestination while off");
    return false;
  }
  NavMeshWorld* nav = installedNav(*this);
  return nav && nav->agentSetDestination(*this, target);
}

void NavMeshAgent::resetPath() {
  if (NavMeshWorld* nav = installedNav(*this)) nav->agentResetPath(*this);
}

bool NavMeshAgent::warp(const Vec3& p) {
  // An agent that is off is only moved; it is found on the mesh from its new position once it is
  // in use again.
  NavMeshWorld* nav = isActiveAndEnabled() ? installedNav(*this) : nullptr;
  if (!nav) {
    object().setPosition(p + kUp * baseOffset);
    return false;
  }
  return nav->agentWarp(*this, p);
}

bool NavMeshAgent::isOnNavMesh() const {
  NavMeshWorld* nav = installedNav(*this);
  return nav && nav->agentOnMesh(*this);
}

void NavMeshAgent::Update() {
  if (NavMeshWorld* nav = installedNav(*this)) nav->agentUpdate(*this, world().time().deltaTime);
}

void NavMeshAgent::Preload() {
  if (world().hasApp()) NavMeshWorld::of(app()).agentEnabled(*this);
}

void NavMeshAgent::OnEnable() {
  if (!world().hasApp()) {
    world().logError("NavMeshAgent on " + object().path() + ": navigation needs an App");
    return;
  }
  NavMeshWorld::of(app()).agentEnabled(*this);
}

void NavMeshAgent::OnDisable() {
  if (NavMeshWorld* nav = installedNav(*this)) nav->agentDisabled(*this);
}

void NavMeshAgent::OnDestroy() {
  if (NavMeshWorld* nav = installedNav(*this)) nav->agentDestroyed(*this);
}

void NavMeshAgent::reflect(ClassBuilder<NavMeshAgent>& c) {
  c.field("speed", &NavMeshAgent::speed)
      .field("angularSpeed", &NavMeshAgent::angularSpeed)
      .field("acceleration", &NavMeshAgent::acceleration)
      .field("stoppingDistance", &NavMeshAgent::stoppingDistance)
      .field("autoBraking", &NavMeshAgent::autoBraking)
      .field("isStopped", &NavMeshAgent::isStopped)
      .field("baseOffset", &NavMeshAgent::baseOffset)
      .field("updateRotation", &NavMeshAgent::updateRotation)
      .op("ResetPath", &NavMeshAgent::resetPath);
}

// Can run repeatedly for one agent (Preload, Awake, OnEnable): an existing slot is reused, and
// only the first call takes one.
void NavMeshWorld::agentEnabled(NavMeshAgent& a) {
  Impl& I = *impl_;
  AgentSlot* s = I.slotOf(a);
  if (!s) {
    int i;
    if (!I.freeAgents.empty()) {
      i = I.freeAgents.back();
      I.freeAgents.pop_back();
    } else {
      i = int(I.agents.size());
      I.agents.push_back(std::make_unique<AgentSlot>());
      // Done only for a new slot; one from the free list keeps its initialised corridor.
      I.agents.back()->corridor.init(kMaxPath);
    }
    s = I.agents[size_t(i)].get();
    s->agent = &a;
    a.handle_ = i;
  }
  s->onMesh = false;  // found again (where the object now is) at the next use
}

void NavMeshWorld::agentDisabled(NavMeshAgent& a) {
  // The slot stays with the agent until agentDestroyed(), so switching it off and on takes no new
  // one.
  if (AgentSlot* s = impl_->slotOf(a)) s->onMesh = false;
  a.hasPath_ = false;
  a.remaining_ = 0;
  a.velocity_ = Vec3(0);
}

void NavMeshWorld::agentDestroyed(NavMeshAgent& a) {
  AgentSlot* s = impl_->slotOf(a);
  if (!s) return;
  s->agent = nullptr;
  impl_->freeAgents.push_back(a.handle_);
  a.handle_ = -1;
}

bool NavMeshWorld::agentSetDestination(NavMeshAgent& a, const Vec3& target) {
  Impl& I = *impl_;
  AgentSlot* s = I.slotOf(a);
  // The order matters: the mesh must be current before settle() places the agent on it, and plan()
  // starts from the agent's corridor.
  if (!s || !ensureBuilt() || !I.settle(*s)) return false;
  dtPolyRef ref;
  Vec3 end;
  if (!I.nearest(target, kAgentExtents, ref, end) && !I.nearest(target, kTargetExtents, ref, end))
    return false;
  return I.plan(*s, ref, end, true);
}

bool NavMeshWorld::agentWarp(NavMeshAgent& a, const Vec3& p) {
  Impl& I = *impl_;
  AgentSlot* s = I.slotOf(a);
  // The path goes first, even if the warp then fails, because place() doesn't clear hasPath_.
  agentResetPath(a);
  return s && ensureBuilt() && I.place(*s, p);
}

void NavMeshWorld::agentResetPath(NavMeshAgent& a) {
  a.hasPath_ = false;
  a.remaining_ = 0;
  a.velocity_ = Vec3(0);
  a.status_ = NavMeshAgent::PathStatus::Invalid;
}

void NavMeshWorld::agentUpdate(NavMeshAgent& a, float dt) {
  Impl& I = *impl_;
  AgentSlot* s = I.slotOf(a);
  if (s && ensureBuilt()) I.update(*s, dt);
}

bool NavMeshWorld::agentOnMesh(const NavMeshAgent& a) const {
  AgentSlot* s = impl_->slotOf(a);
  // Reports the last placement without trying a new one, so it is false after enabling or a
  // rebuild until the agent is next settled or warped.
  return s && s->onMesh && s->meshGeneration == impl_->generation && impl_->hasBuilt;
}

}  // namespace gz
