// PVR header, ".pvrlzo" decompression and the upload of the texel data (its
// size checked against the file) into a surface on the recording device, on
// arbitrary bytes.
#include "graphics/D3DDevice.h"
#include "graphics/PvrImageContainer.h"
#include "graphics/TextureSurface.h"
#include "platform/RecordingRenderDevice.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace pvr = kw::graphics::pvrimagecontainer;

namespace {

kw::platform::CRecordingRenderDevice* Device() {
    static kw::platform::CRecordingRenderDevice* device = [] {
        auto owned = std::make_unique<kw::platform::CRecordingRenderDevice>();
        auto* raw = owned.get();
        raw->SetLogging(false);
        kw::graphics::CD3DDevice::Instance().SetBackEnd(std::move(owned));
        kw::graphics::CD3DDevice::Instance().CreateOrReset(reinterpret_cast<void*>(1), 64, 64, false);
        return raw;
    }();
    return device;
}

// Uploads a file image the header accepts into a surface of its size; the
// texture's rows are spaced by a pitch that depends on the input.
void Upload(const uint8_t* data, size_t size) {
    uint32_t w = 0, h = 0;
    uint8_t format = 0;
    if (!pvr::ParseHeader(data, size, &w, &h, &format)) return;
    // Keeps the textures of the recording device small.
    if (w == 0 || h == 0 || w > 4096 || h > 4096 || uint64_t(w) * h > (1u << 20)) {
        pvr::UploadData(data, size, nullptr);
        return;
    }
    Device()->SetLockPitchPadding(uint32_t(size % 3) * 4);
    kw::graphics::CTextureSurface surface(uint16_t(w), uint16_t(h), 0);
    surface.SetFormat(format);
    pvr::UploadData(data, size, &surface);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Device();
    Upload(data, size);
    size_t n = size;
    uint8_t* buffer = nullptr;
    bool owned = false;
    if (pvr::DecompressLzo(data, n, buffer, owned)) {
        Upload(buffer, n);
        if (owned) std::free(buffer);
    }
    return 0;
}
