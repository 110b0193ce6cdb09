#pragma once
// The parent's watch over the child's units of work: each unit's time is counted from when the
// parent first sees it, so that a session of many steps may take longer in all than one step
// may take alone.
#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>

namespace tolm::zgxhost {

class UnitWatch {
public:
    using Clock = std::chrono::steady_clock;

    // `limited`: whether a unit is the module's, and so limited; zgxhost's own work is not.
    UnitWatch(std::chrono::seconds limit, std::function<bool(std::uint32_t unit)> limited)
        : limit_(limit), limited_(std::move(limited)) {}

    // The unit that the child announces, looked at `now`; true when it is a new one.
    bool See(std::uint32_t unit, Clock::time_point now) {
        if (unit == unit_) return false;
        unit_ = unit;
        started_ = now;
        return true;
    }

    // Whether the unit last seen is limited and has run past the limit by `now`.
    bool OverLimit(Clock::time_point now) const {
        return unit_ != 0 && limited_ && limited_(unit_) && now - started_ > limit_;
    }

private:
    std::chrono::seconds limit_;
    std::function<bool(std::uint32_t)> limited_;
    std::uint32_t unit_ = 0;  // none announced yet
    Clock::time_point started_;
};

}  // namespace tolm::zgxhost
