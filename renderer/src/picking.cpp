// Placeholder answers until picking on the CPU scene exists: nothing is ever under a pixel.
#include "picking.h"

namespace kvr::detail {

uint32_t pickRay(const KvRenderer&, uint32_t, uint32_t, PickHit*) {
    return 0;
}

SnapResult computeSnap(KvRenderer&, uint32_t, uint32_t, float) {
    return SnapResult{};
}

OutlineResult traceFaceOutline(KvRenderer&, uint32_t, uint32_t) {
    return OutlineResult{};
}

int objectNormal(KvRenderer&, uint32_t, float*, float*) {
    return 2;
}

}  // namespace kvr::detail
