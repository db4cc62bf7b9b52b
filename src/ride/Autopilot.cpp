/*
 * Rides the motorcycle by turning what it measures each frame into held touch buttons, or into a
 * tap while a panel is up. update() needs resolve() to succeed first, then goes by the manager's
 * ride state. While riding, ride() measures the motorcycle, deals with traffic, backing away and
 * being stuck in that order, and otherwise hands the measurements to decide(). decide() advances
 * route_, refreshes the cached lane path, and picks steering and speed from it; press() passes the
 * choice on to the CanvasController. Code that drops or jumps the position clears placed_, which
 * makes the next decide() find its place in the street graph again.
 */
#include "ride/Autopilot.hpp"

#include <algorithm>
#include <cmath>

#include "bike/BikeControl.hpp"
#include "bike/CanvasController.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Reflection.hpp"
#include "platform/math/SameBits.hpp"
#include "platform/physics/BoxCollider.hpp"
#include "platform/physics/RigidBody.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/WidgetSystem.hpp"
#include "ride/GameManager.hpp"
#include "traffic/AIContoller.hpp"
#include "traffic/VehicleSensors.hpp"

namespace rideout {

void registerAutopilotTypes(TypeRegistry& types) {
    types.component<Autopilot>("Autopilot", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(cruiseSpeed, cornerSpeed, brakeRate, laneOffset, lookAhead, lookAheadTime,
                                steerGain, yawDamping, straightOn, stuckSpeed, stuckTime, offRoute,
                                trafficPatience, pushOnTime));
    });
}

namespace {

constexpr float kDegrees = 57.2957795f;
constexpr float kShownPerMetrePerSecond = 2.7f;  // BikeControl.speed is |v| × 2.7
// Just over half of that step, so a correction does not call for the opposite button next: an
// error of 0.07 less one step of 0.1 leaves −0.03, inside the band.
constexpr float kSteerBand = 0.06f;   // steer error left alone: one physics step moves steer by 0.1
constexpr std::uint64_t kTapWait = 30;  // frames a tap is given to be answered before another
constexpr int kTapsBeforeCalling = 3;  // unanswered taps before the operation is called directly
constexpr float kJump = 5.0f;          // m between two decisions that is a respawn or a repair
constexpr float kRepeatWindow = 10.0f;  // s: stuck again this soon near the last repair ...
constexpr float kRepeatRadius = 4.0f;   // m: ... and this close to it: back away first
constexpr float kBackAway = 1.5f;       // s of reverse

// In world x and z with y up: heading (0, 1), along +z, has (1, 0), along +x, on its right.
glm::vec2 rightOf(glm::vec2 d) { return {d.y, -d.x}; }

// A vector too short to have a direction gives +z, so coinciding nodes or a vertical forward axis
// never divide by zero.
glm::vec2 unit(glm::vec2 v) {
    const float l = glm::length(v);
    return l > 1e-6f ? v / l : glm::vec2(0.0f, 1.0f);
}

}  // namespace

// The path cache is compared by node indices and offset alone, so pathRoute_ must be cleared here:
// the same indices in another graph would otherwise keep the old points. Setting routesRead_ stops
// resolve() from replacing these routes with the scene's streets.
void Autopilot::setRoutes(AutopilotRoutes routes) {
    routes_ = std::move(routes);
    routesRead_ = true;
    route_.clear();
    pathRoute_.clear();
    placed_ = false;
}

// ---- riding decisions -------------------------------------------------------------------------------

int Autopilot::chooseAfter(int from, int at) {
    const AutopilotRoutes::Node& n = routes_.node(at);
    const glm::vec2 in = unit(n.at - routes_.node(from).at);
    std::vector<int> options;
    // Dead ends are left out at first, and the way back always; the second loop lets dead ends in
    // when nothing else leads on.
    for (int next : n.links)
        if (next != from && !routes_.isDeadEnd(next)) options.push_back(next);
    if (options.empty())
        for (int next : n.links)
            if (next != from) options.push_back(next);
    if (options.empty()) return from;  // a dead end: turn round
    std::vector<float> weights;
    float total = 0.0f;
    for (int next : options) {
        // 0.87 is about the cosine of 30°, so a link within some 30° of the incoming direction
        // counts as straight on.
        const bool straight = glm::dot(in, unit(routes_.node(next).at - n.at)) > 0.87f;
        weights.push_back(straight ? straightOn : 1.0f);
        total += weights.back();
    }
    // A weighted draw: each option takes its weight off the draw until the rest falls inside one.
    // With weights 2, 1, 1 the total is 4; a draw of 2.5 passes the first, leaving 0.5, and picks
    // the second.
    float draw = engine().random().range(0.0f, total);
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (draw < weights[i]) return options[i];
        draw -= weights[i];
    }
    // Reached when rounding, or a draw equal to the total, leaves a remainder past the last
    // weight.
    return options.back();
}

