#pragma once
// The greedy minimiser: rectangular groups of ones in a fixed order, then merging, absorption,
// removal of covered groups and dropping of needless literals, exactly in the order the lectures use.

#include <functional>

namespace karnaugh {

// Called after the group search ("groups") and after each phase of the two passes ("merge",
// "sort", "redundancy", "literals"), so that the steps can be followed, e.g. when comparing with
// a worked example. Empty by default.
using MinimiserObserver = std::function<void(const char* stage)>;
void SetMinimiserObserver(MinimiserObserver observer);

// Reads the grid's cell texts into the map and minimises it.
void RecomputeFromGrid();
void MinimiseMap();
// Marks the cells of implicant k (1..ImplicantCount) with "UN" and shows its product in Label1.
void ShowImplicant(int k);

} // namespace karnaugh
