#pragma once
// A render device without a GPU for tests and benchmarks: it logs every call
// as a line of text, keeps the vertices of each draw, and can be scripted to
// fail creation, reset or the scene, or to report a lost device.
//
// Main thread only. With logging off it keeps only the counters.

#include "platform/RenderDevice.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace kw::platform {

class CRecordingRenderDevice : public IRenderDevice {
public:
    struct DrawCall {
        PrimitiveType Type;
        uint32_t PrimitiveCount;
        uint32_t VertexCount;
        std::vector<uint8_t> Bytes;  // the vertices as pushed (kept only with logging on)
    };

    CRecordingRenderDevice();
    ~CRecordingRenderDevice() override;

    // Script: results handed out by the next calls, one per call, then Ok.
    void QueueCooperativeLevel(DeviceResult r) { m_CooperativeLevels.push_back(r); }
    void FailNextCreates(int count) { m_FailCreates = count; }
    void FailNextResets(int count) { m_FailResets = count; }
    void FailNextBeginScenes(int count) { m_FailBeginScenes = count; }
    void FailEventQueries(bool fail) { m_FailQueries = fail; }
    // Queries issued from now on stay pending for this many GetData calls
    // (a Wait completes them).
    void SetQueryPendingPolls(int polls) { m_Queries->PendingPolls = polls; }
    // GetData and Wait calls of all queries so far.
    int QueryPolls() const { return m_Queries->Polls; }
    int QueryWaits() const { return m_Queries->Waits; }
    void SetDisplayModes(std::vector<SDisplayMode> modes) { m_Modes = std::move(modes); }
    void SetBackBufferSize(int width, int height);
    // A windowed device takes the size it is given times this, as the GL
    // device takes the drawable of a window on a scaled display (1: as given).
    void SetWindowedScale(int scale) { m_WindowedScale = scale; }
    // Textures created from now on lock with rows this many bytes further
    // apart than their packed row size (0: packed).
    void SetLockPitchPadding(uint32_t bytes) { m_PitchPadding = bytes; }

    void SetLogging(bool on) { m_Logging = on; }
    const std::vector<std::string>& Log() const { return m_Log; }
    const std::vector<DrawCall>& Draws() const { return m_Draws; }
    // Lines of the log that start with the prefix.
    int CountLog(const std::string& prefix) const;
    void ClearLog();

    int CreateCount() const { return m_CreateCount; }
    int ResetCount() const { return m_ResetCount; }
    int BeginSceneCount() const { return m_BeginSceneCount; }
    int PresentCount() const { return m_PresentCount; }
    uint64_t DrawCount() const { return m_DrawCount; }
    uint64_t VertexCount() const { return m_VertexCount; }
    uint32_t GetRenderState(RenderStateType state) const;
    IDeviceTexture* GetBoundTexture(uint32_t stage) const { return stage < 2 ? m_Bound[stage] : nullptr; }
    IDevicePixelShader* GetBoundShader() const { return m_Shader; }
    IDeviceTexture* GetRenderTarget() const { return m_Target; }
    // Textures and shaders alive now.
    int LiveTextures() const { return *m_LiveTextures; }

    const char* GetName() const override { return "recording"; }
    void GetDisplayModes(std::vector<SDisplayMode>& modes) override;
    DeviceResult CreateOrReset(void* window, int width, int height, bool fullscreen) override;
    bool HasDevice() const override { return m_HasDevice; }
    void ReleaseDevice() override;
    DeviceResult TestCooperativeLevel() override;
    DeviceResult BeginScene() override;
    DeviceResult EndScene() override;
    DeviceResult Present() override;
    DeviceResult Clear(uint32_t argb) override;
    DeviceResult SetRenderState(RenderStateType state, uint32_t value) override;
    DeviceResult SetTextureStageState(uint32_t stage, TextureStageStateType state, uint32_t value) override;
    DeviceResult SetSamplerState(uint32_t stage, SamplerStateType state, uint32_t value) override;
    DeviceResult SetTexture(uint32_t stage, IDeviceTexture* texture) override;
    DeviceResult SetFVF(uint32_t fvf) override;
    DeviceResult SetPixelShader(IDevicePixelShader* shader) override;
    DeviceResult SetRenderTarget(IDeviceTexture* target) override;
    DeviceResult DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                                 uint32_t stride) override;
    std::unique_ptr<IDeviceTexture> CreateTexture(uint32_t width, uint32_t height, TextureFormat format,
                                                  TextureUsage usage, DeviceResult* result) override;
    std::unique_ptr<IDevicePixelShader> CreatePixelShader(const char* source, size_t length,
                                                          std::string& errors) override;
    std::unique_ptr<IDeviceQuery> CreateEventQuery(DeviceResult* result) override;
    void GetBackBufferSize(int& width, int& height) const override;
    DeviceResult ReadBackBuffer(int x, int y, int width, int height, uint32_t* dst, int dstPitch) override;

    // Name used in the log for a texture ("tex#N", "null").
    std::string NameOf(const IDeviceTexture* texture) const;

private:
    void Record(std::string line);

    bool m_Logging = true;
    bool m_HasDevice = false;
    bool m_InScene = false;
    std::deque<DeviceResult> m_CooperativeLevels;
    int m_FailCreates = 0;
    int m_FailResets = 0;
    int m_FailBeginScenes = 0;
    bool m_FailQueries = false;
    std::vector<SDisplayMode> m_Modes;
    int m_Width = 0;
    int m_Height = 0;
    uint32_t m_ClearColor = 0;
    std::vector<std::string> m_Log;
    std::vector<DrawCall> m_Draws;
    int m_CreateCount = 0;
    int m_ResetCount = 0;
    int m_BeginSceneCount = 0;
    int m_PresentCount = 0;
    uint64_t m_DrawCount = 0;
    uint64_t m_VertexCount = 0;
    uint32_t m_RenderStates[256] = {};
    IDeviceTexture* m_Bound[2] = {nullptr, nullptr};
    IDevicePixelShader* m_Shader = nullptr;
    IDeviceTexture* m_Target = nullptr;
    struct QueryStats {
        int PendingPolls = 0;
        int Polls = 0;
        int Waits = 0;
    };
    // Shared with the queries, which may outlive the device.
    std::shared_ptr<QueryStats> m_Queries = std::make_shared<QueryStats>();
    // Shared with the textures, which may outlive the device.
    std::shared_ptr<int> m_LiveTextures = std::make_shared<int>(0);
    int m_NextTextureId = 1;
    uint32_t m_PitchPadding = 0;
    int m_WindowedScale = 1;
};

}  // namespace kw::platform
