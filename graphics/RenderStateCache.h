#pragma once
// The state cache and the vertex batch between the renderer and the render
// device: wanted states beside applied ones, only differences reach the
// device, and vertices collect in one 192000-byte batch drawn whenever a
// state, the primitive type or the vertex format changes, the batch is full,
// or the frame ends. Main thread only.

#include "core/ApplicationInterfaces.h"
#include "graphics/ScreenVertex.h"
#include "platform/RenderDevice.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kw::graphics {

enum BlendMode : int { BlendNone = 1, BlendNormal = 2, BlendAdditive = 3 };

struct TextureStageBlock {
    kw::platform::IDeviceTexture* Texture = nullptr;
    uint32_t States[25] = {};
};

class RenderLog;

class CRenderStateCache {
public:
    static constexpr uint32_t kBatchBytes = 192000;
    static constexpr int kStages = 2;

    CRenderStateCache();
    ~CRenderStateCache();

    bool ResetDeviceStates();
    void OnResetDevice() {}
    bool EnumDisplayModes(std::vector<kw::core::SRendererDisplayMode>& modes);
    bool Clear(uint32_t argb);
    bool BeginScene();
    bool EndScene();

    void SetTexture(int stage, kw::platform::IDeviceTexture* texture);
    void SetStageState(int stage, int slot, uint32_t value);
    void SetBlendMode(int mode);
    void SetPixelShader(kw::platform::IDevicePixelShader* shader);
    void SetRenderTarget(kw::platform::IDeviceTexture* target);

    void PushVertices(int type, const ScreenVertex* vertices, uint32_t count);
    void PushVerticesFVF(int type, const void* vertices, uint32_t count, uint32_t fvf, uint32_t stride);
    void Flush();
    void ApplyStates(bool force);
    bool IsDirty() const;
    void RequestRenderLog() { m_LogNextFrame = true; }
    // Where the render snapshot goes (the per-user folder).
    void SetSnapshotFolder(std::string folder) { m_SnapshotFolder = std::move(folder); }

    uint32_t GetBatchedCount() const { return m_Batched; }
    int GetPrimitiveType() const { return m_PrimType; }
    const TextureStageBlock& GetWantedStage(int stage) const { return m_Wanted[stage]; }
    int GetWantedBlendMode() const { return m_WantedBlend; }
    bool UsesEventQuery() const { return m_UseEventQuery; }
    // The log of the frame being logged; null otherwise.
    const RenderLog* GetRenderLog() const { return m_Log.get(); }

private:
    kw::platform::IRenderDevice* Device() const;

    bool m_UseEventQuery = true;
    bool m_Dirty = false;
    bool m_LogNextFrame = false;
    int m_StageCount = kStages;
    TextureStageBlock m_Wanted[kStages];
    TextureStageBlock m_Applied[kStages];
    int m_WantedBlend = BlendNormal;
    int m_AppliedBlend = 0;
    kw::platform::IDevicePixelShader* m_WantedShader = nullptr;
    kw::platform::IDevicePixelShader* m_AppliedShader = nullptr;
    kw::platform::IDeviceTexture* m_WantedTarget = nullptr;
    kw::platform::IDeviceTexture* m_AppliedTarget = nullptr;
    int m_PrimType = INT_MAX;
    uint32_t m_Fvf = 0;
    uint32_t m_Stride = 0;
    uint32_t m_Batched = 0;
    std::unique_ptr<RenderLog> m_Log;
    std::string m_SnapshotFolder;
    alignas(16) uint8_t m_Buffer[kBatchBytes];
};

}  // namespace kw::graphics
