#pragma once
// Particle declarations: one 384-byte record per effect, loaded once from
// "properties/particles.bindump" or built from the particle XML files. The
// decoded records live for the whole run; systems copy the one they need.

#include "core/FixedString.h"
#include "core/Geometry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kw::misc::anim {

using kw::core::CColor;
using kw::core::CFixedString;
using kw::core::CVector2;

constexpr uint32_t kParticlesMagic = 0x01524150;  // 'P','A','R', version 1
constexpr uint32_t kParticlesVersion = 1;
constexpr uint32_t kParticleRecordSize = 384;

// A five-float group: at birth, at half life, at death, start spread, random.
struct ParticleCurve {
    float start = 0, middle = 0, end = 0, spread = 0, random = 0;
    void Set(float a, float b, float c, float d, float e) { start = a, middle = b, end = c, spread = d, random = e; }
};

struct ParticleDeclaration {
    CFixedString id;
    CVector2 pos;
    float direction = 0, spread = 0;
    float startSpeedMax = 0, startSpeedMin = 0;
    float radAccMax = 0, radAccMin = 0;
    float tangAccMax = 0, tangAccMin = 0;
    float gravMax = 0, gravMin = 0;
    float windMax = 0, windMin = 0;
    float lifeTimeMax = 0, lifeTimeMin = 0;
    int32_t maxLifeParticles = 0;
    float emission = 0;
    float reserved = 0.0001f;
    float systemLifeTime = 0;
    uint32_t flags = 0;
    float windDirection = 0;
    int32_t emitterType = 0;
    CVector2 emitterSize;
    float emitterAngle = 0;
    ParticleCurve spin;
    ParticleCurve size;
    CColor startColor, midColor, endColor, varColor, baseVarColor;
    CVector2 windVector;
    CFixedString texId;
};

void WriteParticleDeclaration(const ParticleDeclaration& d, std::string& out);
// The image of records already sorted by id.
std::string WriteParticlesImage(const std::vector<ParticleDeclaration>& records);
// Checks and decodes; false when the magic, the size or a record is wrong.
bool ReadParticlesImage(const uint8_t* data, size_t size, std::vector<ParticleDeclaration>& out, int* version,
                        std::string* error = nullptr);

class CParticleDeclarations {
public:
    static CParticleDeclarations& Instance();
    CParticleDeclarations() = default;
    CParticleDeclarations(const CParticleDeclarations&) = delete;
    CParticleDeclarations& operator=(const CParticleDeclarations&) = delete;

    // Always true; a refused bindump leaves no declarations.
    bool Load();
    bool LoadImage(const uint8_t* data, size_t size);
    // Parses the files in order into one sorted image (tests, tools).
    void BuildFromXmlFiles(const std::vector<std::string>& paths);
    void BuildFromXmlText(const char* text, size_t length);
    // False when the file cannot be mapped.
    static bool LoadXmlFile(const std::string& path, std::vector<ParticleDeclaration>& list);
    static void ParseXml(const char* text, size_t length, std::vector<ParticleDeclaration>& list);

    // Null when none; valid for the whole run.
    const ParticleDeclaration* Find(const CFixedString& name) const;
    const ParticleDeclaration* Find(const char* name) const { return Find(CFixedString(name)); }
    int GetCount() const { return static_cast<int>(m_Records.size()); }

    // Only for an image built from XML.
    bool Save() const { return Save("properties/particles.bindump"); }
    bool Save(const char* path) const;
    const std::string& GetImage() const { return m_Image; }
    bool IsBuilt() const { return m_Built; }
    void Clear();

private:
    void AdoptBuilt(std::vector<ParticleDeclaration>& records);

    std::string m_Image;
    std::vector<ParticleDeclaration> m_Records;
    bool m_Built = false;
};

}  // namespace kw::misc::anim