// Keeps five nodes, enough to see corners well ahead. Choosing needs a node behind to tell the
// direction, so a route of fewer than two is left alone. At a dead end the route doubles back, as
// A, B, A.
void Autopilot::extendRoute() {
    while (route_.size() >= 2 && route_.size() < 5) route_.push_back(chooseAfter(route_[route_.size() - 2], route_.back()));
}

// The route is emptied before the search, so when no place is found decide() presses nothing and
// tries again at its next call.
void Autopilot::relocate(const Riding& now) {
    route_.clear();
    const auto place = routes_.locate(now.position, now.heading);
    if (!place) return;
    route_ = {place->from, place->to};
    placed_ = true;
    extendRoute();
}

// 0 is straight on, 90 a right angle, 180 turning back. The ends of the route have no turn and
// give 0. The clamp matters because rounding can push the dot product just past 1, where acos
// gives NaN.
float Autopilot::turnAngle(int k) const {
    if (k < 1 || k + 1 >= static_cast<int>(route_.size())) return 0.0f;
    const glm::vec2 a = routes_.node(route_[k - 1]).at, b = routes_.node(route_[k]).at, c = routes_.node(route_[k + 1]).at;
    return std::acos(std::clamp(glm::dot(unit(b - a), unit(c - b)), -1.0f, 1.0f)) * kDegrees;
}

void Autopilot::lanePath(std::vector<glm::vec2>& points, std::vector<int>& owner) const {
    points.clear();
    owner.clear();
    const int n = static_cast<int>(route_.size());
    for (int k = 0; k < n; ++k) {
        const glm::vec2 at = routes_.node(route_[k]).at;
        const glm::vec2 in = k > 0 ? unit(at - routes_.node(route_[k - 1]).at) : glm::vec2(0.0f);
        const glm::vec2 out = k + 1 < n ? unit(routes_.node(route_[k + 1]).at - at) : glm::vec2(0.0f);
        // The ends have only one neighbour, so they are offset from that one street.
        if (k == 0 || k == n - 1) {
            points.push_back(at + rightOf(k == 0 ? out : in) * laneOffset);
            owner.push_back(k);
            continue;
        }
        // The cosine of the turn: below −0.5 it exceeds 120°, where the crossing of the offset
        // lines runs far out, so two points are used, both owned by this node. Otherwise 1 + d is
        // at least 0.5. Example with offset 2: in (0, 1) and out (1, 0) have rights (1, 0) and (0,
        // −1), d is 0, and the point lies at (2, −2), 2 m right of both streets.
        const float d = glm::dot(in, out);
        if (d < -0.5f) {
            // Turning round: across the road in front of the dead end.
            points.push_back(at + rightOf(in) * laneOffset);
            points.push_back(at + rightOf(out) * laneOffset);
            owner.push_back(k);
            owner.push_back(k);
        } else {
            // Where the two offset lines cross.
            points.push_back(at + (rightOf(in) + rightOf(out)) * (laneOffset / (1.0f + d)));
            owner.push_back(k);
        }
    }
}

void Autopilot::updateLanePath() {
    if (!pathRoute_.empty() && pathRoute_ == route_ && math::sameBits(pathOffset_, laneOffset)) return;
    lanePath(pathPoints_, pathOwner_);
    pathTurns_.resize(route_.size());
    for (std::size_t k = 0; k < route_.size(); ++k) pathTurns_[k] = turnAngle(static_cast<int>(k));
    pathRoute_ = route_;
    pathOffset_ = laneOffset;
}

