/*
 * Runs one particle effect: it copies a declaration, keeps a pool of particles moving, adds new
 * ones and draws them as textured triangles. Update finds the time step and hands it to Step,
 * which ages and moves the existing particles before it emits. The live particles fill the first
 * m_Live slots of the pool, and both simulation and drawing rely on that packing. MoveTo records
 * where the emitter came from, so that the next births can be spread along its path. Load fills in
 * the declaration and capacity, while Restart resets the clock, the burst and the live count.
 */
#include "anim/particles/ParticleSystem.h"

#include "core/Application.h"
#include "core/Log.h"
#include "graphics/RenderStats.h"
#include "graphics/PixelShader.h"
#include "graphics/RenderStateCache.h"
#include "graphics/RenderStateStack.h"
#include "graphics/Renderer.h"
#include "graphics/TextureSurface.h"
#include "graphics/TextureManager.h"

#include <algorithm>
#include <cmath>

namespace kw::misc::anim {

using kw::core::CLog;
using kw::core::CQuad;
using kw::core::Matrix3;

namespace {
// An odd state stays odd under the odd multiplier and so never reaches 0. A state of 0 would stay
// there and make each later draw 0.
uint32_t g_RandomState = 7;

// The negated test also sends NaN to 0; casting it, or a value outside the byte range, would be
// undefined. Fractions are cut, so 254.9 gives 254.
uint8_t ToByte(float v) {
    if (v > 255.0f) return 255;
    if (!(v > 0.0f)) return 0;
    return static_cast<uint8_t>(v);
}
}  // namespace

// The product wraps at 32 bits. Bits 16 to 30 become a value from 0 to 1, both ends included. From
// state 7 the first product is 117649, whose upper part is 1, so the draw is 1/32767.
float ParticleRandom() {
    g_RandomState *= 16807u;
    return static_cast<float>((g_RandomState >> 16) & 0x7FFF) * (1.0f / 32767.0f);
}
// The bounds may come in either order. Equal bounds still use up a draw, so the sequence does not
// depend on them.
float ParticleRandomRange(float a, float b) { return a + ParticleRandom() * (b - a); }
void ResetParticleRandom(uint32_t state) { g_RandomState = state; }
// A full turn counts as 6.29, so 90 degrees gives 1.5725.
float DegreesToRadians(float degrees) { return degrees / 360.0f * 6.29f; }

CParticleSystem::CParticleSystem(kw::core::CTimer* timer) : m_Timer(timer) {}

// Setters later change only this copy of the record. Live particles, elapsed time and the burst
// flag stay as they were; Restart resets those. A missing texture is only logged, and the load
// still succeeds.
bool CParticleSystem::Load(const CFixedString& name) {
    if (name.IsEmpty()) return false;
    const ParticleDeclaration* decl = CParticleDeclarations::Instance().Find(name);
    if (!decl) {
        CLog::Instance().Print("particle", kw::core::kLogError, "cannot load particle: %s", name.c_str());
        return false;
    }
    m_Decl = *decl;
    // The copied record brings its own position, so the old one must not serve as the start of a
    // path for the next births.
    m_HasPrevious = false;
    SetWindDirection(m_Decl.windDirection);
    if (!m_Decl.texId.IsEmpty() && !LoadTexture(m_Decl.texId))
        CLog::Instance().Print("particle", kw::core::kLogWarning, "texture not found: %s", m_Decl.texId.c_str());
    m_Factor = 1.0f;
    // For a burst the emission is the particle count itself, hence a factor of 1. For a stream it
    // is a rate per second, and the factor is the time particles overlap, in seconds, plus half as
    // much again. With a life of 2000 ms and a rate of 40 the factor is 3 and the capacity 120.
    if (!(m_Decl.flags & kParticleBurst)) {
        float life = m_Decl.flags & kParticleEndless ? m_Decl.lifeTimeMax
                                                     : std::min(m_Decl.lifeTimeMax, m_Decl.systemLifeTime);
        m_Factor = life / 1000.0f * 1.5f;
    }
    int n = kw::core::TruncateToInt(m_Factor * m_Decl.emission);
    // A lower declared maximum wins. The factor of -1 then tells SetEmission to leave the capacity
    // alone.
    if (m_Decl.maxLifeParticles < n) {
        n = m_Decl.maxLifeParticles;
        m_Factor = -1.0f;
    }
    SetCapacity(n < 0 || n > kMaxParticleCapacity ? kMaxParticleCapacity : n);
    return true;
}

// On failure the previous texture stays in use. The image is held by plain pointer and is not
// deleted here.
bool CParticleSystem::LoadTexture(const CFixedString& name) {
    kw::graphics::CDrawableImage* image = kw::graphics::CTextureManager::Instance().GetImage(name);
    if (!image) return false;
    m_Texture = image;
    // Load passes the declaration's own id, which needs no copy onto itself.
    if (&name != &m_Decl.texId) m_Decl.texId = name;
    return true;
}

void CParticleSystem::Restart() {
    if (m_Timer.IsPointerSet()) m_Timer->SetTime(0);
    m_Elapsed = 0;
    m_BurstArmed = true;
    m_Live = 0;
}

void CParticleSystem::Update() {
    int delta = m_Timer.IsPointerSet() ? m_Timer->GetDelta() : kw::core::CTimeManager::Instance().GetFrameDelta();
    Step(delta);
}

// Emission comes last because newborns already get their age within this step; simulating them as
// well would age them twice. A step of 0 can still release an armed burst.
void CParticleSystem::Step(int ms) {
    if (ms < 0) ms = 0;
    Simulate(ms);
    Emit(ms);
}

// The owned clock is moved along with the steps. A total of 0 or less succeeds before the step is
// even checked.
bool CParticleSystem::Advance(int total, int step) {
    if (total <= 0) return true;
    if (step <= 0) {
        CLog::Instance().Print("particle", kw::core::kLogWarning, "advance refused: step of %i ms", step);
        return false;
    }
    if (total > kMaxParticleAdvance) {
        CLog::Instance().Print("particle", kw::core::kLogWarning, "advance of %i ms cut to %i ms", total, kMaxParticleAdvance);
        total = kMaxParticleAdvance;
    }
    // Wide sums: a step near the int range must not wrap the loop test.
    const int64_t base = m_Timer.IsPointerSet() ? m_Timer->GetTime() : 0;
    int64_t done = 0;
    // The strict comparison leaves a last step of 1 to step ms. A total of 100 in steps of 30 runs
    // 30, 30, 30 and 10; a total of 90 runs three times 30.
    while (done + step < total) {
        if (m_Timer.IsPointerSet()) m_Timer->SetTime(static_cast<int32_t>(base + done + step));
        Step(step);
        done += step;
    }
    if (m_Timer.IsPointerSet()) m_Timer->SetTime(static_cast<int32_t>(base + total));
    Step(static_cast<int>(total - done));
    return true;
}

void CParticleSystem::SetPaused(bool paused) {
    if (m_Timer.IsPointerSet()) m_Timer->SetPaused(paused);
}
bool CParticleSystem::IsPaused() const { return m_Timer.IsPointerSet() && m_Timer->IsPaused(); }

// A higher rate may raise the capacity, but a lower one does not shrink it. With a factor of 3, a
// rate of 100 needs 300 slots, and a rate of 200 needs 600, which is cut to 512.
void CParticleSystem::SetEmission(float rate) {
    if (rate <= 0) {
        m_Decl.emission = 0;
        return;
    }
    if (m_Factor > 0) {
        int n = kw::core::TruncateToInt(m_Factor * rate);
        if (n > m_Decl.maxLifeParticles) m_Decl.maxLifeParticles = std::min(n, kMaxParticleCapacity);
    }
    m_Decl.emission = rate;
}

// The random part alone may be negative.
void CParticleSystem::SetSizes(float start, float middle, float end, float spread, float random) {
    auto nn = [](float v) { return v < 0 ? 0.0f : v; };
    m_Decl.size.Set(nn(start), nn(middle), nn(end), nn(spread), random);
}

void CParticleSystem::SetColors(const CColor& start, const CColor& mid, const CColor& end) {
    m_Decl.startColor = start;
    m_Decl.midColor = mid;
    m_Decl.endColor = end;
}

// Keeps the angle and the vector used by Simulate in step. Angle 0 points along positive X here,
// whereas a launch direction of 0 points up.
void CParticleSystem::SetWindDirection(float radians) {
    m_Decl.windDirection = radians;
    m_Decl.windVector = {std::cos(radians), std::sin(radians)};
}

// Call this each frame, even for an emitter at rest: repeating a position makes the previous and
// current ones equal, which ends the spreading of births along the last move.
void CParticleSystem::MoveTo(const CVector2& p) {
    CVector2 delta = p - m_Decl.pos;
    int16_t dx = static_cast<int16_t>(kw::core::TruncateToInt(delta.X));
    int16_t dy = static_cast<int16_t>(kw::core::TruncateToInt(delta.Y));
    const bool moveLive = m_Decl.flags & kParticleMoveLive;
    for (Particle& part : m_Pool) {
        part.originX = static_cast<int16_t>(part.originX + dx);
        part.originY = static_cast<int16_t>(part.originY + dy);
        if (moveLive) part.position += delta;
    }
    // With Y flipped, a move straight down gives angle 0 and a move straight up gives half a turn.
    // With a direction of 0, Spawn then launches against the motion in both cases. The threshold
    // keeps a zero vector out of the normalisation.
    if ((m_Decl.flags & kParticleFollowMove) && (std::fabs(delta.X) > 0.0001f || std::fabs(delta.Y) > 0.0001f)) {
        CVector2 d = delta;
        kw::core::NormalizeVector(d);
        d.Y = -d.Y;
        const CVector2 up(0, -1);
        float angle = kw::core::Acos(kw::core::CosAngleBetween(d, up));
        if (kw::core::CrossProduct(d, up) < 0) angle = -angle;
        m_MovementAngle = angle;
    } else {
        m_MovementAngle = 0;
    }
    // The first move after Load has no earlier point, so it starts and ends at p and spreads
    // nothing.
    m_Previous = m_HasPrevious ? m_Decl.pos : p;
    m_HasPrevious = true;
    m_Decl.pos = p;
}

// The burst flag is tested before the endless one, as in Emit. A burst counts as finished whenever
// nothing is alive, which includes the time before its first step.
bool CParticleSystem::IsFinished() const {
    if (m_Decl.flags & kParticleBurst) return m_Live == 0;
    if (m_Decl.flags & kParticleEndless) return false;
    return static_cast<float>(m_Elapsed) > m_Decl.systemLifeTime && m_Live == 0;
}

// Spin and size speeds are per millisecond and use dt; velocities and accelerations are per second
// and use t.
void CParticleSystem::Simulate(int dt) {
    const float t = static_cast<float>(dt) / 1000.0f;
    const uint32_t flags = m_Decl.flags;
    for (int i = 0; i < m_Live;) {
        Particle& p = m_Pool[size_t(i)];
        p.age = static_cast<uint16_t>(p.age + dt);
        if (p.age > p.life) {
            // The last live particle fills the gap and the index stays put, so the moved one is
            // still simulated in this pass. This keeps the pool packed but changes the drawing
            // order.
            --m_Live;
            p = m_Pool[m_Live];
            continue;
        }
        if (p.age < p.life / 2) {
            p.rotation += p.spinSpeed1 * static_cast<float>(dt);
            p.size += p.sizeSpeed1 * static_cast<float>(dt);
        } else {
            p.rotation += p.spinSpeed2 * static_cast<float>(dt);
            p.size += p.sizeSpeed2 * static_cast<float>(dt);
        }
        // The radial and tangential pulls act around the emitter's present position or around the
        // particle's own birth point.
        CVector2 centre = (flags & kParticleAboutEmitter) ? m_Decl.pos : CVector2(p.originX, p.originY);
        CVector2 d = p.position - centre;
        kw::core::NormalizeVector(d);
        // A positive radial value pushes away from the centre. The tangential part uses the same
        // direction turned by a quarter: (1, 0) becomes (0, 1).
        CVector2 acc = d * p.radial + CVector2(-d.Y, d.X) * p.tangential;
        if (flags & kParticleWind) {
            if (flags & kParticleWindBySize) {
                // The divided form makes large particles react less and the other form makes them
                // react more. The guard keeps a vanishing size out of the division.
                if (p.size > 0.00001f) {
                    if (flags & kParticleWindDivided) acc += m_Decl.windVector * p.wind / p.size;
                    else acc += (m_Decl.windVector * p.size) * p.wind;
                }
            } else {
                acc += m_Decl.windVector * p.wind;
            }
        }
        p.velocity += acc * t;
        if (flags & kParticleGravityBySize) {
            if (p.size > 0.00001f) {
                if (flags & kParticleGravityDivided) p.velocity.Y += p.gravity * t / p.size;
                else p.velocity.Y += p.size * p.gravity * t;
            }
        } else {
            p.velocity.Y += p.gravity * t;
        }
        // Uses the velocity just updated, so this step's acceleration already affects the
        // position.
        p.position += p.velocity * t;
        ++i;
    }
    m_Elapsed += static_cast<uint32_t>(dt);
    // Clearing drops the slots but keeps the vector's storage, so the next resize in Emit need not
    // allocate for the same capacity.
    if (m_Live == 0) m_Pool.clear();
}

void CParticleSystem::Emit(int dt) {
    const uint32_t flags = m_Decl.flags;
    // Drops a heading left from earlier when the flag has been switched off without another move.
    if (!(flags & kParticleFollowMove)) m_MovementAngle = 0;
    int count = 0;
    if (flags & kParticleBurst) {
        // Fires once, then waits for ArmBurst or Restart.
        if (m_BurstArmed) {
            count = kw::core::TruncateToInt(m_Decl.emission);
            m_BurstArmed = false;
        }
    } else if ((flags & kParticleEndless) || static_cast<float>(m_Elapsed) < m_Decl.systemLifeTime) {
        m_Accumulator += static_cast<float>(dt);
        if (m_Decl.emission > 0 && !(flags & kParticleEmissionStopped)) {
            // The remainder is carried over, so slow rates work with short steps. At 40 per second
            // the period is 25 ms: a step of 60 ms gives two particles and leaves 10 ms.
            float period = 1000.0f / m_Decl.emission;
            count = kw::core::TruncateToInt(m_Accumulator / period);
            m_Accumulator -= static_cast<float>(count) * period;
        } else {
            // Without this, resuming would release all the particles saved up during the stop.
            m_Accumulator = 0;
        }
    }
    if (count <= 0) return;
    const CVector2 delta = m_Previous - m_Decl.pos;
    const size_t capacity = size_t(std::max(0, m_Decl.maxLifeParticles));
    if (m_Pool.size() < capacity) m_Pool.resize(capacity);
    for (int i = 0; i < count; ++i) {
        // Births are spread evenly over the step as starting ages: four in 20 ms begin at 0, 5, 10
        // and 15 ms.
        float head = static_cast<float>(i) / static_cast<float>(count) * static_cast<float>(dt);
        // Heads only grow: the rest would be past their life as well.
        if (head > m_Decl.lifeTimeMax) break;
        // Births that find the pool full are lost; their time has already left the accumulator.
        if (m_Live >= capacity) break;
        Particle& p = m_Pool[m_Live++];
        p.age = static_cast<uint16_t>(head);
        Spawn(p, i, count, delta);
    }
}

// Fills every field of the slot, which may still hold a dead particle. The generator is shared, so
// adding, removing or reordering draws changes this effect and those spawned after it.
void CParticleSystem::Spawn(Particle& p, int i, int count, const CVector2& delta) {
    const ParticleDeclaration& d = m_Decl;
    const float w = d.emitterSize.X, h = d.emitterSize.Y;
    const bool outline = d.flags & kParticleOutline;
    CVector2 o;
    if (d.emitterType == 0) {
        if (!outline) {
            o.Y = ParticleRandom() * h - h / 2;
            o.X = ParticleRandom() * w - w / 2;
        } else {
            // One draw walks the perimeter, so longer sides get proportionally more births. For 40
            // by 20 the length is 120, and r = 50 lands at (20, 0), the middle of the right edge.
            float r = ParticleRandom() * (2 * w + 2 * h);
            o = {-w / 2, -h / 2};
            if (r < w) o.X += w - r;
            else if (r < w + h) o.X += w, o.Y += w + h - r;
            else if (r < 2 * w + h) o.Y += h, o.X += w - (2 * w + h - r);
            else if (r < 2 * w + 2 * h) o.Y += h - (2 * w + 2 * h - r);
        }
    } else if (d.emitterType == 1) {
        if (outline) {
            float a = ParticleRandom() * 6.29f;
            o = {std::cos(a) * w / 2, std::sin(a) * h / 2};
        } else {
            bool found = false;
            // Picks points in the bounding box until one lies inside the ellipse. Three tries
            // bound the cost and miss about once in a hundred; a zero width or height is never
            // accepted and goes to the fallback.
            for (int tries = 0; tries < 3 && !found; ++tries) {
                o.Y = ParticleRandom() * h - h / 2;
                o.X = ParticleRandom() * w - w / 2;
                float rx = w / 2, ry = h / 2;
                found = rx > 0 && ry > 0 && (o.X * o.X) / (rx * rx) + (o.Y * o.Y) / (ry * ry) <= 1.0f;
            }
            if (!found) {
                // Takes a point on the arc with positive Y, then moves it back by up to twice its
                // Y, so it ends between the two arcs.
                float a = ParticleRandom() * 3.145f;
                o.X = std::cos(a) * w / 2;
                o.Y = std::fabs(std::sin(a) * h / 2);
                o.Y -= ParticleRandom() * 2 * o.Y;
            }
        }
    }
    // The formula below turns the offset opposite to the launch angle, so the movement and extra
    // angles are subtracted here and added there. Shape and launch direction thus turn together.
    const float turn = d.emitterAngle - m_MovementAngle - m_ExtraAngle;
    const float c = std::cos(turn), s = std::sin(turn);
    CVector2 birth = d.pos + CVector2(o.X * c + o.Y * s, o.Y * c - o.X * s);
    // The first birth is at the current position and later, older ones lie nearer the previous
    // one. For a move from x = 0 to 20, four births start from 20, 15, 10 and 5.
    if (m_HasPrevious) birth += delta * (static_cast<float>(i) / static_cast<float>(count));
    p.position = birth;
    p.originX = static_cast<int16_t>(kw::core::TruncateToInt(birth.X));
    p.originY = static_cast<int16_t>(kw::core::TruncateToInt(birth.Y));
    p.radial = ParticleRandomRange(d.radAccMin, d.radAccMax);
    p.gravity = ParticleRandomRange(d.gravMin, d.gravMax);
    // Without the wind flag no draw is made, so the flag also shifts the random sequence.
    p.wind = (d.flags & kParticleWind) ? ParticleRandomRange(d.windMin, d.windMax) : 0.0f;
    p.tangential = ParticleRandomRange(d.tangAccMin, d.tangAccMax);
    const float turned = m_MovementAngle + m_ExtraAngle;
    // The spread is centred on the direction, half to each side.
    float angle = d.direction + turned - d.spread / 2 + ParticleRandom() * d.spread;
    float speed = ParticleRandomRange(d.startSpeedMin, d.startSpeedMax);
    p.velocity = {std::sin(angle) * speed, -std::cos(angle) * speed};
    float life = ParticleRandomRange(d.lifeTimeMin, d.lifeTimeMax);
    p.life = life >= 65500.0f ? 65500 : static_cast<uint16_t>(life > 0 ? life : 0);
    // A life of 0 ms would divide by zero below; it changes over one ms.
    const float half = p.life >= 2 ? static_cast<float>(p.life) / 2 : 1.0f;

    // Channels in the order A, R, G, B; stored R, G, B, A.
    const CColor* cs[5] = {&d.startColor, &d.midColor, &d.endColor, &d.varColor, &d.baseVarColor};
    auto channel = [](const CColor& col, int k) -> int { return k == 0 ? col.A : k == 1 ? col.R : k == 2 ? col.G : col.B; };
    static const int kStore[4] = {3, 0, 1, 2};
    float v[4];
    // One offset per channel is shared by all three colours, so a particle keeps its tint for its
    // whole life.
    for (int k = 0; k < 4; ++k) v[k] = ParticleRandom() * static_cast<float>(channel(*cs[4], k));
    for (int k = 0; k < 4; ++k) {
        int start = channel(*cs[0], k), mid = channel(*cs[1], k), end = channel(*cs[2], k);
        int var = channel(*cs[3], k);
        // The variation is the share of the way to the mid colour that the start may cover, in
        // 255ths. Start 100, mid 200 and variation 51 give a top of 120.
        float top = static_cast<float>(start) + static_cast<float>((mid - start) * var) / 255.0f;
        p.startColor[kStore[k]] = ToByte(ParticleRandomRange(static_cast<float>(start), top) + v[k]);
        p.midColor[kStore[k]] = ToByte(static_cast<float>(mid) + v[k]);
        p.endColor[kStore[k]] = ToByte(static_cast<float>(end) + v[k]);
    }
    float zs = ParticleRandom() * d.size.random;
    // The start size may lie part of the way to the middle size: 10, 20 and a spread of 0.5 give
    // 10 to 15. The random part zs is also in the first speed's target, so it shifts the whole
    // size curve.
    p.size = ParticleRandomRange(d.size.start, d.size.start + (d.size.middle - d.size.start) * d.size.spread) + zs;
    // Reaches middle plus zs at half life. From 12 to 20 over a half of 500 ms, the speed is 0.016
    // per ms.
    p.sizeSpeed1 = (zs + d.size.middle - p.size) / half;
    p.sizeSpeed2 = (d.size.end - d.size.middle) / half;
    float rs = ParticleRandom() * d.spin.random;
    float b = d.spin.start + turned;
    p.rotation = ParticleRandomRange(b, b + (d.spin.middle - d.spin.start) * d.spin.spread) + rs;
    // The turn is part of both the start and the target, so it cancels out of the speed.
    p.spinSpeed1 = (rs + d.spin.middle + turned - p.rotation) / half;
    p.spinSpeed2 = (d.spin.end - d.spin.middle) / half;
    if ((d.flags & kParticleRandomSpin) && ParticleRandom() > 0.5f) {
        p.spinSpeed1 = -p.spinSpeed1;
        p.spinSpeed2 = -p.spinSpeed2;
    }
}

namespace {
// Window pixels to the device's pixel centres, as the renderer's own vertex
// path does, then into the batch as whole triangles.
void PushTriangles(kw::graphics::CRenderStateCache& cache, kw::graphics::ScreenVertex* v, int count) {
    count -= count % 3;
    if (count < 3) return;
    for (int i = 0; i < count; ++i) {
        // The vertices are changed in place, so each may pass through here only once.
        v[i].x -= 0.5f;
        v[i].y -= 0.5f;
    }
    cache.PushVertices(kw::platform::PrimTriangleList, v, uint32_t(count));
}
}  // namespace

void CParticleSystem::Draw(kw::graphics::CRenderer& renderer) const {
    using kw::graphics::ScreenVertex;
    if (!m_Texture || m_Live == 0) return;
    kw::graphics::CTextureSurface* surface = m_Texture->GetSurface();
    if (!surface) return;
    // The renderer's colour tints every particle; at zero alpha nothing would show.
    const CColor current = renderer.GetColor();
    if (current.A <= 0) return;
    kw::graphics::CRenderStateStack& stack = renderer.GetStateStack();
    kw::graphics::CRenderStateCache& cache = renderer.GetRenderStateCache();
    const Matrix3 m = renderer.GetTransform().Multiply(stack.GetViewportMatrix());
    cache.SetBlendMode((m_Decl.flags & kParticleAdditive) ? kw::graphics::BlendAdditive : kw::graphics::BlendNormal);
    cache.SetTexture(0, surface->GetTexture());
    cache.SetPixelShader(kw::graphics::CPixelShader::GetD3DShader(stack.GetPixelShader()));
    const bool clipping = !renderer.IsClippingDisabled();
    const kw::graphics::VertexSink sink{
        [](void* c, ScreenVertex* v, int n) { PushTriangles(*static_cast<kw::graphics::CRenderStateCache*>(c), v, n); },
        &cache};

    const float factor[4] = {float(current.R) / 255.0f, float(current.G) / 255.0f, float(current.B) / 255.0f,
                             float(current.A) / 255.0f};
    const float texW = static_cast<float>(m_Texture->GetWidth()), texH = static_cast<float>(m_Texture->GetHeight());
    const float hw = texW * m_Scale.X / 2;
    const float hh = texH * m_Scale.Y / 2;
    const bool animated = m_Texture->IsAnimated();
    const kw::graphics::UVRect still = m_Texture->GetUV();
    const bool stats = kw::core::TheApplication && kw::core::TheApplication->GetDebugLevel() >= 2;
    for (int i = 0; i < m_Live; ++i) {
        const Particle& p = m_Pool[size_t(i)];
        // Size is a factor on the scaled texture, not pixels: a 64 pixel texture at size 0.5 is
        // drawn 32 wide. Below a tenth it is skipped.
        if (p.size < 0.1f) continue;
        if (stats) {
            auto& fill = kw::graphics::CParticleFillrateStats::Instance();
            fill.AddFillPixels(m_Decl.id, texW * m_Scale.X * p.size * texH * m_Scale.Y * p.size, 1);
            fill.AddSourcePixels(m_Decl.id, texW * texH, 1);
        }
        const float x = p.position.X, y = p.position.Y;
        const float left = x - hw * p.size, top = y - hh * p.size, right = x + hw * p.size,
                    bottom = y + hh * p.size;
        // Frames follow the particle's own age, so particles born at different times show
        // different frames.
        const kw::graphics::UVRect uv =
            animated ? m_Texture->GetFrameUV(unsigned(m_Texture->GetFrameAtTime(p.age))) : still;
        // The rotation is about the particle's own centre and comes before the renderer's
        // transform. Tiny angles skip the extra matrix.
        const Matrix3 pm = std::fabs(p.rotation) > 0.01f ? Matrix3::MakeRotationAbout(p.rotation, x, y).Multiply(m) : m;
        // Before half life from the start to the mid colour, then to the end
        // colour; a life under 2 ms has no halves and shows its end colour.
        const int half = p.life / 2;
        const uint8_t* from = p.midColor;
        const uint8_t* to = p.endColor;
        float k = 1.0f;
        if (half > 0) {
            if (p.age < half) {
                from = p.startColor, to = p.midColor;
                k = static_cast<float>(p.age) / static_cast<float>(half);
            } else {
                // With an odd life this can pass 1 slightly: life 1001 has a half of 500 and ends
                // at 1.002. ToByte limits the overshoot.
                k = static_cast<float>(p.age - half) / static_cast<float>(half);
            }
        }
        uint32_t ch[4];  // R, G, B, A
        for (int c = 0; c < 4; ++c)
            ch[c] = ToByte((static_cast<float>(from[c]) + static_cast<float>(to[c] - from[c]) * k) * factor[c]);
        const uint32_t argb = ch[3] << 24 | ch[0] << 16 | ch[1] << 8 | ch[2];

        // Sized for clipping, which can turn the six vertices into more.
        ScreenVertex v[kw::graphics::CRenderStateStack::kMaxVertices];
        // Two triangles sharing the edge from bottom left to top right. The four tables must keep
        // the same corner order, or the texture would no longer match the shape.
        const float px[6] = {left, right, left, left, right, right};
        const float py[6] = {top, top, bottom, bottom, top, bottom};
        const float pu[6] = {uv.U0, uv.U1, uv.U0, uv.U0, uv.U1, uv.U1};
        const float pv[6] = {uv.V0, uv.V0, uv.V1, uv.V1, uv.V0, uv.V1};
        for (int n = 0; n < 6; ++n) {
            const CVector2 q = CVector2(px[n], py[n]).Multiply(pm);
            v[n] = ScreenVertex{q.X, q.Y, 0.0f, 1.0f, argb, 0u, pu[n], pv[n]};
        }
        int count = 6;
        if (clipping) stack.ClipVertices(v, count, sink);
        PushTriangles(cache, v, count);
    }
}

}  // namespace kw::misc::anim
