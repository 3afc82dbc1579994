/*
 * Drives mini::MoveReports through scripted roads of the window's own move requests, mappings, the
 * pointer coming over the window, and moves heard back. Each heard move is checked against the
 * expected verdict: Nothing to do, Restore the held place, or Adopt the heard one. Every road
 * starts from a fresh MoveReports, so no state passes from one road to the next. Only Hear steps
 * are checked; the other steps only change the state that later verdicts depend on.
 */
#include "companions/minimoves.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Verdict = mini::MoveReports::Verdict;

// One step of a road: the window asks for a move, is mapped, hears a move back (with the place it
// holds, whether a button is held, the verdict expected, and whether the pointer lies on the
// window where it was heard), or the pointer moves over it (a button held or not).
struct Step {
    // at is the place asked for or heard. place is the place the window holds when a move is
    // heard. button means a button is held, for Hear and Pointer steps alike. expected and
    // pointerOn matter only for Hear steps.
    enum Kind { Ask, Map, Hear, Pointer } kind;
    QPoint at;
    QPoint place{};
    bool button = false;
    Verdict expected = Verdict::Nothing;
    bool pointerOn = false;
};

// Used only in failure messages. The trailing return covers a value outside the enum.
const char* nameOf(Verdict v) {
    switch (v) {
    case Verdict::Nothing:
        return "nothing";
    case Verdict::Restore:
        return "restore";
    case Verdict::Adopt:
        return "adopt";
    }
    return "";
}

struct Road {
    const char* name;
    std::vector<Step> steps;
};

// kTitled lies 18 pixels below kPlace, as a title bar would push it. kElsewhere is far enough off
// that it never matches either one.
const QPoint kPlace(952, 300);
const QPoint kTitled(952, 318); // shifted by a title bar the window manager gave for a while
const QPoint kElsewhere(700, 420);