Autopilot::Controls Autopilot::decide(const Riding& now) {
    Controls c;
    if (routes_.empty()) return c;
    // A jump needs a fresh search because the loop below looks only at the first three segments of
    // the route.
    if (!placed_ || route_.size() < 2 || glm::distance(now.position, lastPosition_) > kJump) relocate(now);
    lastPosition_ = now.position;
    if (route_.size() < 2) return c;

    // References, not copies: updateLanePath() refills these members in each pass below, and the
    // loop must read the new points.
    const std::vector<glm::vec2>& points = pathPoints_;
    const std::vector<int>& owner = pathOwner_;
    std::size_t seg = 0;
    glm::vec2 nearest{0.0f};
    float nearestDistance = 0.0f;
    // Each pass may change the route, and then the path and the nearest point have to be found
    // anew. It normally ends once the nearest segment starts at the node behind, index 0.
    for (int pass = 0; pass < 4; ++pass) {
        updateLanePath();
        // Only the first few segments: a route that comes back near itself must not skip ahead.
        float best = 1e30f;
        for (std::size_t i = 0; i + 1 < points.size() && i < 3; ++i) {
            const glm::vec2 p = points[i], q = points[i + 1];
            const glm::vec2 pq = q - p;
            const float len2 = glm::dot(pq, pq);
            // The nearest point is held within the segment. A segment of no length, such as a
            // turn-round with laneOffset 0, uses its start instead of dividing by zero.
            const float t = len2 > 0.0f ? std::clamp(glm::dot(now.position - p, pq) / len2, 0.0f, 1.0f) : 0.0f;
            const glm::vec2 on = p + pq * t;
            const float dist = glm::distance(now.position, on);
            if (dist < best) best = dist, seg = i, nearest = on;
        }
        nearestDistance = best;
        offPath_ = best;
        // Tried in the first pass only, so a motorcycle far from every street still rides toward
        // the place found for it.
        if (pass == 0 && nearestDistance > offRoute) {
            relocate(now);
            continue;
        }
        // Past the node ahead: it becomes the one behind.
        if (owner[seg] < 1) break;
        // Dropping owner[seg] nodes puts the start of the nearest segment at index 0: with A B C D
        // E and the nearest segment starting at B, A goes and a new node is added after E.
        route_.erase(route_.begin(), route_.begin() + owner[seg]);
        extendRoute();
    }

    // The aim point: the look-ahead distance along the path from the nearest point.
    const float ahead = lookAhead + lookAheadTime * std::max(now.speed, 0.0f);
    {
        // Walks the path until the distance is used up: 8 m with a first leg of 5 m ends 3 m along
        // the next. A path shorter than that leaves the aim at its last point.
        float left = ahead;
        glm::vec2 from = nearest;
        aim_ = points.back();
        for (std::size_t i = seg + 1; i < points.size(); ++i) {
            const float l = glm::distance(from, points[i]);
            if (l >= left) {
                aim_ = from + (points[i] - from) * (left / l);
                break;
            }
            left -= l;
            from = points[i];
        }
    }

    // Steering: toward the aim, damped by the turning already under way (left alone, the motorcycle
    // weaves at speed); the front wheel's lock narrows above walking pace, so more steer is asked.
    const glm::vec2 heading = unit(now.heading);
    const glm::vec2 toAim = aim_ - now.position;
    // Positive when the aim is to the right. atan2 covers the full circle, so an aim behind the
    // motorcycle gives more than 90° rather than folding back to a small angle.
    const float alpha = std::atan2(glm::dot(toAim, rightOf(heading)), glm::dot(toAim, heading));
    const float lock = std::max(now.maxSteerAngle, 1.0f);
    // At 22 m/s with a lock of 30°, 22 × 2.7 / 30 asks for about twice the steer. The lock is at
    // least 1 so that the division holds and the clamp's bounds stay in order.
    const float narrowing = std::clamp(std::fabs(now.speed) * kShownPerMetrePerSecond / lock, 1.0f, lock);
    const float reach = std::max(glm::length(toAim), 1.0f);
    // The turning rate of the circle that leaves along the heading and passes through the aim: at
    // 20 m/s, 16 m away and 0.1 rad off, about 0.25 rad/s. Turning faster than this takes steer
    // away, slower adds it.
    const float arcRate = 2.0f * std::max(now.speed, 0.0f) * std::sin(alpha) / reach;  // rad/s onto the aim
    wantedSteer_ = std::clamp((steerGain * alpha + yawDamping * (arcRate - now.yawRate)) * narrowing, -1.0f, 1.0f);
    const float error = wantedSteer_ - now.steer;
    if (error > kSteerBand) c.right = true;
    else if (error < -kSteerBand) c.left = true;
    else if (std::fabs(wantedSteer_) >= 0.1f && std::fabs(now.steer) < std::fabs(wantedSteer_)) {
        // Inside the band the button stays held while the steer falls short: wanted 0.30 with a
        // steer of 0.27 still holds right.
        c.right = wantedSteer_ > 0.0f;
        c.left = wantedSteer_ < 0.0f;
    }

    // Speed: slow enough at each corner ahead to take it, and while still turning onto the aim.
    float plan = cruiseSpeed;
    {
        float along = 0.0f;  // from the nearest point
        glm::vec2 from = nearest;
        int lastOwner = owner[seg];
        for (std::size_t i = seg + 1; i < points.size(); ++i) {
            along += glm::distance(from, points[i]);
            from = points[i];
            // A turn-round has two points for one node; only the first, nearer one may set the
            // speed.
            if (owner[i] == lastOwner) continue;
            lastOwner = owner[i];
            const float turn = pathTurns_[static_cast<std::size_t>(owner[i])];
            if (turn < 20.0f) continue;
            const float corner = turn > 135.0f ? cornerSpeed * 0.5f : cornerSpeed;
            // Braking must be done at the junction's edge, half its width before the point.
            const float room = std::max(0.0f, along - routes_.node(route_[owner[i]]).width * 0.5f);
            // The highest speed from which braking at brakeRate still reaches the corner speed in
            // the room left: corner 6, rate 4 and 30 m give √(36 + 240), about 16.6 m/s. The
            // lowest over the corners ahead wins, so a slow far corner can outrank a near one.
            plan = std::min(plan, std::sqrt(corner * corner + 2.0f * brakeRate * room));
        }
    }
    const float offAim = std::clamp(std::fabs(alpha) * kDegrees / 45.0f, 0.0f, 1.0f);
    // Falls from cruiseSpeed to cornerSpeed as the aim goes from 0° to 45° off the heading; with
    // 22 and 6, an aim 22.5° off allows 14 m/s.
    plan = std::min(plan, cruiseSpeed - (cruiseSpeed - cornerSpeed) * offAim);
    if (now.vehicleAhead) {
        // Stop short of it: the back button brakes while rolling; at a crawl, where it would
        // reverse, the hand brake holds the motorcycle.
        plannedSpeed_ = 0.0f;
        c.back = now.speed > 2.0f;
        c.handBrake = !c.back;
        return c;
    }
    plannedSpeed_ = plan;
    // Between these limits it coasts, so throttle and back do not alternate: for a plan of 14 m/s,
    // throttle below 13.7 and back above 15.5.
    if (now.speed < plan - 0.3f) c.forward = true;
    else if (now.speed > plan + 1.5f && now.speed > 2.0f) c.back = true;
    return c;
}

