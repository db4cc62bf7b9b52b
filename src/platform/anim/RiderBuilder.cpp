/*
 * Turns a skeleton description into a tree of scene objects, then visits its bodies and joints so
 * the caller can add components. A map from bone name to object, local to the call, links the
 * three passes, so the bones must all exist before the callbacks run.
 */
#include "platform/anim/RiderBuilder.hpp"

#include <map>

#include "platform/anim/Rig.hpp"
#include "platform/core/Engine.hpp"

namespace rideout {

SceneObject& RiderBuilder::build(Engine& engine, Transform* parent, const RiderSkeleton& skeleton, const Options& options) {
    // One batch: the rider wakes whole, with its bones in place.
    engine.beginBatch();
    SceneObject& root = engine.createObject(options.rootName, parent);
    std::map<std::string, SceneObject*> made;
    for (const RiderSkeleton::Bone& b : skeleton.bones) {
        Transform* under = &root.transform();
        // The parent must come earlier in the list, as the skeleton reader ensures; a name not yet
        // made would leave the bone directly under the root.
        if (!b.parent.empty())
            if (auto it = made.find(b.parent); it != made.end()) under = &it->second->transform();
        SceneObject& bone = engine.createObject(b.name, under);
        bone.transform().setLocalPosition(b.offset);
        made[b.name] = &bone;
    }
    for (const RiderSkeleton::Body& body : skeleton.bodies) {
        auto it = made.find(body.bone);
        if (it == made.end()) continue;
        if (options.player && !skeleton.sensor.tag.empty()) it->second->setTag(skeleton.sensor.tag);
        if (options.onBody) options.onBody(*it->second, body);
    }
    if (options.onJoint)
        for (const RiderSkeleton::Joint& joint : skeleton.joints) {
            auto a = made.find(joint.bone), b = made.find(joint.connectedBone);
            // The callback needs both ends, so a joint naming an unknown bone is passed over.
            if (a != made.end() && b != made.end()) options.onJoint(*a->second, *b->second, joint);
        }
    if (options.addRig) root.add<Rig>();
    engine.endBatch();
    return root;
}

}  // namespace rideout
