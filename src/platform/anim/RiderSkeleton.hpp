#pragma once
// The one rider skeleton every rider shares, read from data/rig/rider.json: bones with rest
// offsets, the limb chains the inverse kinematics bends, the ragdoll's capsules and the joints
// between them.
#include <glm/glm.hpp>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/anim/Limb.hpp"

namespace rideout {

class RiderSkeleton {
public:
    struct Bone {
        std::string name;
        std::string parent;          ///< empty for the root bone (the hips)
        glm::vec3 offset{0.0f};      ///< metres from the parent bone at rest
    };
    struct Chain {
        Limb limb = Limb::LeftHand;
        std::string upper, lower, end;  ///< shoulder, elbow, wrist (or hip, knee, ankle) bones
        glm::vec3 bendHint{0.0f, 0.0f, 1.0f};  ///< rider-space direction the middle joint bends toward
    };
    struct Body {
        std::string bone;            ///< bone object the capsule sits on
        float radius = 0.1f;         ///< metres
        float length = 0.3f;         ///< metres, end to end including the caps
        float mass = 5.0f;           ///< kilograms
        glm::vec3 centre{0.0f};      ///< metres from the bone, in the bone's frame
        int axis = 1;                ///< capsule axis in the bone's frame: 0 x, 1 y, 2 z
    };
    struct Joint {
        enum class Kind { ConeTwist, Hinge };
        std::string bone;            ///< the child body's bone
        std::string connectedBone;   ///< the parent body's bone
        Kind kind = Kind::ConeTwist;
        glm::vec3 axis{1.0f, 0.0f, 0.0f};  ///< hinge axis / twist axis in the child bone's frame
        float swing1 = 30.0f;        ///< degrees, cone half-angle about the first swing axis
        float swing2 = 30.0f;        ///< degrees, about the second swing axis
        float twist = 20.0f;         ///< degrees either way about the twist axis
        float low = -90.0f;          ///< degrees, hinge lower limit
        float high = 0.0f;           ///< degrees, hinge upper limit
    };
    struct Sensor {
        float radius = 0.25f;        ///< metres
        float height = 1.3f;         ///< metres above the seat: the rider's head
        std::string tag;             ///< tag of the sensor and of the player's ragdoll colliders
    };

    std::vector<Bone> bones;   ///< parents before children
    std::vector<Chain> chains;
    std::vector<Body> bodies;
    std::vector<Joint> joints;
    Sensor sensor;

    /// Parses a skeleton file; nullopt with "file: where: why" in `error` for a bad one.
    static std::optional<RiderSkeleton> load(const std::string& path, std::string& error);
    /// The same from the file's text; `path` only labels the messages.
    static std::optional<RiderSkeleton> parse(const std::string& text, const std::string& path, std::string& error);
    /// The skeleton file every rider uses: data/rig/rider.json under `contentDir`.
    static std::string pathIn(const std::string& contentDir);
    /// data/rig/rider.json under the content folder, read once ($RIDEOUT_CONTENT_DIR overrides).
    static const RiderSkeleton& standard();

    const Bone* findBone(const std::string& name) const;
    const Chain* chain(Limb limb) const;
    const Body* body(const std::string& bone) const;

private:
    static std::optional<RiderSkeleton> read(const nlohmann::json& doc, const std::string& path, std::string& error);
};

}  // namespace rideout
