// Clear-view search: a viewing direction from which a set of objects is seen without other objects in
// the way. The current direction is scored first (samples of the objects' surfaces, chosen by area, and
// whether each sees the eye); when it shows too little, a fixed fan of 72 directions is scored and the
// best one that is clearly better, with a bias towards the current direction, is returned. The camera is
// not moved.
#pragma once

#include <cstddef>
#include <cstdint>

#include "camera_rig.h"
#include "scene_state.h"
#include "section_planes.h"

namespace kvr::detail {

struct ClearViewAnswer {
    int result = 0;         // RendererResult: 0, or 2 when no listed object exists or none gives a sample
    bool searched = false;  // yaw and pitch hold the search's answer (else the caller keeps its own)
    double yaw = 0.0;
    double pitch = 0.0;  // clamped to [-pi/2, pi/2]
    double visibleFraction = 0.0;
};

// `ids`: the listed objects (unknown and removed ids are ignored, hidden ones count); `radius`: the
// sphere that should fill the view (> 0); `yaw`, `pitch`: the current direction; `view`: the camera state
// whose view angle sets the viewing distance, on a viewport of width x height.
ClearViewAnswer clearView(const SceneState& scene, const SectionPlanes& sectionPlanes, const ViewState& view,
                          uint32_t width, uint32_t height, const uint32_t* ids, std::size_t idCount,
                          double radius, double yaw, double pitch);

}  // namespace kvr::detail
