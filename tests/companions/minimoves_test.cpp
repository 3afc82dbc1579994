#include "companions/minimoves.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Verdict = mini::MoveReports::Verdict;

// One step of a road: the window asks for a move, is mapped, or hears a move back (with the
// place it holds, whether a button is held, and the verdict expected).
struct Step {
    enum Kind { Ask, Map, Hear } kind;
    QPoint at;
    QPoint place{};
    bool button = false;
    Verdict expected = Verdict::Nothing;
};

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

const QPoint kPlace(952, 300);
const QPoint kTitled(952, 318); // shifted by a title bar the window manager gave for a while
const QPoint kElsewhere(700, 420);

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
    };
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
            case Step::Hear: {
                const Verdict v = moves.reported(step.at, step.place, step.button);
                EXPECT_EQ(v, step.expected) << road.name << ", step " << index << ": " << nameOf(v) << " instead of "
                                            << nameOf(step.expected);
                break;
            }
            }
        }
    }
}

} // namespace
