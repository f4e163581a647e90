#pragma once
// The photo side of the camera, as the store and the try-it demo hold it.
#include <functional>
#include <vector>

#include "Kestrane/capture/CameraTurns.h"
#include "platform/foundation/Data.h"
#include "platform/runtime/Task.h"

namespace vestagon {

class CameraCapturing {
public:
    /// Called once when the session runs, before the warm-up.
    using StartHook = std::function<void()>;
    /// Awaited with the first photo that arrives, before its brightness is tested.
    using FirstPhotoHook = std::function<platform::Async<void>(platform::Data)>;

    virtual ~CameraCapturing() = default;

    /// One photo burst. Answers the JPEG photos kept (possibly none); never throws and never asks for
    /// camera access. The caller holds a turn of turns() around the call.
    virtual platform::Async<std::vector<platform::Data>> capturePhotos(int count, StartHook onStart,
                                                                       FirstPhotoHook onFirstPhoto) = 0;

    /// The camera's turn keeper, one per camera object.
    virtual CameraTurns& turns() = 0;
};

}  // namespace vestagon
