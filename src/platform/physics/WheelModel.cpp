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

constexpr int kBisections = 8;  // halvings in an implicit solve
constexpr float kRestSpeed = 1.0f;       // m/s: slower bodies without motor torque are held
constexpr float kSlipDenomDriven = 0.1f; // m/s, forward slip denominator under motor or brake torque
constexpr float kSlipDenomCoast = 4.0f;  // m/s, the same when coasting
constexpr float kSideDenom = 1.0f;       // m/s added to the rolling speed in the sideways slip

// A symmetric 3×3 applied to a vector; the inverse inertia with frozen axes projected out.
struct Sym3 {
    btMatrix3x3 m;
    btVector3 operator*(const btVector3& v) const { return m * v; }
};

// atan to about 1e-4 rad, for the solve's many readings (the reported slips use std::atan).
float fastAtan(float x) {
    const float a = std::fabs(x);
    const bool inverted = a > 1.0f;
    const float z = inverted ? 1.0f / a : a;
    const float z2 = z * z;
    float r = z * (0.99997726f + z2 * (-0.33262347f + z2 * (0.19354346f + z2 * (-0.11643287f + z2 * (0.05265332f + z2 * -0.01172120f)))));
    if (inverted) r = 1.57079633f - r;
    return x < 0.0f ? -r : r;
}

