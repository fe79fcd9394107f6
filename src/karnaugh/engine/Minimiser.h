#pragma once
// The greedy minimiser: rectangular groups of ones in a fixed order, then merging, absorption,
// removal of covered groups and dropping of needless literals, exactly in the order the lectures use.

#include "lesvariables.h"

namespace karnaugh {

// Follows the steps of this calculator's minimiser (see MinimiserObserver); empty by default.
void SetMinimiserObserver(lesvariables& lv, MinimiserObserver observer);

// Reads the grid's cell texts into the map and minimises it.
void RecomputeFromGrid(lesvariables& lv);
void MinimiseMap(lesvariables& lv);
// Marks the cells of implicant k (1..ImplicantCount) with "UN" and shows its product in Label1.
void ShowImplicant(lesvariables& lv, int k);

} // namespace karnaugh
