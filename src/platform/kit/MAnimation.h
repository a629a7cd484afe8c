#pragma once

#include "platform/kit/Transition.h"

#include <memory>

// The root container's page-transition animations.
class MAnimation {
public:
    // 1 push from the bottom, 2 push from the top (0.4 s); 3 flip from the left, 4 flip from the
    // right (0.5 s); any other type: none (nullptr).
    static std::shared_ptr<Transition> getAnimation(unsigned type);
};