// ---- the ride ---------------------------------------------------------------------------------------

void Autopilot::start() { resolve(); }

// Runs every update and searches only for references that are empty. The manager's own references
// come first, then the scene by tag or name. On failure problem_ says what is lacking, and nothing
// is ridden or tapped that frame.
bool Autopilot::resolve() {
    if (!manager_) manager_.reset(engine().findComponent<GameManager>());
    GameManager* gm = manager_.get();
    if (!gm) {
        problem_ = "the scene has no GameManager";
        return false;
    }
    if (!bike_) {
        bike_ = gm->bikeScript;
        if (!bike_)
            if (SceneObject* p = engine().findWithTag("Player")) bike_.reset(p->get<BikeControl>());
    }
    BikeControl* bike = bike_.get();
    if (!bike) {
        problem_ = "no motorcycle to ride: no object tagged \"Player\" carries a BikeControl";
        return false;
    }
    if (!body_) {
        body_ = gm->rb;
        if (!body_) body_.reset(bike->object().get<RigidBody>());
    }
    if (!controls_) {
        controls_ = gm->canvasController;
        if (!controls_) controls_ = bike->canvasController;
        if (!controls_)
            if (SceneObject* o = engine().find("CanvasCotroller")) controls_.reset(o->get<CanvasController>());
    }
    if (!controls_) {
        problem_ = "no touch controls: no CanvasController on \"CanvasCotroller\"";
        return false;
    }
    // Checked every frame, because the buttons press() works count only in this mode.
    if (bike->controlMode != ControlMode::touch) {
        Log::info("Autopilot: the motorcycle now reads the touch controls");
        bike->controlMode = ControlMode::touch;
    }
    // Read once: the routes found, even empty ones, are kept until setRoutes() gives others.
    if (!routesRead_) setRoutes(AutopilotRoutes(AutopilotRoutes::piecesIn(engine())));
    if (routes_.empty()) {
        problem_ = "no streets to follow: the active map has no objects tagged \"street\" under \"Streets\"";
        return false;
    }
    problem_.clear();
    return true;
}

