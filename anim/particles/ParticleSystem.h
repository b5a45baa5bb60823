#pragma once
// One running particle effect: a copy of a particle declaration, an emitter
// that moves, and a packed pool of live particles (at most 512). Time comes
// from the owned timer, so a paused time group freezes the effect. A plain
// value object; main thread only. The random generator is shared by all
// systems.

#include "anim/particles/ParticleDeclarations.h"
#include "core/TimeManager.h"

#include <cstdint>
#include <vector>

namespace kw::graphics {
class CDrawableImage;
class CRenderer;
}  // namespace kw::graphics

namespace kw::misc::anim {

constexpr uint32_t kParticleAdditive = 0x200;
constexpr uint32_t kParticleEndless = 0x800;
constexpr uint32_t kParticleBurst = 0x1000;
constexpr uint32_t kParticleFollowMove = 0x2000;
constexpr uint32_t kParticleEmissionStopped = 0x8000;
constexpr uint32_t kParticleRandomSpin = 0x20000;
constexpr uint32_t kParticleGravityBySize = 0x40000;
constexpr uint32_t kParticleGravityDivided = 0x80000;
constexpr uint32_t kParticleWind = 0x100000;
constexpr uint32_t kParticleWindBySize = 0x200000;
constexpr uint32_t kParticleWindDivided = 0x400000;
constexpr uint32_t kParticleMoveLive = 0x800000;
constexpr uint32_t kParticleOutline = 0x1000000;
constexpr uint32_t kParticleAboutEmitter = 0x2000000;
constexpr int kMaxParticleCapacity = 512;
// The longest fast-forward Advance runs (ms); longer requests are cut to it.
constexpr int kMaxParticleAdvance = 60000;

struct Particle {
    float rotation, spinSpeed1, spinSpeed2;
    float size, sizeSpeed1, sizeSpeed2;
    float gravity, wind, radial, tangential;
    uint16_t life, age;
    uint8_t startColor[4], midColor[4], endColor[4];  // R, G, B, A
    CVector2 position, velocity;
    int16_t originX, originY;
};

// The shared generator: state starts at 7, each draw multiplies by 16807.
float ParticleRandom();
float ParticleRandomRange(float a, float b);
void ResetParticleRandom(uint32_t state = 7);
float DegreesToRadians(float degrees);

class CParticleSystem {
public:
    // Takes ownership of the timer (may be null: the frame delta of the time
    // manager is used and Advance steps without a clock).
    explicit CParticleSystem(kw::core::CTimer* timer = nullptr);
    ~CParticleSystem() = default;
    CParticleSystem(const CParticleSystem&) = default;
    CParticleSystem& operator=(const CParticleSystem&) = default;

    // False for an empty name or an unknown declaration (nothing changes).
    bool Load(const CFixedString& name);
    bool Load(const char* name) { return Load(CFixedString(name)); }
    bool LoadTexture(const CFixedString& name);
    // Uses this image as the texture without looking a name up.
    void SetTexture(kw::graphics::CDrawableImage* image) { m_Texture = image; }
    void Restart();
    void ArmBurst() { m_BurstArmed = true; }

    void Update();
    void Step(int ms);
    // Fast-forwards by total (at most kMaxParticleAdvance) in steps of step
    // ms; false (nothing done) for a step of 0 or less.
    bool Advance(int total, int step);
    void Draw(kw::graphics::CRenderer& renderer) const;
    bool IsFinished() const;

    int GetParticleCount() const { return m_Live; }
    const Particle& GetParticle(int i) const { return m_Pool[size_t(i)]; }
    size_t GetPoolSize() const { return m_Pool.size(); }
    void SetPaused(bool paused);
    bool IsPaused() const;
    uint32_t GetFlags() const { return m_Decl.flags; }
    void SetFlags(uint32_t flags) { m_Decl.flags = flags; }
    void MoveTo(const CVector2& p);
    void MoveTo(float x, float y) { MoveTo(CVector2(x, y)); }
    void SetEmission(float rate);
    float GetEmission() const { return m_Decl.emission; }
    void SetCapacity(int n) { m_Decl.maxLifeParticles = n < 0 ? 0 : n; }
    int GetCapacity() const { return m_Decl.maxLifeParticles; }
    float GetCapacityFactor() const { return m_Factor; }
    void SetEmitterSize(float w, float h) { m_Decl.emitterSize = {w, h}; }
    void SetEmitterSize(const CVector2& s) { m_Decl.emitterSize = s; }
    CVector2 GetEmitterSize() const { return m_Decl.emitterSize; }
    void SetEmitterAngle(float radians) { m_Decl.emitterAngle = radians; }
    void SetDirectionDegrees(float degrees) { m_Decl.direction = DegreesToRadians(degrees); }
    void SetSpreadDegrees(float degrees) { m_Decl.spread = DegreesToRadians(degrees); }
    void SetLifeTimeMax(float ms) { m_Decl.lifeTimeMax = ms < 0 ? 0 : ms; }
    void SetLifeTimeMin(float ms) { m_Decl.lifeTimeMin = ms < 0 ? 0 : ms; }
    void SetSizes(float start, float middle, float end, float spread, float random);
    void SetColors(const CColor& start, const CColor& mid, const CColor& end);
    void SetWindDirection(float radians);
    void SetAngle(float radians) { m_ExtraAngle = radians; }
    void SetScale(const CVector2& scale) { m_Scale = scale; }
    CVector2 GetScale() const { return m_Scale; }
    void ForgetPreviousPosition() { m_HasPrevious = false; }
    CVector2 GetPosition() const { return m_Decl.pos; }
    void SetTimer(kw::core::CTimer* timer) { m_Timer.Reset(timer); }
    kw::core::CTimer* GetTimer() const { return m_Timer.GetPointer(); }
    uint32_t GetElapsed() const { return m_Elapsed; }
    float GetMovementAngle() const { return m_MovementAngle; }
    const ParticleDeclaration& GetDeclaration() const { return m_Decl; }
    const kw::graphics::CDrawableImage* GetTexture() const { return m_Texture; }

private:
    void Simulate(int dt);
    void Emit(int dt);
    void Spawn(Particle& p, int i, int count, const CVector2& delta);

    std::vector<Particle> m_Pool;
    ParticleDeclaration m_Decl;
    kw::core::TimerHolder m_Timer;
    kw::graphics::CDrawableImage* m_Texture = nullptr;
    float m_MovementAngle = 0;
    uint32_t m_Elapsed = 0;
    CVector2 m_Previous;
    float m_Factor = 1.0f;
    float m_Accumulator = 0;
    float m_ExtraAngle = 0;
    CVector2 m_Scale{1, 1};
    bool m_BurstArmed = true;
    bool m_HasPrevious = false;
    uint16_t m_Live = 0;
};

}  // namespace kw::misc::anim
