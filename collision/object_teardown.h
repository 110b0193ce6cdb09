#pragma once
// The end of a scene object: its vertex blocks given back, the host's collision data that
// hangs on it freed, and the collision nodes that lose their last member pruned up the chain.

namespace tolm {

class ZGX_obj;
struct CollisionNode;
struct MembershipLink;

// The object no longer exists when this returns.
void ReleaseObject(ZGX_obj* object);

// Removes the member whose link is given from the node and drops one reference; at 0 the
// node's parent loses the node first, then the node is freed. A link that is not among the
// node's members changes nothing.
void ReleaseCollisionNode(CollisionNode* node, MembershipLink* link);

}  // namespace tolm