// True means the click is queued, not that it was answered; the widget system delivers it at the
// start of a frame. A panel may be given instead of a button, and then a button among its children
// is used.
bool Autopilot::tap(SceneObject* target) {
    if (!target) return false;
    WidgetSystem* widgets = engine().system<WidgetSystem>();
    Button* button = target->get<Button>();
    if (!button) button = target->getInChildren<Button>();
    if (!widgets || !button) return false;
    std::string error;
    return widgets->queue(button->object(), WidgetSystem::Action::Click, error);
}

// Compares with the controller's own flags rather than with the last choice, so the On and Off
// calls come only on a change, and a button let go by something else is pressed again. Nitro is
// never wanted, so it is released when found on.
void Autopilot::press(const Controls& want) {
    CanvasController* c = controls_.get();
    if (!c) return;
    if (want.left != c->moveLeft) want.left ? c->MoveLeftOn() : c->MoveLeftOff();
    if (want.right != c->moveRight) want.right ? c->MoveRightOn() : c->MoveRightOff();
    if (want.forward != c->moveForward) want.forward ? c->MoveForwardOn() : c->MoveForwardOff();
    if (want.back != c->moveBack) want.back ? c->MoveBackOn() : c->MoveBackOff();
    if (want.handBrake != c->handBrake) want.handBrake ? c->HandBrakeOn() : c->HandBrakeOff();
    if (c->nitro) c->NitroOff();
}

void Autopilot::update() {
    if (!resolve()) return;
    GameManager& gm = *manager_.get();
    using State = GameManager::RideState;
    const State state = gm.rideState();
    // A new state means a new panel: clearing both counters lets it be tapped at once and gives it
    // its full number of tries. Refuels are counted on entering the state, so a long wait on the
    // panel counts once.
    if (state != lastState_) {
        if (state == State::OutOfFuel) ++refuels_;
        lastState_ = state;
        tapsWaiting_ = 0;
        tapFrame_ = 0;
    }
    if (state == State::Riding) {
        ride();
        return;
    }
    if (state == State::Leaving) return;
    // A panel is up: tap its button as a player would, and give the tap time to land.
    const std::uint64_t frame = engine().time().frameCount();
    if (tapFrame_ != 0 && frame < tapFrame_ + kTapWait) return;
    tapFrame_ = frame;
    SceneObject* target = nullptr;
    switch (state) {
        case State::WaitingForTap: target = gm.tapToStartPanel.get(); break;
        case State::Paused: target = gm.pausePanel.resumeButton.get(); break;
        case State::OutOfFuel: target = gm.outOfFuelPanel.refuelButton.get(); break;
        case State::Refuelled: target = gm.tankPanel.tankPanelRoot.get(); break;
        default: break;
    }
    // Taps unanswered at frames 100, 130 and 160 lead to the direct call at 190. Without a button
    // to tap, the direct call comes at once.
    if (tapsWaiting_ < kTapsBeforeCalling && tap(target)) {
        ++tapsWaiting_;
        return;
    }
    // No button answers: do what it would have done.
    if (state == State::OutOfFuel) gm.Refuel();
    else gm.Resume();
}

