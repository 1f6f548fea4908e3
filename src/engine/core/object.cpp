/*
 * Keeps the scene tree and works out world poses on demand: only the local pose is stored, and
 * world queries climb the parent chain. Activity goes the other way, cached in each node and
 * pushed down by refreshActive when a flag or parent changes. Objects without a parent are listed
 * in the World's roots_, so sibling code treats them alike.
 */
#include "engine/core/object.h"

#include <algorithm>

#include "engine/core/world.h"

namespace gz {

Object::Object(World& w, std::string name) : world_(&w), name_(std::move(name)) {}
Object::~Object() = default;

void Object::setActive(bool on) {
  if (activeSelf_ == on) return;
  activeSelf_ = on;
  refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

void Object::refreshActive(bool parentActive) {
  const bool now = parentActive && activeSelf_;
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  // Parents are told first, then children, in sibling order.
  if (now)
    world_->onActivated(*this);
  else
    world_->onDeactivated(*this);
  // Indexing and rereading size() keep this loop valid when a hook appends children and the vector
  // reallocates.
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->refreshActive(now);
}

void Object::setParent(Object* p, bool worldStays) {
  // A move under itself or a descendant would make a cycle, and the upward walks would never end.
  if (p == parent_ || p == this || (p && p->isChildOf(this))) return;
  // Read before parent_ changes, because these getters climb through the old parent.
  const Vec3 wp = position();
  const Quat wr = rotation();
  const Vec3 ws = lossyScale();
  auto& fromList = parent_ ? parent_->children_ : world_->roots_;
  fromList.erase(std::remove(fromList.begin(), fromList.end(), this), fromList.end());
  parent_ = p;
  (p ? p->children_ : world_->roots_).push_back(this);
  if (worldStays) {
    setPosition(wp);
    setRotation(wr);
    // World scale is a per-axis product, so division recovers the local one: world 6 under parent
    // 2 stores 3. A zero parent axis cannot be divided out, so the world value is stored.
    const Vec3 ps = p ? p->lossyScale() : Vec3(1);
    localScale_ = Vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                       ps.z != 0 ? ws.z / ps.z : ws.z);
  }
  // Comes last so that hooks set off by the move see the final parent and pose.
  refreshActive(p ? p->activeInHierarchy_ : true);
}

int Object::siblingIndex() const {
  const auto& list = parent_ ? parent_->children_ : world_->roots_;
  auto it = std::find(list.begin(), list.end(), this);
  return int(it - list.begin());
}

void Object::setSiblingIndex(int i) {
  auto& list = parent_ ? parent_->children_ : world_->roots_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  // Clamped after the removal: with four siblings the list now holds three, so 3 means last.
  i = std::clamp(i, 0, int(list.size()));
  list.insert(list.begin() + i, this);
}

Object* Object::find(std::string_view path) const {
  const Object* cur = this;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const Object* next = nullptr;
    // Takes the first live match and never backtracks: if two children share a name and only the
    // second has the next part, the result is null.
    for (Object* c : cur->children_)
      if (c->name_ == part && !c->destroying_) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    cur = next;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return const_cast<Object*>(cur);
}

std::string Object::path() const {
  return parent_ ? parent_->path() + "/" + name_ : name_;
}

bool Object::isChildOf(const Object* ancestor) const {
  for (const Object* o = parent_; o; o = o->parent_)
    if (o == ancestor) return true;
  return false;
}

Vec3 Object::position() const {
  return parent_ ? parent_->transformPoint(localPos_) : localPos_;
}

Quat Object::rotation() const {
  return parent_ ? normalize(parent_->rotation() * localRot_) : localRot_;
}

Vec3 Object::lossyScale() const {
  return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

void Object::setPosition(const Vec3& p) {
  localPos_ = parent_ ? parent_->inverseTransformPoint(p) : p;
}

void Object::setRotation(const Quat& q) {
  // World rotation is parent times local, so the parent's inverse goes on the left.
  localRot_ = parent_ ? normalize(inverse(parent_->rotation()) * q) : normalize(q);
}

void Object::lookAt(const Vec3& target, const Vec3& upHint) {
  const Vec3 d = target - position();
  // Within a millionth of a unit there is no usable direction, so the rotation stays.
  if (sqrLength(d) < 1e-12f) return;
  setRotation(lookRotation(d, upHint));
}

void Object::translate(const Vec3& d, bool world) {
  setPosition(position() + (world ? d : rotation() * d));
}

void Object::rotate(const Vec3& e, bool world) {
  const Quat r = euler(e);
  if (world)
    setRotation(r * rotation());
  else
    localRot_ = normalize(localRot_ * r);
}

void Object::rotateAround(const Vec3& point, const Vec3& axis, float deg) {
  const Quat r = angleAxis(deg, axis);
  setPosition(point + r * (position() - point));
  setRotation(r * rotation());
}

Vec3 Object::transformPoint(const Vec3& p) const {
  const Vec3 local = localRot_ * (localScale_ * p) + localPos_;
  return parent_ ? parent_->transformPoint(local) : local;
}

Vec3 Object::inverseTransformPoint(const Vec3& p) const {
  const Vec3 inParent = parent_ ? parent_->inverseTransformPoint(p) : p;
  const Vec3 r = inverse(localRot_) * (inParent - localPos_);
  // A zero scale axis has flattened the point, so that coordinate cannot be recovered and becomes
  // 0.
  return Vec3(localScale_.x != 0 ? r.x / localScale_.x : 0,
              localScale_.y != 0 ? r.y / localScale_.y : 0,
              localScale_.z != 0 ? r.z / localScale_.z : 0);
}

Component* Object::addComponent(const ClassInfo& info) {
  if (!info.create) {
    world_->logError("cannot add abstract component class " + info.name);
    return nullptr;
  }
  return world_->attach(*this, info.create(), info);
}

}  // namespace gz
