#include "platform/physics/WheelModel.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/SceneObject.hpp"
#include "platform/physics/BulletConvert.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/PhysicsRecords.hpp"
#include "platform/physics/RelativePose.hpp"
#include "platform/physics/RigidBody.hpp"
#include "platform/physics/WheelCollider.hpp"

namespace rideout {

namespace {

constexpr int kMaxReadings = 16;  // most readings of the grip inside the bracket of an implicit solve
constexpr float kRestSpeed = 1.0f;       // m/s: slower bodies without motor torque are held
constexpr float kSlipDenomDriven = 0.1f; // m/s, forward slip denominator under motor or brake torque
constexpr float kSlipDenomCoast = 4.0f;  // m/s, the same when coasting
constexpr float kSideDenom = 1.0f;       // m/s added to the rolling speed in the sideways slip
constexpr float kBumpStopPushOut = 0.25f; // m/s at most that a bump stop pushes an overshoot back out
constexpr float kTractionShare = 0.9f;   // of the grip at the peak slip that the drive may pass on
constexpr float kTractionSlip = 0.7f;    // of the extremum slip (beside the sideways slip) the drive may keep

// A symmetric 3×3 applied to a vector; the inverse inertia with frozen axes projected out.
struct Sym3 {
    btMatrix3x3 m;
    btVector3 operator*(const btVector3& v) const { return m * v; }
};

// atan(y / x) for x > 0 to about 1e-4 rad, with a single division and the polynomial taken in
// pairs (Estrin) for a short chain: the solve's readings wait on it (the reported slips use
// std::atan).
[[gnu::always_inline]] inline float fastAtanOf(float y, float x) {
    const float a = std::fabs(y);
    const bool inverted = a > x;
    const float z = (inverted ? x : a) / (inverted ? a : x);
    const float u = z * z;
    const float u2 = u * u;
    const float p01 = 0.99997726f + u * -0.33262347f;
    const float p23 = 0.19354346f + u * -0.11643287f;
    const float p45 = 0.05265332f + u * -0.01172120f;
    float r = z * (p01 + u2 * (p23 + u2 * p45));
    if (inverted) r = 1.57079633f - r;
    return y < 0.0f ? -r : r;
}


// The largest fraction in [0, high] at which `residual` (impulse wanted − grip left) is not
// positive. The grip read at the slip left behind falls off on both sides of the curve's peak, so
// the fractions that fit can form two intervals; the wheel grips in the upper one (the lower one is
// the wheel running away). `peak` is about where the slip left behind is the curve's extremum: if it
// fits, the answer lies between it and `high`. `atWhole` is the residual at 1, known without a
// reading: the whole impulse leaves the direction solved no slip, so it gets no part of the grip.
// The answer is found to the bracket's width / 256 (what 8 halvings give): inside the bracket a
// secant step with the Illinois correction, falling back to halving whenever the bracket stops
// shrinking; once the secant lands within the tolerance of an end, a reading just short of a
// tolerance from that end most often closes the bracket. Where the slip left is below the extremum
// all through the bracket (one answer), `guess` (the wheel's last answer) is read first: an answer
// that moved less than the tolerance since is found in two readings. Each reading is a long chain
// of dependent steps, so their count is what the solve costs.
template <typename Residual>
[[gnu::always_inline]] inline float largestFit(float high, float peak, float atWhole, float guess,
                                               const Residual& residual) {
    if (!(high > 0.0f)) return 0.0f;
    const float rHigh = high == 1.0f ? atWhole : residual(high);
    if (!(rHigh > 0.0f)) return high;
    const bool belowPeak = peak <= 0.0f;
    peak = std::clamp(peak, 0.0f, high);
    float lo = 0.0f, hi = high, rLo = 0.0f, rHi = rHigh;
    bool haveLo = false;
    if (peak > 0.0f && peak < high) {
        const float r = residual(peak);
        if (r > 0.0f) {
            hi = peak;
            rHi = r;
        } else {
            lo = peak;
            rLo = r;
            haveLo = true;
        }
    }
    const float tolerance = (hi - lo) * (1.0f / 256.0f);
    int moved = 0;  // +1: the last reading moved the low end, −1: the high end
    if ((belowPeak || haveLo) && guess > lo + tolerance && guess < hi - tolerance) {
        const float r = residual(guess);
        if (r > 0.0f) {
            hi = guess;
            rHi = r;
            const float x = hi - 0.99f * tolerance;
            const float rX = residual(x);
            if (!(rX > 0.0f)) return x;
            hi = x;
            rHi = rX;
            moved = -1;
        } else {
            lo = guess;
            rLo = r;
            haveLo = true;
            moved = 1;
        }
    }
    if (!haveLo) rLo = residual(0.0f);
    if (rLo > 0.0f) return 0.0f;
    const float inset = 0.25f * tolerance;
    float lastWidth = hi - lo;
    for (int it = 0; it < kMaxReadings && hi - lo > tolerance; ++it) {
        if ((it & 1) == 0) lastWidth = hi - lo;
        const float d = rHi - rLo;
        float x = d > 0.0f ? lo - rLo * (hi - lo) / d : 0.5f * (lo + hi);
        if (moved == 1 && x - lo < tolerance) {
            x = lo + 0.99f * tolerance;
        } else if (moved == -1 && hi - x < tolerance) {
            x = hi - 0.99f * tolerance;
        } else if ((it & 1) && hi - lo > 0.5f * lastWidth) {
            x = 0.5f * (lo + hi);  // the secant has stalled on one side
        } else {
            x = std::clamp(x, lo + inset, hi - inset);  // strictly inside, so each reading shrinks the bracket
        }
        const float r = residual(x);
        if (r > 0.0f) {
            hi = x;
            rHi = r;
            if (moved == -1) rLo *= 0.5f;
            moved = -1;
        } else {
            lo = x;
            rLo = r;
            if (moved == 1) rHi *= 0.5f;
            moved = 1;
        }
    }
    return lo;
}

float inverseMassAlong(float invMass, const btVector3& linearFactor, const Sym3& invInertia, const btVector3& r,
                       const btVector3& dir) {
    const btVector3 rn = r.cross(dir);
    return invMass * (dir * linearFactor).dot(dir) + rn.dot(invInertia * rn);
}

}  // namespace

WheelModel::Curve::Curve(const FrictionCurve& c)
    : exSlip(std::max(c.extremumSlip, 1e-6f)),
      invEx(1.0f / exSlip),
      exValue(c.extremumValue),
      asSlip(std::max(c.asymptoteSlip, exSlip)),
      invSpan(asSlip > exSlip ? 1.0f / (asSlip - exSlip) : 0.0f),
      asValue(c.asymptoteValue),
      stiffness(c.effectiveStiffness()) {}

[[gnu::always_inline]] inline float WheelModel::Curve::operator()(float slip) const {
    const float s = std::fabs(slip);
    float v;
    if (s < exSlip) {
        const float t = s * invEx;
        v = exValue * t * (2.0f - t);
    } else if (s < asSlip) {
        const float u = (s - exSlip) * invSpan;
        v = exValue + (asValue - exValue) * u * u * (3.0f - 2.0f * u);
    } else {
        v = asValue;
    }
    return std::min(std::max(0.0f, v) * stiffness, FrictionCurve::kMaxGrip);
}

void WheelModel::sprungShares(const std::vector<glm::vec3>& mounts, std::vector<float>& shares) {
    const std::size_t n = mounts.size();
    shares.assign(n, n ? 1.0f / static_cast<float>(n) : 0.0f);
    if (n < 2) return;
    // The shares closest to equal whose weighted mount position is the centre of mass.
    double mx = 0, mz = 0;
    for (const auto& m : mounts) {
        mx += m.x;
        mz += m.z;
    }
    mx /= static_cast<double>(n);
    mz /= static_cast<double>(n);
    double sxx = 0, sxz = 0, szz = 0;
    for (const auto& m : mounts) {
        const double x = m.x - mx, z = m.z - mz;
        sxx += x * x;
        sxz += x * z;
        szz += z * z;
    }
    double a = 0, b = 0;
    const double eps = 1e-8;
    const double det = sxx * szz - sxz * sxz;
    if (det > eps * std::max(1.0, sxx * szz)) {
        a = (-mx * szz + mz * sxz) / det;
        b = (-mz * sxx + mx * sxz) / det;
    } else if (szz >= sxx && szz > eps) {
        b = -mz / szz;  // wheels in a line front to back (a motorcycle)
    } else if (sxx > eps) {
        a = -mx / sxx;
    }
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double w = 1.0 / static_cast<double>(n) + a * (mounts[i].x - mx) + b * (mounts[i].z - mz);
        shares[i] = static_cast<float>(std::max(0.0, w));
        sum += shares[i];
    }
    if (sum <= 0) {
        shares.assign(n, 1.0f / static_cast<float>(n));
        return;
    }
    for (float& s : shares) s = static_cast<float>(s / sum);
}