// The roads pin down these rules. After a map, a heard move matching neither the held place nor a
// pending request is restored. Requests are matched in order and each confirms only once, and a
// map drops any request made before it. The window settles on a move heard at its place with no
// button held, or on the pointer coming over it with no button. Once settled, a move heard with a
// button held or the pointer on the window is adopted, and any other move is restored. In the road
// that fights the window manager, the fourth move away from the same held place in one mapping is
// adopted; a new map or a different held place starts that count again.
TEST(MiniMoves, RoadsThroughMapsAndMoves) {
    const Road roads[] = {
        {"a title bar given and taken away as the window maps",
         {{Step::Map, {}},
          {Step::Hear, kTitled, kPlace, false, Verdict::Restore},
          {Step::Ask, kPlace},
          {Step::Hear, kPlace, kPlace, false, Verdict::Nothing},
          {Step::Hear, kPlace, kPlace, false, Verdict::Nothing}}},
        {"the window manager's placement heard after the window's own request",
         {{Step::Map, {}},
          {Step::Ask, {1780, -81}},
          {Step::Hear, {1780, 18}, {1780, -81}, false, Verdict::Restore},
          {Step::Ask, {1780, -81}},
          {Step::Hear, {1780, 0}, {1780, -81}, false, Verdict::Restore},
          {Step::Ask, {1780, -81}},
          {Step::Hear, {1780, -81}, {1780, -81}, false, Verdict::Nothing},
          {Step::Hear, {1780, -81}, {1780, -81}, false, Verdict::Nothing}}},
        {"requests heard back in order, the last one a stale place",
         {{Step::Map, {}},
          {Step::Ask, {10, 10}},
          {Step::Ask, {20, 20}},
          {Step::Hear, {10, 10}, {20, 20}, false, Verdict::Nothing},
          {Step::Hear, {20, 20}, {20, 20}, false, Verdict::Nothing},
          {Step::Hear, {10, 10}, {20, 20}, false, Verdict::Restore}}},
        {"a request from before the map is not confirmed by a move after it",
         {{Step::Ask, {1780, 0}},
          {Step::Map, {}},
          {Step::Hear, {1780, 0}, {1780, -81}, false, Verdict::Restore}}},
        {"the button that showed the window is held as it maps",
         {{Step::Map, {}}, {Step::Hear, kTitled, kPlace, true, Verdict::Restore}}},
        {"a drag through the window manager once the window settled",
         {{Step::Map, {}},
          {Step::Hear, kPlace, kPlace, false, Verdict::Nothing},
          {Step::Hear, kElsewhere, kPlace, true, Verdict::Adopt}}},
        {"a button held at the place does not settle the window",
         {{Step::Map, {}},
          {Step::Hear, kPlace, kPlace, true, Verdict::Nothing},
          {Step::Hear, kElsewhere, kPlace, true, Verdict::Restore}}},
        {"a window manager that holds the window elsewhere is not fought for ever",
         {{Step::Map, {}},
          {Step::Hear, kElsewhere, kPlace, false, Verdict::Restore},
          {Step::Ask, kPlace},
          {Step::Hear, kPlace, kPlace, false, Verdict::Nothing},
          {Step::Hear, kElsewhere, kPlace, false, Verdict::Restore},
          {Step::Ask, kPlace},
          {Step::Hear, kPlace, kPlace, false, Verdict::Nothing},
          {Step::Hear, kElsewhere, kPlace, false, Verdict::Restore},
          {Step::Ask, kPlace},
          {Step::Hear, kElsewhere, kPlace, false, Verdict::Adopt}}},
        {"a new map or a new place starts the count again",
         {{Step::Map, {}},
          {Step::Hear, kElsewhere, kPlace, false, Verdict::Restore},
          {Step::Hear, kElsewhere, kPlace, false, Verdict::Restore},
          {Step::Hear, kElsewhere, kPlace, false, Verdict::Restore},
          {Step::Map, {}},
          {Step::Hear, kElsewhere, kPlace, false, Verdict::Restore},
          {Step::Hear, kElsewhere, kPlace, false, Verdict::Restore},
          {Step::Hear, kElsewhere, kPlace, false, Verdict::Restore},
          {Step::Ask, kTitled},
          {Step::Hear, kElsewhere, kTitled, false, Verdict::Restore}}},
        // A window manager that reports a drag once, after the button is up: the pointer is left on
        // the window where the user dropped it.
        {"a drag reported after the button is up, once the window settled",
         {{Step::Map, {}},
          {Step::Hear, kPlace, kPlace, false, Verdict::Nothing},
          {Step::Hear, kElsewhere, kPlace, false, Verdict::Adopt, true}}},
        {"a drag reported after the button is up, the window's own request before it",
         {{Step::Map, {}},
          {Step::Ask, kPlace},
          {Step::Hear, kPlace, kPlace, false, Verdict::Nothing},
          {Step::Hear, kElsewhere, kPlace, false, Verdict::Adopt, true}}},
        {"the pointer on the window as the window manager places it while mapping",
         {{Step::Map, {}},
          {Step::Hear, kTitled, kPlace, false, Verdict::Restore, true},
          {Step::Ask, kPlace},
          {Step::Hear, kPlace, kPlace, false, Verdict::Nothing}}},
        {"the window manager puts the window back where it had it, the pointer on it",
         {{Step::Map, {}},
          {Step::Hear, kElsewhere, kPlace, false, Verdict::Restore},
          {Step::Ask, kPlace},
          {Step::Hear, kPlace, kPlace, false, Verdict::Nothing},
          {Step::Hear, kElsewhere, kPlace, false, Verdict::Restore, true}}},
        {"a move with no button and the pointer elsewhere, once settled, is the window manager's",
         {{Step::Map, {}},
          {Step::Hear, kPlace, kPlace, false, Verdict::Nothing},
          {Step::Hear, kTitled, kPlace, false, Verdict::Restore}}},
        {"dragged away and back to where it opened",
         {{Step::Map, {}},
          {Step::Ask, kPlace},
          {Step::Hear, kPlace, kPlace, false, Verdict::Nothing},
          {Step::Hear, kElsewhere, kPlace, false, Verdict::Adopt, true},
          {Step::Hear, kPlace, kElsewhere, false, Verdict::Adopt, true}}},
        // Mapped where the window manager leaves it, the window hears no move before the user's.
        {"a drag reported after the button is up, the pointer having come over the window",
         {{Step::Map, {}},
          {Step::Pointer, {}, {}, false},
          {Step::Hear, kElsewhere, kPlace, false, Verdict::Adopt, true}}},
        {"a drag reported after the button is up, before the window settled",
         {{Step::Map, {}}, {Step::Hear, kElsewhere, kPlace, false, Verdict::Restore, true}}},
        {"the pointer over the window with a button held does not settle it",
         {{Step::Map, {}},
          {Step::Pointer, {}, {}, true},
          {Step::Hear, kElsewhere, kPlace, false, Verdict::Restore, true}}},
        {"a drag while the button is held, the pointer having come over the window",
         {{Step::Map, {}},
          {Step::Pointer, {}, {}, false},
          {Step::Hear, kElsewhere, kPlace, true, Verdict::Adopt, true}}},
        {"after a new map the window manager's placement is undone again",
         {{Step::Map, {}},
          {Step::Hear, kPlace, kPlace, false, Verdict::Nothing},
          {Step::Hear, kElsewhere, kPlace, false, Verdict::Adopt, true},
          {Step::Map, {}},
          {Step::Hear, kTitled, kElsewhere, false, Verdict::Restore, true}}},
    };
    // index counts steps from 1 so a failure message names the step within its road.
    for (const Road& road : roads) {
        mini::MoveReports moves;
        int index = 0;
        for (const Step& step : road.steps) {
            ++index;
            switch (step.kind) {
            case Step::Ask:
                moves.requested(step.at);
                break;
            case Step::Map:
                moves.mapped();
                break;
            case Step::Pointer:
                moves.pointerOver(step.button);
                break;
            // The braces give the case its own scope, which the declaration of v needs inside a
            // switch.
            case Step::Hear: {
                // The verdict depends on the earlier steps of the road, so the steps run in order
                // and none is skipped.
                const Verdict v = moves.reported(step.at, step.place, step.button, step.pointerOn);
                EXPECT_EQ(v, step.expected) << road.name << ", step " << index << ": " << nameOf(v) << " instead of "
                                            << nameOf(step.expected);
                break;
            }
            }
        }
    }
}

} // namespace
