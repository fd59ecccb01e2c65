// The per-frame update run at the start of both render functions, and the camera placement it uses.
#pragma once

struct KvRenderer;

namespace kvr::detail {

// Fits near and far to what is visible and, when the engine exists, places the engine camera.
void updateCamera(KvRenderer& renderer);

// In this order: upload what changed in the scene, advance a running camera transition, place the
// camera when marked, then answer the queued picks, snaps and outlines (each queue taken whole, so a
// request queued from a callback of its own kind waits for the next tick).
void runFrameTick(KvRenderer& renderer);

}  // namespace kvr::detail