void WheelModel::lift(WheelCollider& wheel) { wheel.grounded_ = false; }

void WheelModel::step(BodyRecord& record, float dt, int subSteps, const glm::vec3& gravity, const Cast& cast) {
    const RigidBody& body = *record.component;
    btRigidBody& rb = *record.body;
    const btTransform& com = rb.getWorldTransform();
    const btMatrix3x3& R = com.getBasis();
    const btVector3 c = com.getOrigin();
    const btVector3 up = R.getColumn(1);
    const glm::vec3 bodyPos = record.stepPosition;
    const glm::quat bodyRot = record.stepRotation;
    const float mass = std::max(body.mass, 1e-4f);
    const float invMass = 1.0f / mass;
    const btVector3 g = body.useGravity ? toBt(gravity) : btVector3(0, 0, 0);

    // Inverse inertia in world axes, with frozen rotation axes (the body's own) projected out.
    const glm::vec3 I = record.inertia;
    btMatrix3x3 invLocal(1.0f / std::max(I.x, 1e-6f), 0, 0, 0, 1.0f / std::max(I.y, 1e-6f), 0, 0, 0,
                         1.0f / std::max(I.z, 1e-6f));
    btMatrix3x3 P = btMatrix3x3::getIdentity();
    const std::uint32_t freeze = body.freeze;
    for (int axis = 0; axis < 3; ++axis)
        if (freeze & (RigidBody::FreezeRotationX << axis)) {
            const btVector3 a = R.getColumn(axis);
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) P[i][j] -= a[i] * a[j];
        }
    Sym3 invI{P * (R * invLocal * R.transpose()) * P};
    const btVector3 linearFactor((freeze & RigidBody::FreezePositionX) ? 0.0f : 1.0f,
                                 (freeze & RigidBody::FreezePositionY) ? 0.0f : 1.0f,
                                 (freeze & RigidBody::FreezePositionZ) ? 0.0f : 1.0f);

    // Mounts and the sprung-mass shares.
    const Transform& bodyTransform = body.transform();
    wheels_.clear();
    mounts_.clear();
    for (WheelCollider* wc : record.wheels) {
        if (!wc->isLive()) continue;
        const Transform& at = wc->transform();
        if (at.parent() != &bodyTransform) {
            wc->pose_ = RelativePose::of(at, &bodyTransform);
            wc->poseBody_ = nullptr;
        } else if (wc->poseBody_ != &bodyTransform || wc->poseRevision_ != at.revision()) {
            wc->pose_ = RelativePose::of(at, &bodyTransform);
            wc->poseBody_ = &bodyTransform;
            wc->poseRevision_ = at.revision();
        }
        const RelativePose& rel = wc->pose_;
        const glm::vec3 mountLocal = rel.apply(wc->center);
        mounts_.push_back(mountLocal - record.centerInUse);
        Wheel w{};
        w.collider = wc;
        w.mount = toBt(bodyPos + bodyRot * mountLocal);
        const float scale = std::fabs(rel.scale.y) * std::fabs(body.transform().localScale().y);
        w.radius = std::max(1e-3f, wc->radius * scale);
        w.travel = std::max(0.0f, wc->suspensionDistance * scale);
        // The wheel's heading: the object's forward turned by the steering angle about the body's up.
        const btVector3 heading = toBt(bodyRot * rel.rotation * glm::vec3(0, 0, 1));
        w.forward = heading.rotate(up, glm::radians(wc->steerAngle));
        wheels_.push_back(w);
    }
    if (wheels_.empty()) return;
    sprungShares(mounts_, shares_);

    // The body's own sub-step count, where its wheels ask for one (the most any asks), else the world's.
    int own = 0;
    for (const Wheel& w : wheels_) own = std::max(own, w.collider->subSteps);
    const int steps = std::clamp(own > 0 ? own : subSteps, 1, 16);
    const float h = dt / static_cast<float>(steps);

    bool hold = rb.getLinearVelocity().length() < kRestSpeed;
    for (Wheel& w : wheels_)
        if (w.collider->motorTorque != 0.0f) hold = false;

    // One ray a step from each mount along the body's down axis.
    const float gravityAlongUp = std::max(0.0f, -g.dot(up));
    for (std::size_t i = 0; i < wheels_.size(); ++i) {
        Wheel& w = wheels_[i];
        WheelCollider& wc = *w.collider;
        w.forwardCurve = Curve(wc.forwardFriction);
        w.sidewaysCurve = Curve(wc.sidewaysFriction);
        w.peakForward = wc.forwardFriction.peak();
        w.peakSide = wc.sidewaysFriction.peak();
        w.tanSideEx = std::tan(std::min(w.sidewaysCurve.exSlip, 1.5f));
        w.invTanSideEx = 1.0f / w.tanSideEx;
        w.share = shares_[i];
        const float sprungMass = w.share * mass;
        const float r = w.radius;
        w.inertia = std::max(1e-4f, std::min(0.5f * std::max(wc.mass, 0.0f) * r * r, 0.1f * sprungMass * r * r));
        wc.spinInertia_ = w.inertia;
        // The ray reaches as far as the mount comes down within the step, so a hard landing meets
        // the suspension (and its bump stop) instead of passing through it between two casts.
        const btVector3 mountVelocity = rb.getLinearVelocity() + rb.getAngularVelocity().cross(w.mount - c);
        const float reach = w.travel + r;
        const float length = reach + std::max(0.0f, -mountVelocity.dot(up)) * dt;
        const btVector3 to = w.mount - up * length;
        w.grounded = cast(body, wc, w.mount, to, w.ground);
        if (w.grounded) {
            const float t = w.ground.fraction * length;
            w.compression = w.travel - (t - r);
            w.pending = t > reach;
            const btVector3 n = w.ground.normal;
            btVector3 f = w.forward - n * n.dot(w.forward);
            if (f.length2() < 1e-8f) f = up.cross(n).cross(n);
            w.forward = f.normalized();
            w.side = n.cross(w.forward).normalized();
            w.r = w.ground.point - c;
            // With a transfer height the tyre pushes at the mass centre's height: its forces turn
            // the body about its up axis only, and the loads shift by the lever rule instead.
            w.rt = wc.loadTransferHeight > 0.0f ? w.r - up * w.r.dot(up) : w.r;
            w.upDotNormal = std::max(0.1f, up.dot(n));
            w.kUp = inverseMassAlong(invMass, linearFactor, invI, w.r, n);
            w.kForward = inverseMassAlong(invMass, linearFactor, invI, w.rt, w.forward);
            w.kSide = inverseMassAlong(invMass, linearFactor, invI, w.rt, w.side);
        } else {
            w.compression = 0.0f;
            w.side = up.cross(w.forward).normalized();
        }
        w.sideUse = wc.tyreSideUse_;
        w.longitudinalImpulse = wc.tyrePull_ * h;
        w.lateralImpulse = wc.tyreSidePull_ * h;
    }

    // Load transfer: a pull P along the body at height H moves H·P of load from front to back,
    // shared among the grounded wheels by the lever rule along the body.
    {
        double mean = 0.0, spread = 0.0;
        int grounded = 0;
        for (std::size_t i = 0; i < wheels_.size(); ++i)
            if (wheels_[i].grounded) {
                mean += mounts_[i].z;
                ++grounded;
            }
        if (grounded > 0) mean /= grounded;
        for (std::size_t i = 0; i < wheels_.size(); ++i)
            if (wheels_[i].grounded) spread += (mounts_[i].z - mean) * (mounts_[i].z - mean);
        for (std::size_t i = 0; i < wheels_.size(); ++i) {
            Wheel& w = wheels_[i];
            const float height = std::max(0.0f, w.collider->loadTransferHeight);
            w.transfer = (w.grounded && grounded > 1 && spread > 1e-6 && height > 0.0f)
                             ? static_cast<float>(-(mounts_[i].z - mean) / spread) * height
                             : 0.0f;
        }
    }
    const btVector3 bodyForward = R.getColumn(2), bodyRight = R.getColumn(0);

    btVector3 v = rb.getLinearVelocity();
    btVector3 omega = rb.getAngularVelocity();

    auto contactVelocity = [&](const Wheel& w) {
        btVector3 u = v + omega.cross(w.r);
        if (btRigidBody* gb = w.ground.body) u -= gb->getVelocityInLocalPoint(w.ground.point - gb->getCenterOfMassPosition());
        return u;
    };
    auto applyImpulse = [&](const Wheel& w, const btVector3& impulse) {
        v += impulse * linearFactor * invMass;
        omega += invI * w.r.cross(impulse);
        if (btRigidBody* gb = w.ground.body) gb->applyImpulse(-impulse, w.ground.point - gb->getCenterOfMassPosition());
    };
    // The same at the point where the tyre's forces act.
    auto tyreVelocity = [&](const Wheel& w) {
        btVector3 u = v + omega.cross(w.rt);
        if (btRigidBody* gb = w.ground.body) u -= gb->getVelocityInLocalPoint(w.ground.point - gb->getCenterOfMassPosition());
        return u;
    };
    auto applyTyreImpulse = [&](const Wheel& w, const btVector3& impulse) {
        v += impulse * linearFactor * invMass;
        omega += invI * w.rt.cross(impulse);
        if (btRigidBody* gb = w.ground.body) gb->applyImpulse(-impulse, w.ground.point - gb->getCenterOfMassPosition());
    };

    for (int k = 0; k < steps; ++k) {
        v += g * linearFactor * h;

        // Every wheel's compression speed first, then the pushes.
        for (Wheel& w : wheels_) {
            if (!w.grounded) continue;
            // Along the ground's normal: sliding over flat ground compresses nothing, however the
            // body is tilted.
            w.compressionSpeed = -contactVelocity(w).dot(w.ground.normal) / w.upDotNormal;
            w.compression += w.compressionSpeed * h;
        }
        for (Wheel& w : wheels_) {
            w.normalImpulse = 0.0f;
            w.load = 0.0f;
            if (!w.grounded) continue;
            // Ground met ahead of the wheel: nothing until the tyre reaches it.
            if (w.pending && w.compression < 0.0f) continue;
            if (w.pending) w.landing = true;
            w.pending = false;
            const SuspensionSpring& s = w.collider->suspensionSpring;
            const float target = std::clamp(s.targetPosition, 0.0f, 1.0f) * w.travel;
            const float weight = w.share * mass * gravityAlongUp;
            float force = weight + s.spring * (std::min(w.compression, w.travel) - target) + s.damper * w.compressionSpeed;
            force = std::max(0.0f, force);
            float impulse = force * h;
            // Along the ground's normal: a tilted strut must not push the body along the road.
            applyImpulse(w, w.ground.normal * impulse);
            if (w.compression >= w.travel && w.kUp > 0.0f) {
                // Bump stop: take the compression speed that the travel cannot, and push out any
                // overshoot gently. A wheel landing from the air hands the blow to the whole body
                // (through its centre of mass), so a hard landing on one wheel does not throw the
                // other end down into the road; over bumps and onto ramps it acts at the contact.
                const float overshoot = w.compression - w.travel;
                const float wanted = -std::min(overshoot / dt * 0.5f, kBumpStopPushOut) * w.upDotNormal;
                if (w.landing) {
                    const float approach = -v.dot(w.ground.normal);
                    if (approach > wanted) {
                        const float stop = (approach - wanted) * mass;
                        v += w.ground.normal * linearFactor * (stop * invMass);
                        impulse += stop;
                    }
                } else if (const float approach = -contactVelocity(w).dot(w.ground.normal); approach > wanted) {
                    const float stop = (approach - wanted) / w.kUp;
                    applyImpulse(w, w.ground.normal * stop);
                    impulse += stop;
                }
                w.compression = std::min(w.compression, w.travel + std::max(0.0f, overshoot));
            }
            w.normalImpulse = impulse;
            w.load = impulse / h;
        }

        // The loads the grip sees: the suspension's, shifted front to back by the last sub-step's
        // tyre forces along the body as a mass centre at the wheels' transfer height would shift them.
        float pull = 0.0f;  // N·s along the body's forward, the tyres' last sub-step
        float sideways = 0.0f, sideGrip = 0.0f;  // N·s across the body, and the most the tyres give
        for (const Wheel& w : wheels_) {
            pull += w.longitudinalImpulse;
            sideways += w.lateralImpulse;
        }
        for (Wheel& w : wheels_) {
            w.gripImpulse = w.normalImpulse > 0.0f ? std::max(0.0f, w.normalImpulse + w.transfer * pull) : 0.0f;
            sideGrip += w.peakSide * w.gripImpulse;
        }
        // Traction control reads how much of the body's sideways grip is in use, as a cornering
        // one reads the lean: the drive leaves room for the turn at both ends of the body.
        const float cornering = sideGrip > 0.0f ? std::min(1.0f, std::fabs(sideways) / sideGrip) : 0.0f;

        for (Wheel& w : wheels_) {
            WheelCollider& wc = *w.collider;
            const float r = w.radius;
            const float peakForward = w.peakForward;
            const float peakSide = w.peakSide;
            const Curve& forwardCurve = w.forwardCurve;
            const Curve& sidewaysCurve = w.sidewaysCurve;
            const float n = w.gripImpulse;

            // Motor torque first: traction control passes on only what the tyre carries at its peak
            // slip beside the sideways slip in use (a little under, so the drive settles below it).
            const float load = w.grounded && !w.pending ? n / h : w.share * mass * gravityAlongUp;
            const float inUse = std::max(w.sideUse, cornering);
            const float freeShare = std::sqrt(std::max(0.0f, 1.0f - inUse * inUse));
            // A tyre spinning past its peak (landing from a jump with the throttle open) gets less,
            // the further past it is, so the ground can pull it back to rolling within moments;
            // capped at the peak it would stay spinning on the curve's asymptote.
            float carried = peakForward;
            if (w.grounded && !w.pending && wc.motorTorque != 0.0f) {
                const float vf0 = tyreVelocity(w).dot(w.forward);
                const float slip0 = std::fabs(wc.spin_ * r - vf0) / (std::fabs(vf0) + kSlipDenomDriven);
                if (slip0 > forwardCurve.exSlip) carried = peakForward * forwardCurve.exSlip / slip0;
            }
            float cap = kTractionShare * carried * load * r * freeShare;
            if (wc.motorTorqueLimit > 0.0f) cap = std::min(cap, wc.motorTorqueLimit);
            const float torque = std::clamp(wc.motorTorque, -cap, cap);
            const float unDriven = wc.spin_;
            float spin = wc.spin_ + torque / w.inertia * h;
            // The spins at which the forward slip reaches the bound below the tyre's extremum, under
            // drive (`most`) and under braking (`least`), set by the friction solve: traction control
            // keeps the drive within them and an anti-lock brake the brake.
            bool rollWindow = false;
            float least = 0.0f, most = 0.0f;
            w.longitudinalImpulse = 0.0f;
            w.lateralImpulse = 0.0f;

            if (w.grounded && n > 0.0f) {
                const btVector3 u = tyreVelocity(w);
                const float vf = u.dot(w.forward);
                const float vs = u.dot(w.side);
                float jf = 0.0f, js = 0.0f;
                if (hold) {
                    // At rest: a velocity constraint to no motion, within the peak grip.
                    jf = -vf / w.kForward;
                    js = -vs / w.kSide;
                    const float lf = peakForward * n, ls = peakSide * n;
                    const float e = (lf > 0 ? (jf / lf) * (jf / lf) : (jf != 0 ? 1e30f : 0.0f)) +
                                    (ls > 0 ? (js / ls) * (js / ls) : (js != 0 ? 1e30f : 0.0f));
                    if (e > 1.0f) {
                        const float scale = 1.0f / std::sqrt(e);
                        jf *= scale;
                        js *= scale;
                    }
                    w.sideUse = 0.0f;
                } else {
                    // A brake that holds more than the tyre can carry keeps the wheel locked: the
                    // ground cannot spin it up, so the wheel counts as infinitely heavy here.
                    const float brakeStop = std::max(0.0f, wc.brakeTorque) / w.inertia * h;
                    const bool locked = !wc.antiLock && wc.brakeTorque >= peakForward * (n / h) * r &&
                                        std::fabs(spin) <= brakeStop;
                    if (locked) spin = 0.0f;
                    // The impulses that would cancel each slip, each cut back to what the tyre gives
                    // at the slips it leaves behind (an implicit solve). Both share one friction
                    // ellipse by their slips, each over its own extremum slip: the combined slip
                    // reads each curve, and each direction gets its part of it. So a tyre driven below
                    // its peak keeps most of its sideways grip, while a locked or spinning one, far
                    // past its peak along, has little left across and slides sideways.
                    const float slipSpeed = spin * r - vf;
                    const float kWheel = locked ? 0.0f : r * r / w.inertia;
                    const float jfFull = slipSpeed / (kWheel + w.kForward);
                    const float jsFull = -vs / w.kSide;
                    const bool driven = wc.motorTorque != 0.0f || wc.brakeTorque > 0.0f;
                    const float denom = driven ? kSlipDenomDriven : kSlipDenomCoast;
                    // The combined slip: each direction's slip over its own extremum slip. It reads
                    // each curve; each direction gets the part of it that its sliding speed, over the
                    // sliding speed of its own extremum, is of both (so a locked wheel's grip points
                    // against its slide, and a rolling one's by its slips).
                    const float invTanEx = w.invTanSideEx;
                    auto partOf = [](float combined, float own, float other, const Curve& curve) __attribute__((always_inline)) {
                        const float both = std::sqrt(own * own + other * other);
                        return both > 0.0f ? own / both * curve(combined * curve.exSlip) : 0.0f;
                    };
                    // What is left after a fraction lf of the full forward impulse.
                    auto forwardLeft = [&](float lf) __attribute__((always_inline)) { return (1.0f - lf) * slipSpeed / (std::fabs(vf + lf * jfFull * w.kForward) + denom); };
                    auto rollLeft = [&](float lf) __attribute__((always_inline)) { return std::fabs(spin * r - lf * jfFull * kWheel) + kSideDenom; };
                    // No impulse beyond the peak grip: the search starts below it, so a sliding
                    // wheel's small share is still found to a few digits.
                    const float fHigh = std::min(1.0f, peakForward * n / std::max(std::fabs(jfFull), 1e-30f));
                    const float sHigh = std::min(1.0f, peakSide * n / std::max(std::fabs(jsFull), 1e-30f));
                    const float acrossWeight = std::fabs(vs) * invTanEx;
                    float lf = 0.0f, ls = 0.0f;
                    if (jfFull != 0.0f) {
                        // The sideways slip as it stands, the forward one searched.
                        const float forwardPeak = 1.0f - forwardCurve.exSlip * (std::fabs(vf) + denom) / std::fabs(slipSpeed);
                        const float absJ = std::fabs(jfFull);
                        lf = largestFit(fHigh, forwardPeak, absJ - 0.0f * n, wc.forwardFit_, [&](float l) __attribute__((always_inline)) {
                            const float sf = forwardLeft(l) * forwardCurve.invEx;
                            const float ss = fastAtanOf(vs, rollLeft(l)) * sidewaysCurve.invEx;
                            const float along = (1.0f - l) * std::fabs(slipSpeed) * forwardCurve.invEx;
                            return l * absJ - partOf(std::sqrt(sf * sf + ss * ss), along, acrossWeight, forwardCurve) * n;
                        });
                    }
                    const float sfLeft = forwardLeft(lf) * forwardCurve.invEx;
                    const float alongWeight = (1.0f - lf) * std::fabs(slipSpeed) * forwardCurve.invEx;
                    const float roll = rollLeft(lf);
                    if (jsFull != 0.0f) {
                        // The forward slip as the forward solve left it, the sideways one searched.
                        const float sidePeak = 1.0f - w.tanSideEx * roll / std::fabs(vs);
                        const float absJ = std::fabs(jsFull);
                        ls = largestFit(sHigh, sidePeak, absJ - 0.0f * n, wc.sideFit_, [&](float l) __attribute__((always_inline)) {
                            const float ss = fastAtanOf((1.0f - l) * vs, roll) * sidewaysCurve.invEx;
                            return l * absJ -
                                   partOf(std::sqrt(sfLeft * sfLeft + ss * ss), (1.0f - l) * acrossWeight, alongWeight, sidewaysCurve) * n;
                        });
                    }
                    wc.forwardFit_ = lf;
                    wc.sideFit_ = ls;
                    jf = lf * jfFull;
                    js = ls * jsFull;
                    if (!locked) spin -= jf * r / w.inertia;
                    if (!locked) {
                        const float vfAfter = vf + jf * w.kForward;
                        const float limit = kTractionSlip * forwardCurve.exSlip * freeShare;
                        most = (vfAfter + limit * (std::fabs(vfAfter) + denom)) / r;
                        least = (vfAfter - limit * (std::fabs(vfAfter) + denom)) / r;
                        rollWindow = true;
                    }
                    // Traction control: what the drive added beyond the slip the tyre grips best at,
                    // beside its sideways slip, never reaches the road.
                    if (torque != 0.0f && rollWindow) {
                        if (torque > 0.0f && spin > most) spin = std::max(most, std::min(spin, unDriven));
                        if (torque < 0.0f && spin < least) spin = std::min(least, std::max(spin, unDriven));
                    }
                    w.sideUse = std::min(1.0f, std::fabs(fastAtanOf((1.0f - ls) * vs, roll)) * sidewaysCurve.invEx);
                }
                applyTyreImpulse(w, w.forward * jf + w.side * js);
                if (hold) spin = tyreVelocity(w).dot(w.forward) / r;
                w.longitudinalImpulse = (w.forward * jf + w.side * js).dot(bodyForward);
                w.lateralImpulse = (w.forward * jf + w.side * js).dot(bodyRight);
            } else {
                w.sideUse = 0.0f;
            }

            // Brake last: toward no spin, never past it. An anti-lock brake lets go at the slip the
            // tyre grips best at, and takes nothing off a wheel already slipping more.
            const float brake = std::max(0.0f, wc.brakeTorque) / w.inertia * h;
            float braked = spin > 0.0f ? std::max(0.0f, spin - brake) : std::min(0.0f, spin + brake);
            if (wc.antiLock && rollWindow)
                braked = spin > 0.0f ? std::max(braked, std::min(spin, least)) : std::min(braked, std::max(spin, most));
            spin = braked;
            if (!std::isfinite(spin)) spin = 0.0f;
            wc.spin_ = spin;
        }

        omega = P * omega;
        v = v * linearFactor;
    }

    rb.setLinearVelocity(v);
    rb.setAngularVelocity(omega);

    // Outputs: contact, and the slips as they stand after the last sub-step.
    for (Wheel& w : wheels_) {
        WheelCollider& wc = *w.collider;
        wc.tyreSideUse_ = w.sideUse;
        wc.tyrePull_ = w.longitudinalImpulse / h;
        wc.tyreSidePull_ = w.lateralImpulse / h;
        wc.rpm_ = wc.spin_ * 60.0f / (2.0f * static_cast<float>(M_PI));
        wc.spinAngle_ = std::fmod(wc.spinAngle_ + wc.spin_ * dt, 2.0f * static_cast<float>(M_PI));
        if (w.pending) w.grounded = false;
        wc.grounded_ = w.grounded;
        if (!w.grounded) {
            wc.compression_ = 0.0f;
            wc.ground_.reset();
            wc.hit_ = WheelHit{};
            continue;
        }
        wc.compression_ = std::clamp(w.compression, 0.0f, w.travel);
        const btVector3 u = tyreVelocity(w);
        const float vf = u.dot(w.forward), vs = u.dot(w.side);
        const float roll = wc.spin_ * w.radius;
        const bool driven = wc.motorTorque != 0.0f || wc.brakeTorque > 0.0f;
        WheelHit& hit = wc.hit_;
        hit.point = toGlm(w.ground.point);
        hit.normal = toGlm(w.ground.normal);
        hit.forwardDir = toGlm(w.forward);
        hit.sidewaysDir = toGlm(w.side);
        hit.collider = w.ground.collider;
        hit.force = w.load;
        hit.forwardSlip = (roll - vf) / (std::fabs(vf) + (driven ? kSlipDenomDriven : kSlipDenomCoast));
        hit.sidewaysSlip = std::atan(vs / (std::fabs(roll) + kSideDenom));
        wc.ground_.reset(w.ground.collider);
    }
}

}  // namespace rideout