void Autopilot::ride() {
    BikeControl& bike = *bike_.get();
    const Transform& t = bike.transform();
    RigidBody* body = body_.get();
    const glm::vec3 p = body ? body->position() : t.position();
    const glm::vec3 f = t.forward();
    Riding now;
    now.position = {p.x, p.z};
    // Made unit length again after dropping the height, so riding uphill does not shrink the speed
    // measured along it.
    now.heading = unit({f.x, f.z});
    if (body) {
        const glm::vec3 v = body->velocity();
        now.speed = glm::dot(glm::vec2(v.x, v.z), now.heading);
    } else {
        // Without a body only the magnitude is known, so rolling backwards reads as forwards.
        now.speed = bike.speed / kShownPerMetrePerSecond;
    }
    if (body) now.yawRate = body->angularVelocity().y;
    now.steer = bike.steer;
    now.maxSteerAngle = bike.bikeSetting.maxSteerAngle;

    const float dt = engine().time().delta();
    if (!hull_) hull_.reset(bike.object().getInChildren<BoxCollider>());
    if (!registry_) registry_.reset(engine().findComponent<AIContoller>());
    // The look-round is skipped for this time, which leaves vehicleAhead false, so decide() does
    // not brake for the vehicle being passed.
    if (pushOnFor_ > 0.0f) {
        pushOnFor_ -= dt;
    } else if (const BoxCollider* hull = hull_.get()) {
        now.vehicleAhead = VehicleSensors::lookRound(engine(), bike.object(), *hull, registry_.get(),
                                                     VehicleSensors::Looking::vehiclesOnly)
                               .vehicleAhead;
    }
    if (now.vehicleAhead) {
        waitedForTraffic_ += dt;
        if (waitedForTraffic_ > trafficPatience) {
            // A car that waits for the motorcycle near its front never goes: back away from it
            // first; blocked again, ride on regardless.
            waitedForTraffic_ = 0.0f;
            if (!backedFromTraffic_) {
                Log::info(str("Autopilot: waited ", trafficPatience, " s for a vehicle at (", p.x, ", ", p.z, "); backing away"));
                backedFromTraffic_ = true;
                reverseFor_ = kBackAway;
                // The reversing below steers by wantedSteer_, so zero makes it back straight away
                // from the vehicle.
                wantedSteer_ = 0.0f;
                return;
            }
            Log::info(str("Autopilot: waited ", trafficPatience, " s for a vehicle at (", p.x, ", ", p.z, ") again; riding on"));
            backedFromTraffic_ = false;
            pushOnFor_ = pushOnTime;
            // Cleared here too, so that riding on starts with this frame's decision.
            now.vehicleAhead = false;
        }
    } else {
        waitedForTraffic_ = 0.0f;
        // Real forward speed ends the episode, so the next vehicle is again backed away from
        // first. Reversing has negative speed and does not clear it.
        if (now.speed > 2.0f) backedFromTraffic_ = false;  // under way again
    }
    if (reverseFor_ > 0.0f) {
        // Backing away with the wheel turned the other way swings the nose toward the aim.
        reverseFor_ -= dt;
        Controls back;
        back.back = true;
        // decide() is not called while reversing, so wantedSteer_ keeps the side the last decision
        // wanted.
        back.left = wantedSteer_ > 0.1f;
        back.right = wantedSteer_ < -0.1f;
        press(back);
        stopped_ = 0.0f;
        // Restarting the stuck count here keeps the time spent reversing out of it.
        anchor_ = now.position;
        placed_ = false;
        return;
    }
    // Stopped: not a metre or so from where it was for stuckTime, as slow on average as stuckSpeed.
    // (Pinned against a wall, the motorcycle jiggles faster than that now and then.)
    // Waiting for a vehicle is not being stuck.
    if (now.vehicleAhead || glm::distance(now.position, anchor_) > stuckSpeed / kShownPerMetrePerSecond * stuckTime) {
        // With stuckSpeed 1 and stuckTime 3 the radius is 1 / 2.7 × 3, about 1.1 m. Jiggling
        // inside it does not move the anchor, so the count goes on.
        anchor_ = now.position;
        stopped_ = 0.0f;
    } else {
        stopped_ += dt;
    }
    if (stopped_ >= stuckTime) {
        stopped_ = 0.0f;
        const double clock = engine().time().sinceLoad();
        // lastRepairTime_ starts far in the past, so the first repair never counts as a repeat.
        // The place compared is where it got stuck, measured before Repair() runs.
        const bool again = clock - lastRepairTime_ < kRepeatWindow && glm::distance(now.position, lastRepairAt_) < kRepeatRadius;
        Log::info(str("Autopilot: stuck at (", p.x, ", ", p.z, "); repairing", again ? " and backing away" : ""));
        manager_->Repair();
        ++repairs_;
        lastRepairAt_ = now.position;
        lastRepairTime_ = clock;
        if (again) reverseFor_ = kBackAway;
        placed_ = false;
        // All buttons are let go, so none held against the obstacle carries over; any backing away
        // starts with the next frame.
        press(Controls{});
        return;
    }
    press(decide(now));
}

}  // namespace rideout
