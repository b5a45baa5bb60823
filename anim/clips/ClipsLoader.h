#pragma once
// All clip declarations of the game, loaded once at start-up from
// "properties/clips.bindump" or, when that file is absent, built from the
// clip XML files. The records live until the process ends. Main thread.

#include "anim/clips/ClipDeclarations.h"

#include <string>
#include <vector>

namespace kw::misc::anim {

class ClipsLoader {
public:
    // Created empty on first use, never destroyed.
    static ClipsLoader& Instance();

    ClipsLoader() = default;
    ClipsLoader(const ClipsLoader&) = delete;
    ClipsLoader& operator=(const ClipsLoader&) = delete;

    // Always true; a refused bindump leaves no clips (and the XML untried).
    bool Load();
    // Loads an image from memory as a bindump would be (tests, tools).
    bool LoadImage(const uint8_t* data, size_t size);
    // Builds from XML files in the given order (tests, tools).
    void BuildFromXmlFiles(const std::vector<std::string>& paths);
    // Builds from XML text as one file would be.
    void BuildFromXmlText(const char* text, size_t length);

    // Null when there is no such clip.
    const ClipHeader* FindClip(const CFixedString& name) const;
    const ClipHeader* FindClip(const char* name) const { return FindClip(CFixedString(name)); }
    int GetClipCount() const { return static_cast<int>(m_Clips.size()); }

    // Only for an image built from XML: writes it to "properties/clips.bindump".
    bool WriteBindump() const;
    bool WriteBindump(const char* path) const;
    const std::string& GetImage() const { return m_Image; }
    bool IsBuilt() const { return m_Built; }
    void Clear();

private:
    struct Builder;
    void AdoptBuilt(std::vector<ClipHeader>& clips);

    std::string m_Image;
    std::vector<ClipHeader> m_Clips;
    bool m_Built = false;
};

}  // namespace kw::misc::anim
