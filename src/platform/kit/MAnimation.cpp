/*
 * Builds a new transition on each call from a fixed set of type numbers, each marked to keep its
 * end state.
 */
#include "platform/kit/MAnimation.h"

std::shared_ptr<Transition> MAnimation::getAnimation(unsigned type)
{
    auto make = [](Transition::Type kind, Transition::Subtype from, double seconds) {
        auto animation = std::make_shared<Transition>();
        animation->type = kind;
        animation->subtype = from;
        animation->duration = seconds;
        animation->fillForwards = true;
        return animation;
    };
    // Example: type 2 gives a 0.4 s push from the top; type 0 or 5 gives nullptr.
    switch (type) {
    case 1:
        return make(Transition::Push, Transition::FromBottom, 0.4);
    case 2:
        return make(Transition::Push, Transition::FromTop, 0.4);
    case 3:
        return make(Transition::Flip, Transition::FromLeft, 0.5);
    case 4:
        return make(Transition::Flip, Transition::FromRight, 0.5);
    default:
        return nullptr;
    }
}
