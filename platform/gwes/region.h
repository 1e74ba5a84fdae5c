// Regions as lists of disjoint rectangles: enough for window visibility and update areas.
#pragma once
#include <vector>

#include <windows.h>

namespace ce::gwes {

using Region = std::vector<RECT>;

bool isEmpty(const RECT& r);
RECT intersect(const RECT& a, const RECT& b);
RECT offset(RECT r, int dx, int dy);
RECT bounds(const Region& region);

// Every operation keeps the rectangles of the result disjoint.
Region subtract(const Region& region, const RECT& cut);
Region intersect(const Region& region, const RECT& clip);
Region intersect(const Region& region, const Region& clip);
void add(Region& region, const RECT& rect);
Region offset(const Region& region, int dx, int dy);

}  // namespace ce::gwes
