#include "platform/render/RenderSystem.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/MeshRenderer.hpp"

namespace rideout {

namespace {
constexpr std::size_t kRunLength = 8;
constexpr float kPatch = 60.0f;  // m

bool finite(const Bounds& b) {
    return std::isfinite(b.min.x) && std::isfinite(b.min.y) && std::isfinite(b.min.z) && std::isfinite(b.max.x) &&
           std::isfinite(b.max.y) && std::isfinite(b.max.z);
}
}  // namespace

void RenderSystem::afterLateUpdate(Engine& engine) { pass(engine); }

void RenderSystem::computeVisibility(Engine& engine) {
    if (RenderSystem* own = engine.system<RenderSystem>()) {
        own->pass(engine);
        return;
    }
    RenderSystem once;
    once.pass(engine);
}

void RenderSystem::pass(Engine& engine) {
    if (engine.componentGeneration() != generation_) {
        generation_ = engine.componentGeneration();
        std::vector<MeshRenderer*> now = engine.findComponentsAll<MeshRenderer>();
        if (now != listed_) {
            listed_ = now;
            // Each renderer's answer stands alone, so the runs may gather neighbours: renderers in the
            // same patch of ground, as they stand now, run together.
            auto patch = [](const MeshRenderer* r) {
                const Bounds b = r->worldBounds();
                if (b.empty() || !finite(b)) return std::pair<long, long>{0, 0};
                const glm::vec3 c = b.centre();
                return std::pair<long, long>{std::lround(std::floor(c.x / kPatch)), std::lround(std::floor(c.z / kPatch))};
            };
            std::vector<std::pair<std::pair<long, long>, std::size_t>> order;
            for (std::size_t i = 0; i < now.size(); ++i) order.push_back({patch(now[i]), i});
            std::sort(order.begin(), order.end());
            renderers_.clear();
            for (const auto& entry : order) renderers_.push_back(now[entry.second]);
            runs_.clear();
            for (std::size_t first = 0; first < renderers_.size(); first += kRunLength)
                runs_.push_back({first, std::min(kRunLength, renderers_.size() - first), false, {}});
        }
    }
    std::vector<Frustum> frusta;
    for (Camera* c : engine.findComponents<Camera>()) frusta.push_back(c->frustum());
    const bool someDead = engine.hasDeadAwaitingRemoval();

    auto seenOneByOne = [&frusta](const Bounds& box) {
        for (const Frustum& f : frusta)
            if (f.intersects(box)) return true;
        return false;
    };
    for (Run& run : runs_) {
        MeshRenderer* const* members = renderers_.data() + run.first;
        if (run.settled) {
            bool still = true;
            for (std::size_t i = 0; i < run.count && still; ++i) {
                const MeshRenderer* r = members[i];
                still = (!someDead || r->alive()) && r->isLive() && r->boundsCurrent();
            }
            if (still) {
                bool inside = false, outside = true;
                for (const Frustum& f : frusta) {
                    const Frustum::Side side = f.classify(run.box);
                    inside = inside || side == Frustum::Side::Inside;
                    outside = outside && side == Frustum::Side::Outside;
                }
                for (std::size_t i = 0; i < run.count; ++i)
                    members[i]->visible_ = inside || (!outside && seenOneByOne(members[i]->boundsCache_));
                continue;
            }
            run.settled = false;
        }
        // One by one; the run settles once every member is live with bounds kept from the last pass.
        bool steady = true;
        Bounds box;
        for (std::size_t i = 0; i < run.count; ++i) {
            MeshRenderer* r = members[i];
            if (someDead && !r->alive()) {
                steady = false;
                continue;
            }
            if (!r->isLive()) {
                r->visible_ = false;
                steady = false;
                continue;
            }
            const bool kept = r->boundsCurrent();
            const Bounds b = r->worldBounds();
            r->visible_ = seenOneByOne(b);
            if (!kept || b.empty() || !finite(b)) {
                steady = false;
                continue;
            }
            box.add(b.min);
            box.add(b.max);
        }
        if (steady) {
            run.box = box;
            run.settled = true;
        }
    }
}

}  // namespace rideout
