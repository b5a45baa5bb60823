#pragma once
// Cut-scenes over the game window: a named sequence of full-screen videos
// from "properties/cutscenes.xml", each with an optional sound, optional
// subtitles (a clip that follows the video's position) and an optional skip
// label in the upper right corner. Music is silent while one plays.

#include "anim/clips/Clip.h"
#include "core/Geometry.h"
#include "core/Settings.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace kw::graphics {
class CFont;
class CRenderer;
}  // namespace kw::graphics

namespace game {

class CSoundCalls;

// The player's video: a WebM file in the game, a fake in tests.
class CCutsceneVideo {
public:
    virtual ~CCutsceneVideo() = default;
    virtual bool Load(const char* path) = 0;
    virtual void Close() = 0;
    // Advances by the game's frame time.
    virtual void Update() = 0;
    virtual uint32_t GetPosition() = 0;
    virtual uint32_t GetDuration() = 0;
    virtual void Draw(kw::graphics::CRenderer& renderer, const kw::core::CRectF& rect) = 0;
};

std::unique_ptr<CCutsceneVideo> CreateWebMCutsceneVideo();

// What the player asks of the game around it.
class CCutsceneHost {
public:
    virtual ~CCutsceneHost() = default;
    // The game screen's say bubble.
    virtual void ClearSayBubble() {}
    // The current profile's music volume, 0..100.
    virtual unsigned GetMusicVolume() const;
};

class CCutscenePlayer {
public:
    static constexpr int kMaxVideos = 7;
    static constexpr int32_t kSkipTextId = 2001;
    static constexpr uint32_t kHighlightColor = 0xFFE6733Cu;

    struct Entry {
        const char* path = "";
        const char* sound = "";
        const char* subtitles = "";
        bool skippable = false;
    };

    // The game's: the profile's music volume, the audio manager, WebM videos.
    CCutscenePlayer();
    CCutscenePlayer(CCutsceneHost& host, CSoundCalls& audio, std::unique_ptr<CCutsceneVideo> video,
                    const char* document = "properties/cutscenes.xml");
    ~CCutscenePlayer();
    CCutscenePlayer(const CCutscenePlayer&) = delete;
    CCutscenePlayer& operator=(const CCutscenePlayer&) = delete;

    void Start(const char* id);
    void Stop();
    bool IsPlaying() const { return m_Current >= 0 && m_Current < m_Count; }
    // False when the sequence is over.
    bool NextVideo();
    void Update();
    void Draw(kw::graphics::CRenderer& renderer);
    bool OnClick(kw::core::CPoint point);
    bool OnMouseMove(kw::core::CPoint point);

    int GetEntryCount() const { return m_Count; }
    int GetCurrentIndex() const { return m_Current; }
    const Entry& GetEntry(int index) const { return m_Entries[size_t(index)]; }
    bool IsSkipShown() const { return IsPlaying() && m_Entries[size_t(m_Current)].skippable; }
    bool IsHovered() const { return m_Hover; }
    const kw::core::CRect& GetSkipRect() const { return m_SkipRect; }
    int GetSoundHandle() const { return m_Sound; }
    const kw::misc::anim::CClip& GetSubtitles() const { return m_Subtitles; }
    int32_t GetSubtitlesTime() const { return m_SubtitlesTime; }

private:
    bool OverSkip(kw::core::CPoint point) const { return IsSkipShown() && m_SkipRect.Contains(point.X, point.Y); }

    CCutsceneHost& m_Host;
    CSoundCalls& m_Audio;
    std::u16string m_SkipText;
    kw::graphics::CFont* m_Font = nullptr;
    kw::core::CRect m_SkipRect;
    bool m_Hover = false;
    std::unique_ptr<CCutsceneVideo> m_Video;
    kw::misc::anim::CClip m_Subtitles;
    int32_t m_SubtitlesTime = 0;
    int m_Sound = 0;
    kw::core::CSettings m_Document;
    std::array<Entry, kMaxVideos> m_Entries{};
    int m_Count = 0;
    int m_Current = -1;
};

}  // namespace game
