#pragma once
// Weak references to scene objects and components. A Ref reads null once its target is destroyed,
// so anything kept past one call is a Ref, never a raw pointer.
#include <memory>

namespace rideout {

/// Shared between a tracked thing and the Refs to it; flipped when the target dies.
struct Lifetime {
    bool alive = true;
};

/// Base of everything a Ref can point at.
class Tracked {
public:
    Tracked() : life_(std::make_shared<Lifetime>()) {}
    Tracked(const Tracked&) = delete;
    Tracked& operator=(const Tracked&) = delete;
    virtual ~Tracked() { life_->alive = false; }

    bool alive() const { return life_->alive; }
    const std::shared_ptr<Lifetime>& lifetime() const { return life_; }

protected:
    void markDead() { life_->alive = false; }
    /// Lets a member (the transform) share its owner's lifetime.
    void shareLifetime(const std::shared_ptr<Lifetime>& life) { life_ = life; }

private:
    std::shared_ptr<Lifetime> life_;
};

template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { reset(target); }
    Ref(T& target) { reset(&target); }
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) {
        reset(other.get());
    }

    T* get() const { return (life_ && life_->alive) ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& other) const { return get() == other.get(); }
    bool operator==(const T* other) const { return get() == other; }

    void reset(T* target = nullptr) {
        ptr_ = target;
        life_ = target ? target->lifetime() : nullptr;
    }

private:
    T* ptr_ = nullptr;
    std::shared_ptr<Lifetime> life_;
};

}  // namespace rideout
