// Seed maker of the fuzz targets: kwfuzzseeds SOURCE_PACK BAKED_FONTS OUT_DIR
// Writes the compiled forms of the demo data that the build does not keep
// as files of their own: a small pack, the string-table blobs, the sound,
// clip and particle images, the font blocks and an input replay.

#include "anim/clips/ClipsLoader.h"
#include "anim/particles/ParticleDeclarations.h"
#include "core/FileHelpers.h"
#include "core/InputReplay.h"
#include "core/Log.h"
#include "core/PackWriter.h"
#include "core/StringTable.h"
#include "graphics/DrawableImage.h"
#include "graphics/Font.h"
#include "graphics/TextureSurface.h"
#include "sound/SoundDeclarations.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string g_Out;
bool g_Ok = true;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "kwfuzzseeds: cannot read %s\n", path.c_str());
        g_Ok = false;
        return {};
    }
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void Write(const char* name, std::string_view bytes) {
    const std::string path = g_Out + "/" + name;
    if (bytes.empty() || !kw::core::WriteFileAtomic(path.c_str(), bytes)) {
        std::fprintf(stderr, "kwfuzzseeds: cannot make %s\n", path.c_str());
        g_Ok = false;
    }
}

std::string_view View(const std::vector<uint8_t>& v) { return {reinterpret_cast<const char*>(v.data()), v.size()}; }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: kwfuzzseeds SOURCE_PACK BAKED_FONTS OUT_DIR\n");
        return 2;
    }
    const std::string pack = argv[1], fonts = argv[2];
    g_Out = argv[3];
    kw::core::SetMessageBoxesSuppressed(true);

    // A pack of the small text files, with a language run.
    kw::core::CPackWriter writer;
    for (const char* name : {"properties/gui.xml", "properties/guitemplates.xml", "properties/sounds.xml",
                             "properties/strings.xml", "properties/fonts.xml", "!langs/de/properties/strings.xml"})
        writer.Add(name, ReadAll(pack + "/" + name));
    Write("pack.pack", writer.Build());

    // The string table in the two blob forms it loads, in both languages.
    for (const char* lang : {"", "!langs/de/"}) {
        const std::string xml = ReadAll(pack + "/" + lang + "properties/strings.xml");
        std::vector<kw::core::StringTable::Record> records;
        if (!kw::core::StringTable::ParseXml(xml.data(), xml.size(), records)) g_Ok = false;
        const std::string tag = *lang ? "_de" : "";
        using kw::core::StringTable;
        Write(("strings" + tag + ".bindump").c_str(), StringTable::BuildBlob(records, StringTable::kMagicBindump));
        Write(("strings" + tag + ".utf16").c_str(), StringTable::BuildBlob(records, StringTable::kMagicUtf16));
    }

    {
        const std::string xml = ReadAll(pack + "/properties/sounds.xml");
        kw::sound::CSoundDeclarations sounds;
        if (!sounds.LoadXml(xml.data(), xml.size())) g_Ok = false;
        Write("sounds.bindump", {reinterpret_cast<const char*>(sounds.GetImage()), sounds.GetSize()});
    }

    // Clips and particles as the loaders build them from the demo XML.
    {
        auto& clips = kw::misc::anim::ClipsLoader::Instance();
        clips.BuildFromXmlFiles({pack + "/clips/demo_badge.xml", pack + "/clips/demo_modes.xml",
                                 pack + "/clips/demo_path.xml"});
        Write("clips.bindump", clips.GetImage());
        auto& particles = kw::misc::anim::CParticleDeclarations::Instance();
        particles.BuildFromXmlFiles({pack + "/particles/effects.xml"});
        Write("particles.bindump", particles.GetImage());
    }

    // The baked fonts' blocks, over a stand-in texture of the atlas size.
    for (const char* name : {"dejavu_14", "dejavu_24"}) {
        const std::string xml = ReadAll(fonts + "/" + name + ".xml");
        kw::graphics::CTextureSurface surface(512, 512);
        kw::graphics::CDrawableImage image = kw::graphics::CDrawableImage::FromSurface(&surface);
        kw::graphics::FontDescription desc;
        desc.Name = name;
        desc.Texture = &image;
        if (!desc.Parse(xml.data(), xml.size())) g_Ok = false;
        const uint32_t pairs = desc.ApplyKerning();
        if (!desc.Finish()) g_Ok = false;
        Write((std::string(name) + ".bindump").c_str(), View(desc.BuildBlock(pairs)));
    }

    // A short session: moves, a click, a wheel turn and typed keys.
    {
        using kw::core::InputEventKind;
        std::vector<kw::core::InputEventRecord> events;
        auto add = [&](int32_t time, InputEventKind kind, int modifiers, int16_t value, int16_t x, int16_t y,
                       uint32_t extra) {
            kw::core::InputEventRecord e;
            e.time = time;
            e.kindAndModifiers = uint8_t(uint8_t(kind) | modifiers << 4);
            e.value = value;
            e.x = x;
            e.y = y;
            e.extra = extra;
            events.push_back(e);
        };
        add(0, InputEventKind::MouseMove, 0, 0, 100, 100, 0);
        add(16, InputEventKind::MouseDown, 0, 1, 120, 110, 0);
        add(96, InputEventKind::MouseUp, 0, 1, 120, 110, 0);
        add(150, InputEventKind::DoubleClick, 0, 0, 120, 110, 0);
        add(200, InputEventKind::Wheel, 0, -3, 400, 300, 0);
        add(300, InputEventKind::KeyDown, 1, 'A', 0, 0, 0x1E0001);
        add(310, InputEventKind::Char, 1, 'A', 0, 0, 0x1E0001);
        add(380, InputEventKind::KeyUp, 1, 'A', 0, 0, 0xC01E0001);
        Write("replay", kw::core::BuildReplayFile(events));
    }
    return g_Ok ? 0 : 1;
}
