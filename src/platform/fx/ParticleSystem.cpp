/*
 * Simulates particles held in one list. update() passes the frame's time to simulate(), which
 * moves and ages the living, removes the expired, then has emit() add what the rate owes. carry_
 * holds the unspent fraction between calls, so emission does not depend on frame length.
 */
#include "platform/fx/ParticleSystem.hpp"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "platform/core/Engine.hpp"
#include "platform/core/Reflection.hpp"

namespace rideout {

void registerParticleSystemTypes(TypeRegistry& types) {
    types.component<ParticleSystem>("ParticleSystem", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(emitting, rate, startColour, startSpeed, startLifetime, startSize, spread,
                                direction, gravity, drag, maxParticles, worldSpace, texture));
        t.op("Play", &ParticleSystem::play);
        t.op("Stop", &ParticleSystem::stop);
        t.op("Clear", &ParticleSystem::clear);
    });
}

namespace {
// Any unit vector at right angles to `axis`.
glm::vec3 perpendicular(const glm::vec3& axis) {
    // Crossing with a parallel vector would give zero, which cannot be normalised. An axis within
    // 0.9 of the x axis is therefore crossed with y instead.
    const glm::vec3 other = std::abs(axis.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    return glm::normalize(glm::cross(axis, other));
}
}  // namespace

void ParticleSystem::emit(int count) {
    if (count <= 0) return;
    Random& random = engine().fxRandom();
    const Transform& t = transform();
    glm::vec3 axis = glm::length(direction) > 0.0f ? glm::normalize(direction) : glm::vec3(0, 1, 0);
    if (worldSpace) axis = t.toWorldDirection(axis);
    const glm::vec3 u = perpendicular(axis);
    const glm::vec3 v = glm::cross(axis, u);
    // The lower bound for the cosine of the angle off the axis: a spread of 25 gives about 0.906,
    // 0 gives a straight line and 180 the full sphere.
    const float cosSpread = std::cos(glm::radians(std::clamp(spread, 0.0f, 180.0f)));
    const glm::vec3 origin = worldSpace ? t.position() : glm::vec3(0.0f);
    for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) {
        // Uniform over the spherical cap around the axis.
        const float z = random.range(cosSpread, 1.0f);
        const float phi = random.range(0.0f, glm::two_pi<float>());
        const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
        const glm::vec3 dir = axis * z + u * (r * std::cos(phi)) + v * (r * std::sin(phi));
        Particle p;
        p.position = origin;
        p.velocity = dir * startSpeed;
        p.colour = startColour;
        p.size = startSize;
        p.lifetime = std::max(startLifetime, 1e-4f);
        particles_.push_back(p);
    }
}

void ParticleSystem::clear() {
    particles_.clear();
    carry_ = 0.0f;
}

void ParticleSystem::simulate(float seconds) {
    if (seconds <= 0.0f) return;
    const glm::vec3 pull(0.0f, -9.81f * gravity, 0.0f);
    // The floor at 0 stops strong drag or a long step from reversing the velocity: drag 2 over
    // 0.25 s keeps half, over 1 s keeps nothing.
    const float keep = std::max(0.0f, 1.0f - drag * seconds);
    for (Particle& p : particles_) {
        p.age += seconds;
        p.velocity = (p.velocity + pull * seconds) * keep;
        p.position += p.velocity * seconds;
    }
    // Expired particles go before emission, which frees their places under maxParticles. New ones
    // are added afterwards and are not aged until the next step.
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
    if (emitting && rate > 0.0f) {
        // At rate 10 and steps of 0.25 s, carry_ reaches 2.5, emits 2 and keeps 0.5; the next step
        // reaches 3 and emits 3. The small addition forgives rounding just below a whole number,
        // and max() then keeps carry_ from going negative. Particles refused by the cap are not
        // owed later.
        carry_ += rate * seconds;
        const int due = static_cast<int>(std::floor(carry_ + 1e-4f));
        carry_ = std::max(0.0f, carry_ - static_cast<float>(due));
        emit(due);
    }
}

void ParticleSystem::update() { simulate(engine().time().delta()); }

void ParticleSystem::onDisable() { clear(); }

}  // namespace rideout
