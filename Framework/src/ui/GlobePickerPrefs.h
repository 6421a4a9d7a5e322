#pragma once
// The globe pickers' preferences: the style of every picker ("earthGLStyle": 0
// physiographic, 1 political) and whether the boundaries dialog shows the globe as
// two hemispheres ("boundaries3D") rather than a flat map.
namespace VrmPrefs {

unsigned GetEarthGLStyle();
void SetEarthGLStyle(unsigned style);
bool GetBoundaries3D();
void SetBoundaries3D(bool threeD);

}  // namespace VrmPrefs
