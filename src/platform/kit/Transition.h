#pragma once

#include <QString>

// A page transition played over a view when its content changes next: the new content pushes in
// from one side, or the view turns over like a card.
class Transition {
public:
    enum Type { Push, Flip };
    enum Subtype { FromRight, FromLeft, FromTop, FromBottom };

    Type type = Push;
    Subtype subtype = FromRight;
    double duration = 0.25; // seconds
    // The end state stays once the transition has run.
    bool fillForwards = true;
};