// A friction curve with its constants worked out once a step.
struct Curve {
    float exSlip, invEx, exValue, asSlip, invSpan, asValue, stiffness;
    explicit Curve(const FrictionCurve& c)
        : exSlip(std::max(c.extremumSlip, 1e-6f)),
          invEx(1.0f / exSlip),
          exValue(c.extremumValue),
          asSlip(std::max(c.asymptoteSlip, exSlip)),
          invSpan(asSlip > exSlip ? 1.0f / (asSlip - exSlip) : 0.0f),
          asValue(c.asymptoteValue),
          stiffness(c.effectiveStiffness()) {}
    float operator()(float slip) const {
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
};

// The largest fraction in [0, high] for which `fits` holds. The grip read at the slip left behind
// falls off on both sides of the curve's peak, so the fractions that fit can form two intervals;
// the wheel grips in the upper one (the lower one is the wheel running away). `peak` is about where
// the slip left behind is the curve's extremum: if it fits, the answer lies between it and `high`.
template <typename Fits>
float largestFit(float high, float peak, const Fits& fits) {
    if (!(high > 0.0f)) return 0.0f;
    if (fits(high)) return high;
    peak = std::clamp(peak, 0.0f, high);
    float lo = 0.0f, hi = high;
    if (peak > 0.0f && peak < high) {
        if (fits(peak)) lo = peak;
        else hi = peak;
    }
    for (int it = 0; it < kBisections; ++it) {
        const float mid = 0.5f * (lo + hi);
        if (fits(mid)) lo = mid;
        else hi = mid;
    }
    return lo;
}

float inverseMassAlong(float invMass, const btVector3& linearFactor, const Sym3& invInertia, const btVector3& r,
                       const btVector3& dir) {
    const btVector3 rn = r.cross(dir);
    return invMass * (dir * linearFactor).dot(dir) + rn.dot(invInertia * rn);
}

}  // namespace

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
        const RelativePose rel = RelativePose::of(wc->transform(), &bodyTransform);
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

    bool hold = rb.getLinearVelocity().length() < kRestSpeed;
    for (Wheel& w : wheels_)
        if (w.collider->motorTorque != 0.0f) hold = false;

    // One ray a step from each mount along the body's down axis.
    const float gravityAlongUp = std::max(0.0f, -g.dot(up));
    for (std::size_t i = 0; i < wheels_.size(); ++i) {
        Wheel& w = wheels_[i];
        WheelCollider& wc = *w.collider;
        w.share = shares_[i];
        const float sprungMass = w.share * mass;
        const float r = w.radius;
        w.inertia = std::max(1e-4f, std::min(0.5f * std::max(wc.mass, 0.0f) * r * r, 0.1f * sprungMass * r * r));
        wc.spinInertia_ = w.inertia;
        const float length = w.travel + r;
        const btVector3 to = w.mount - up * length;
        w.grounded = cast(body, wc, w.mount, to, w.ground);
        if (w.grounded) {
            const float t = w.ground.fraction * length;
            w.compression = w.travel - (t - r);
            const btVector3 n = w.ground.normal;
            btVector3 f = w.forward - n * n.dot(w.forward);
            if (f.length2() < 1e-8f) f = up.cross(n).cross(n);
            w.forward = f.normalized();
            w.side = n.cross(w.forward).normalized();
            w.r = w.ground.point - c;
            w.upDotNormal = std::max(0.1f, up.dot(n));
            w.kUp = inverseMassAlong(invMass, linearFactor, invI, w.r, n);
            w.kForward = inverseMassAlong(invMass, linearFactor, invI, w.r, w.forward);
            w.kSide = inverseMassAlong(invMass, linearFactor, invI, w.r, w.side);
        } else {
            w.compression = 0.0f;
            w.side = up.cross(w.forward).normalized();
        }
    }

    btVector3 v = rb.getLinearVelocity();
    btVector3 omega = rb.getAngularVelocity();
    const int steps = std::clamp(subSteps, 1, 16);
    const float h = dt / static_cast<float>(steps);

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
            const SuspensionSpring& s = w.collider->suspensionSpring;
            const float target = std::clamp(s.targetPosition, 0.0f, 1.0f) * w.travel;
            const float weight = w.share * mass * gravityAlongUp;
            float force = weight + s.spring * (std::min(w.compression, w.travel) - target) + s.damper * w.compressionSpeed;
            force = std::max(0.0f, force);
            float impulse = force * h;
            // Along the ground's normal: a tilted strut must not push the body along the road.
            applyImpulse(w, w.ground.normal * impulse);
            if (w.compression >= w.travel && w.kUp > 0.0f) {
                // Bump stop: take the compression speed that the travel cannot, and push out any overshoot.
                const float overshoot = w.compression - w.travel;
                const float wanted = -std::min(overshoot / dt * 0.5f, 2.0f);
                const float approach = -contactVelocity(w).dot(w.ground.normal);
                if (approach > wanted * w.upDotNormal) {
                    const float stop = (approach - wanted * w.upDotNormal) / w.kUp;
                    applyImpulse(w, w.ground.normal * stop);
                    impulse += stop;
                }
                w.compression = std::min(w.compression, w.travel + std::max(0.0f, overshoot));
            }
            w.normalImpulse = impulse;
            w.load = impulse / h;
        }

        for (Wheel& w : wheels_) {
            WheelCollider& wc = *w.collider;
            const float r = w.radius;
            const float peakForward = wc.forwardFriction.peak();
            const float peakSide = wc.sidewaysFriction.peak();
            const Curve forwardCurve(wc.forwardFriction), sidewaysCurve(wc.sidewaysFriction);

            // Motor torque first, capped at what the tyre can carry beside its sideways work.
            const float load = w.grounded ? w.load : w.share * mass * gravityAlongUp;
            const float freeShare = std::sqrt(std::max(0.0f, 1.0f - w.sideShare * w.sideShare));
            // A tyre spinning past its peak (landing from a jump with the throttle open) gets less,
            // the further past it is, so the ground can pull it back to rolling within moments;
            // capped at the peak it would stay spinning on the curve's asymptote.
            float carried = peakForward;
            if (w.grounded && wc.motorTorque != 0.0f) {
                const float vf0 = contactVelocity(w).dot(w.forward);
                const float slip0 = std::fabs(wc.spin_ * r - vf0) / (std::fabs(vf0) + kSlipDenomDriven);
                if (slip0 > forwardCurve.exSlip) carried = peakForward * forwardCurve.exSlip / slip0;
            }
            const float cap = 0.9f * carried * load * r * freeShare;
            const float torque = std::clamp(wc.motorTorque, -cap, cap);
            float spin = wc.spin_ + torque / w.inertia * h;

            if (w.grounded && w.normalImpulse > 0.0f) {
                const btVector3 u = contactVelocity(w);
                const float vf = u.dot(w.forward);
                const float vs = u.dot(w.side);
                const float n = w.normalImpulse;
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
                } else {
                    // A brake that holds more than the tyre can carry keeps the wheel locked: the
                    // ground cannot spin it up, so the wheel counts as infinitely heavy here.
                    const float brakeStop = std::max(0.0f, wc.brakeTorque) / w.inertia * h;
                    const bool locked = wc.brakeTorque >= peakForward * w.load * r && std::fabs(spin) <= brakeStop;
                    if (locked) spin = 0.0f;
                    // The impulses that would cancel each slip, each cut back to what the tyre gives
                    // at the slip it leaves behind (an implicit solve). Both share one friction
                    // ellipse: each direction gets the part of its grip that its sliding speed is of
                    // the contact's whole sliding speed, so a wheel sliding along (locked, spinning)
                    // has next to nothing left across and slides sideways.
                    const float slipSpeed = spin * r - vf;
                    const float kWheel = locked ? 0.0f : r * r / w.inertia;
                    const float jfFull = slipSpeed / (kWheel + w.kForward);
                    const float jsFull = -vs / w.kSide;
                    const bool driven = wc.motorTorque != 0.0f || wc.brakeTorque > 0.0f;
                    const float denom = driven ? kSlipDenomDriven : kSlipDenomCoast;
                    // Grip impulses available for the slips left after fractions lf, ls of the full ones.
                    auto grip = [&](float lf, float ls, float& gf, float& gs) {
                        const float vf2 = vf + lf * jfFull * w.kForward;
                        const float roll2 = spin * r - lf * jfFull * kWheel;
                        const float along = (1.0f - lf) * slipSpeed;
                        const float across = (1.0f - ls) * vs;
                        const float sliding = std::sqrt(along * along + across * across);
                        if (!(sliding > 0.0f)) {
                            gf = gs = 0.0f;
                            return;
                        }
                        const float sf = along / (std::fabs(vf2) + denom);
                        const float ss = fastAtan(across / (std::fabs(roll2) + kSideDenom));
                        gf = std::fabs(along) / sliding * forwardCurve(sf) * n;
                        gs = std::fabs(across) / sliding * sidewaysCurve(ss) * n;
                    };
                    // No impulse beyond the peak grip: the search starts below it, so a sliding
                    // wheel's small share is still found to a few digits.
                    const float fHigh = std::min(1.0f, wc.forwardFriction.peak() * n / std::max(std::fabs(jfFull), 1e-30f));
                    const float sHigh = std::min(1.0f, wc.sidewaysFriction.peak() * n / std::max(std::fabs(jsFull), 1e-30f));
                    float lf = 0.0f, ls = 0.0f;
                    // Where the slip left behind would be each curve's extremum.
                    const float forwardPeak =
                        slipSpeed != 0.0f ? 1.0f - forwardCurve.exSlip * (std::fabs(vf) + denom) / std::fabs(slipSpeed) : 0.0f;
                    const float sidePeak =
                        vs != 0.0f ? 1.0f - std::tan(std::min(sidewaysCurve.exSlip, 1.5f)) * (std::fabs(spin * r) + kSideDenom) / std::fabs(vs)
                                   : 0.0f;
                    auto solveForward = [&] {
                        lf = largestFit(fHigh, forwardPeak, [&](float l) {
                            float gf, gs;
                            grip(l, ls, gf, gs);
                            return l * std::fabs(jfFull) <= gf;
                        });
                    };
                    auto solveSideways = [&] {
                        ls = largestFit(sHigh, sidePeak, [&](float l) {
                            float gf, gs;
                            grip(lf, l, gf, gs);
                            return l * std::fabs(jsFull) <= gs;
                        });
                    };
                    if (jfFull != 0.0f) solveForward();
                    if (jsFull != 0.0f) solveSideways();
                    jf = lf * jfFull;
                    js = ls * jsFull;
                    if (!locked) spin -= jf * r / w.inertia;
                }
                applyImpulse(w, w.forward * jf + w.side * js);
                if (hold) spin = contactVelocity(w).dot(w.forward) / r;
                w.sideShare = (peakSide * n > 0.0f) ? std::min(1.0f, std::fabs(js) / (peakSide * n)) : 0.0f;
            } else {
                w.sideShare = 0.0f;
            }

            // Brake last: toward no spin, never past it.
            const float brake = std::max(0.0f, wc.brakeTorque) / w.inertia * h;
            spin = spin > 0.0f ? std::max(0.0f, spin - brake) : std::min(0.0f, spin + brake);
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
        wc.rpm_ = wc.spin_ * 60.0f / (2.0f * static_cast<float>(M_PI));
        wc.spinAngle_ = std::fmod(wc.spinAngle_ + wc.spin_ * dt, 2.0f * static_cast<float>(M_PI));
        wc.grounded_ = w.grounded;
        if (!w.grounded) {
            wc.compression_ = 0.0f;
            wc.ground_.reset();
            wc.hit_ = WheelHit{};
            continue;
        }
        wc.compression_ = std::clamp(w.compression, 0.0f, w.travel);
        const btVector3 u = contactVelocity(w);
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
